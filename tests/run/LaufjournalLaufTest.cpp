#include "results/Dateijournal.h"
#include "results/Journalformat.h"
#include "tests/support/LaufUmgebung.h"
#include "tests/support/Testlauf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <gtest/gtest.h>
#include <map>

namespace korvelin::test {
namespace {

QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Three trials of 3 s with pauses of 2 s, ENTER at 2.5 s: trial 1 takes keys from 3.4 s to
// 5.5 s, trial 2 from 7.6 s to 9.6 s, trial 3 from 11.7 s to 13.7 s, where the run ends; the
// tone after each test interval holds the thread for 0.9 s. The run's journal is a real file in
// a temporary Auswertungen.
class JournalImLauf : public ::testing::Test {
protected:
    void SetUp() override
    {
        u.einstellungen.Proband = QStringLiteral("Jörg Probe");
        u.einstellungen.TestIntervall = 3;
        u.einstellungen.PausenIntervall = 2;
        u.einstellungen.Wiederholungen = 3;
        u.uhr.setzeStart(QDateTime(QDate(2026, 3, 9), QTime(14, 30, 0)));
        const QString folgen[] = {QStringLiteral("4132441"), QStringLiteral("41399"),
                                  QStringLiteral("41324")};
        for (int d = 0; d < 3; ++d) {
            long long t = std::array{3500, 8000, 12000}[static_cast<std::size_t>(d)];
            for (const QChar c : folgen[d]) {
                u.schleife.tasteHalten(ms(t), static_cast<std::int16_t>(c.unicode()), ms(60));
                t += 100;
            }
        }
        // Released just before trial 1 ends, then an automatic repeat during the tone: the
        // release was half of a repeat pair, so the key counts as held to the end after all,
        // which the trial learns only once it is already in the journal.
        u.schleife.tastePlanen(ms(5300), '9');
        u.schleife.loslassenPlanen(ms(5450), '9');
        u.schleife.tastePlanen(ms(5600), '9', true);
        u.zeigenUndStarten(ms(2500));
    }

    // The trials whose test interval has ended.
    int beendet() const
    {
        const Laufzustand& z = u.zustand();
        if (z.Beendet)
            return u.einstellungen.Wiederholungen;
        if (!u.timer.aktiv())
            return 0;
        return z.Testphase ? z.Durchgang - 1 : z.Durchgang;
    }

    QTemporaryDir tmp;
    Dateijournal journal{tmp.path()};
    LaufUmgebung u{&journal};
};

// At every idle moment of the run, a crash would leave a journal from which the next start
// makes exactly the completed trials' rows and keys of the complete run's files.
TEST_F(JournalImLauf, EveryMomentRecoversTheCompletedTrialsAsTheCompleteFilesHoldThem)
{
    std::map<QByteArray, int> staende; // journal content -> trials ended when it was seen
    // Killed while the files are written: every trial is in the journal.
    u.ablage.beimSchreiben = [&](const Laufdaten&) {
        journal.abwarten();
        staende.emplace(lesen(journal.pfad()), 3);
    };
    for (long long t = 0; t <= 20000; t += 50) {
        u.laufenBis(ms(t));
        // A tone carried the clock past t: keys that waited behind it are still to come.
        if (u.uhr.jetzt() > ms(t))
            continue;
        journal.abwarten();
        const QString pfad = journal.pfad();
        if (pfad.isEmpty())
            continue;
        const auto [stand, neu] = staende.emplace(lesen(pfad), beendet());
        EXPECT_EQ(stand->second, beendet()) << "one journal content at " << t << " ms";
    }
    ASSERT_EQ(u.ablage.geschrieben().size(), 1u);
    const Laufdaten& voll = u.ablage.geschrieben()[0];
    ASSERT_EQ(voll.tasten[0].size(), 8u);
    EXPECT_FALSE(voll.tasten[0].back().losgelassen.has_value());
    EXPECT_TRUE(voll.tasten[0].front().losgelassen.has_value());

    // One journal for each count of ended trials, 0 to 3: the moments after trial 1 already
    // have the repeat that came with the tone.
    std::map<int, int> gesehen;
    for (const auto& [bytes, n] : staende)
        ++gesehen[n];
    EXPECT_EQ(gesehen, (std::map<int, int>{{0, 1}, {1, 1}, {2, 1}, {3, 1}}));

    for (const auto& [bytes, n] : staende) {
        SCOPED_TRACE(n);
        QTemporaryDir neu;
        ASSERT_TRUE(QDir().mkpath(Dateijournal::Arbeitsordner(neu.path())));
        QFile f(QDir(Dateijournal::Arbeitsordner(neu.path()))
                    .filePath(QStringLiteral("x.journal.xxxxxx")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const Wiederherstellung w = JournaleWiederherstellen(neu.path());
        EXPECT_EQ(w.gesichert, n > 0 ? 1 : 0);
        const QString ordner = QDir(neu.path()).filePath(QStringLiteral("Unterbrochen"));
        if (n == 0) {
            EXPECT_FALSE(QFileInfo::exists(ordner));
            continue;
        }
        const Unterbrochen erwartet = unterbrochen(voll, n);
        EXPECT_EQ(zeilen(lesen(QDir(ordner).filePath(QStringLiteral("Jörg Probe.csv")))),
                  erwartet.ergebnis);
        EXPECT_EQ(
            zeilen(lesen(QDir(ordner).filePath(QStringLiteral("Tastenzeiten/Jörg Probe.csv")))),
            erwartet.tasten);
    }

    // The normal end: the files are in place, the journal is gone.
    journal.abwarten();
    EXPECT_TRUE(journal.pfad().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dateijournal::Arbeitsordner(tmp.path())));
}

// The journal is handed records only at the ends of test intervals, none for a key.
TEST_F(JournalImLauf, NothingGoesToTheJournalBetweenAKeyAndItsDot)
{
    u.laufenBis(ms(3450));
    journal.abwarten();
    const QByteArray vorher = lesen(journal.pfad());
    ASSERT_FALSE(vorher.isEmpty());
    u.laufenBis(ms(5400));
    EXPECT_EQ(u.zustand().Tastenzeiten[0].size(), 8u);
    journal.abwarten();
    EXPECT_EQ(lesen(journal.pfad()), vorher);
}

struct Verlassen {
    const char* name;
    long long plusBei; // ms
};

class JournalVerlassen : public JournalImLauf, public ::testing::WithParamInterface<Verlassen> {};

// Left with the keypad's plus key, in a test interval or a pause, a run writes no file and
// leaves no journal.
TEST_P(JournalVerlassen, LeavingRemovesTheJournal)
{
    u.laufenBis(ms(GetParam().plusBei));
    journal.abwarten();
    ASSERT_FALSE(journal.pfad().isEmpty());
    u.taste(107);
    journal.abwarten();
    EXPECT_TRUE(journal.pfad().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dateijournal::Arbeitsordner(tmp.path())));
    EXPECT_TRUE(u.ablage.geschrieben().empty());
}

INSTANTIATE_TEST_SUITE_P(Momente, JournalVerlassen,
                         ::testing::Values(Verlassen{"ImErstenTest", 4000},
                                           Verlassen{"InDerPause", 6500},
                                           Verlassen{"ImLetztenTest", 12500}),
                         [](const auto& info) { return std::string(info.param.name); });

// When the results could not be written, the journal stays until they are saved elsewhere or
// knowingly discarded, which the store's failure handling reports by returning.
TEST_F(JournalImLauf, AFailedWriteKeepsTheJournalUntilTheFailureIsHandled)
{
    u.ablage.setzeVerhalten(FakeAblage::Verhalten::Scheitert);
    bool offenBeimBehandeln = false;
    u.ablage.beimSchreiben = [&](const Laufdaten&) {
        journal.abwarten();
        offenBeimBehandeln = !journal.pfad().isEmpty() &&
                             journalformat::Lesen(lesen(journal.pfad())).abgeschlossen() == 3;
    };
    u.bisRuhe();
    EXPECT_TRUE(offenBeimBehandeln);
    ASSERT_EQ(u.ablage.behandelt().size(), 1u);
    journal.abwarten();
    EXPECT_TRUE(journal.pfad().isEmpty());
}

// When not even an emergency copy could be saved (the program ends at the failure dialog),
// the journal stays whole for the next start, also when the window is left afterwards.
TEST_F(JournalImLauf, AnUnsavedRunKeepsItsJournal)
{
    u.ablage.setzeVerhalten(FakeAblage::Verhalten::Scheitert);
    u.ablage.gerettet = false;
    u.bisRuhe();
    ASSERT_EQ(u.ablage.behandelt().size(), 1u);
    journal.abwarten();
    const QString pfad = journal.pfad();
    ASSERT_FALSE(pfad.isEmpty());
    EXPECT_EQ(journalformat::Lesen(lesen(pfad)).abgeschlossen(), 3);
    u.taste(107);
    journal.abwarten();
    EXPECT_EQ(journal.pfad(), pfad);
    EXPECT_EQ(journalformat::Lesen(lesen(pfad)).abgeschlossen(), 3);
}

} // namespace
} // namespace korvelin::test
