#include "results/Dateijournal.h"
#include "results/Ergebnisablage.h"
#include "results/Ergebnisdatei.h"
#include "results/Haltepunkt.h"
#include "results/Journalformat.h"
#include "tests/support/Testlauf.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>

#ifdef Q_OS_UNIX
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace korvelin {
namespace {

using test::geschrieben;
using test::zeilen;

// Three trials with releases, a repeat and a key still held at the end; the name has an umlaut.
Laufdaten dreiDurchgaenge()
{
    // The trials have 10, 5 and 9 keys, so mixing up two of them shows in the key counts. The name
    // also holds the separator ";", which must come through unchanged.
    Laufdaten d = test::lauf(
        QStringLiteral("Jörg Ü;x"),
        {QStringLiteral("4132441324"), QStringLiteral("41399"), QStringLiteral("413244132")});
    d.tasten[0][0].losgelassen = d.tasten[0][0].ereignis.zeit + std::chrono::milliseconds(93);
    d.tasten[1][3].ereignis.wiederholung = true;
    // 80500 µs is 80.5 ms: storing whole milliseconds would lose the half and fail the exact
    // comparison in erwarteGleich.
    d.tasten[2][1].losgelassen = d.tasten[2][1].ereignis.zeit + std::chrono::microseconds(80500);
    return d;
}

// nummer counts from 1 while the run's lists count from 0, so trial 1 reads index 0. It must lie
// between 1 and the number of trials; 0 would wrap to a huge index.
Journaldurchgang durchgang(const Laufdaten& d, int nummer)
{
    const auto i = static_cast<std::size_t>(nummer - 1);
    return {nummer, d.durchgangsBeginn[i], d.tastenprotokoll[i], d.tasten[i]};
}

// The journal of a run after `n` trials, as the writer leaves it; also where each record ends.
QByteArray journal(const Laufdaten& d, int n, std::vector<qsizetype>* grenzen = nullptr)
{
    // The header is the first record, so grenzen receives n + 1 offsets, with trial i's end at
    // index i. They are appended, so the caller passes an empty vector. With n = 0 the result is
    // the header alone.
    QByteArray bytes = journalformat::Kopf(d.einstellungen, d.beginn, d.beginnMonoton);
    if (grenzen)
        grenzen->push_back(bytes.size());
    for (int i = 1; i <= n; ++i) {
        bytes += journalformat::Durchgang(durchgang(d, i));
        if (grenzen)
            grenzen->push_back(bytes.size());
    }
    return bytes;
}

// Uses EXPECT so that one failure does not hide the other fields. losgelassen is optional: two
// keys still held are equal, one held and one released are not.
void erwarteGleich(const ErfassteTaste& a, const ErfassteTaste& b)
{
    EXPECT_EQ(a.ereignis.code, b.ereignis.code);
    EXPECT_EQ(a.ereignis.wiederholung, b.ereignis.wiederholung);
    EXPECT_EQ(a.ereignis.zeit, b.ereignis.zeit);
    EXPECT_EQ(a.versuch, b.versuch);
    EXPECT_EQ(a.position, b.position);
    EXPECT_EQ(a.losgelassen, b.losgelassen);
}

TEST(Journalformat, Crc32IsTheCommonOne)
{
    // 0xCBF43926 is the well-known check value of CRC-32 for these nine digits; another polynomial
    // or bit order would give a different number.
    EXPECT_EQ(journalformat::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(journalformat::Crc32(""), 0u);
}

TEST(Journalformat, ReadsBackWhatWasWritten)
{
    const Laufdaten d = dreiDurchgaenge();
    const journalformat::Inhalt inhalt = journalformat::Lesen(journal(d, 3));
    ASSERT_TRUE(inhalt.kopf);
    EXPECT_FALSE(inhalt.abgeschnitten);
    EXPECT_EQ(inhalt.einstellungen.Proband, d.einstellungen.Proband);
    EXPECT_EQ(inhalt.einstellungen.Sequenz, d.einstellungen.Sequenz);
    EXPECT_EQ(inhalt.einstellungen.TestIntervall, 30);
    EXPECT_EQ(inhalt.einstellungen.PausenIntervall, 20);
    EXPECT_EQ(inhalt.einstellungen.Wiederholungen, 3);
    EXPECT_EQ(inhalt.einstellungen.Trennzeichen, QStringLiteral(";"));
    EXPECT_EQ(inhalt.beginn, d.beginn);
    EXPECT_EQ(inhalt.beginnMonoton, d.beginnMonoton);
    ASSERT_EQ(inhalt.abgeschlossen(), 3);
    for (int n = 1; n <= 3; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        const Journaldurchgang& j = inhalt.durchgaenge.at(n);
        EXPECT_EQ(j.beginn, d.durchgangsBeginn[i]);
        EXPECT_EQ(j.protokoll, d.tastenprotokoll[i]);
        // Both lists are indexed with the same k, so unequal lengths must end the test before the
        // loop runs past the shorter one.
        ASSERT_EQ(j.tasten.size(), d.tasten[i].size());
        for (std::size_t k = 0; k < j.tasten.size(); ++k)
            erwarteGleich(j.tasten[k], d.tasten[i][k]);
    }
}

TEST(Journalformat, EmptyOrHeaderOnly)
{
    // No bytes at all is not a torn file: the header is missing, but abgeschnitten stays false.
    const journalformat::Inhalt leer = journalformat::Lesen(QByteArray());
    EXPECT_FALSE(leer.kopf);
    EXPECT_FALSE(leer.abgeschnitten);
    EXPECT_EQ(leer.abgeschlossen(), 0);

    const journalformat::Inhalt kopf = journalformat::Lesen(journal(dreiDurchgaenge(), 0));
    EXPECT_TRUE(kopf.kopf);
    EXPECT_FALSE(kopf.abgeschnitten);
    EXPECT_EQ(kopf.abgeschlossen(), 0);
}

// A power cut can end the file at any byte: every whole record before the cut is kept, the
// torn one is dropped and reported.
TEST(Journalformat, ATornRecordAtEveryByteIsDroppedAndNothingElse)
{
    std::vector<qsizetype> grenzen;
    const QByteArray ganz = journal(dreiDurchgaenge(), 3, &grenzen);
    for (qsizetype laenge = 0; laenge < ganz.size(); ++laenge) {
        const journalformat::Inhalt inhalt = journalformat::Lesen(ganz.first(laenge));
        // Counts the record ends at or before the cut, which is the number of whole records. If
        // the ends were 100 and 180, a cut at 99 gives 0, at 100 gives 1 and at 150 still 1.
        const auto ganze =
            std::upper_bound(grenzen.begin(), grenzen.end(), laenge) - grenzen.begin();
        // A cut exactly at a record's end looks like a shorter but complete journal, so nothing is
        // reported. Length 0 is not in grenzen and needs its own test.
        const bool anGrenze =
            laenge == 0 || std::count(grenzen.begin(), grenzen.end(), laenge) == 1;
        SCOPED_TRACE(laenge);
        EXPECT_EQ(inhalt.kopf, ganze >= 1);
        // The first whole record is the header, hence the minus 1; max keeps a cut inside the
        // header at 0 instead of -1.
        EXPECT_EQ(inhalt.abgeschlossen(), std::max<int>(0, static_cast<int>(ganze) - 1));
        EXPECT_EQ(inhalt.abgeschnitten, !anGrenze);
    }
}

// A flipped bit anywhere in a record (frame or payload) stops the reading there.
TEST(Journalformat, AChecksumMismatchEndsTheReadingAtThatRecord)
{
    std::vector<qsizetype> grenzen;
    const QByteArray ganz = journal(dreiDurchgaenge(), 3, &grenzen);
    qsizetype anfang = 0;
    for (std::size_t r = 0; r < grenzen.size(); ++r) {
        // The first byte, two near the start, the middle and the last byte of record r. This needs
        // records longer than 8 bytes, or the flip would land in the next record and the expected
        // counts would not fit.
        for (const qsizetype stelle :
             {anfang, anfang + 5, anfang + 8, (anfang + grenzen[r]) / 2, grenzen[r] - 1}) {
            QByteArray kaputt = ganz;
            kaputt[stelle] = static_cast<char>(kaputt[stelle] ^ 0x10);
            const journalformat::Inhalt inhalt = journalformat::Lesen(kaputt);
            SCOPED_TRACE(testing::Message() << "record " << r << " byte " << stelle);
            EXPECT_TRUE(inhalt.abgeschnitten);
            EXPECT_EQ(inhalt.kopf, r > 0);
            // Records after the broken one are lost too, though intact: breaking r = 1, the first
            // trial, leaves 0 trials, and breaking r = 3 leaves 2.
            EXPECT_EQ(inhalt.abgeschlossen(), r > 0 ? static_cast<int>(r) - 1 : 0);
        }
        anfang = grenzen[r];
    }
}

TEST(Journalformat, ALaterRecordOfATrialReplacesTheEarlierAndGapsEndTheTrials)
{
    Laufdaten d = dreiDurchgaenge();
    QByteArray bytes = journal(d, 2);
    // Trial 1 was first written with a release after 93 ms. This second record lacks it, so a
    // missing release after reading shows that the later record won.
    Journaldurchgang neu = durchgang(d, 1);
    neu.tasten[0].losgelassen.reset();
    bytes += journalformat::Durchgang(neu);
    // Trial 4 without 3, and one beyond the run's number of trials, count as nothing.
    Journaldurchgang fern = durchgang(d, 3);
    fern.nummer = 4;
    bytes += journalformat::Durchgang(fern);
    const journalformat::Inhalt inhalt = journalformat::Lesen(bytes);
    // The file holds records 1, 2, 1 and 4. Counting goes up from 1 to the first gap, so it ends
    // at 2.
    EXPECT_EQ(inhalt.abgeschlossen(), 2);
    EXPECT_FALSE(inhalt.durchgaenge.at(1).tasten[0].losgelassen.has_value());
    // Here 4 follows 3 without a gap, but the settings allow 3 trials, so the count stays at 3.
    EXPECT_EQ(journalformat::Lesen(journal(d, 3) + journalformat::Durchgang(fern)).abgeschlossen(),
              3);
}

QByteArray lesen(const QString& pfad)
{
    QFile f(pfad);
    // The marker keeps a missing file apart from an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return "<fehlt>";
    return f.readAll();
}

TEST(Dateijournal, KeepsEachTrialOnDiskAndRemovesItselfWhenClosed)
{
    QTemporaryDir tmp;
    const QString auswertungen = QDir(tmp.path()).filePath(QStringLiteral("Auswertungen"));
    const Laufdaten d = dreiDurchgaenge();
    Dateijournal j(auswertungen);
    j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
    j.abwarten();
    // Kept now because pfad() is empty after closing, and the test must still check that this file
    // is gone.
    const QString pfad = j.pfad();
    ASSERT_FALSE(pfad.isEmpty());
    EXPECT_EQ(QFileInfo(pfad).absolutePath(), Dateijournal::Arbeitsordner(auswertungen));
    // Hidden: by its leading dot on Linux, by its attribute on Windows.
    EXPECT_TRUE(QFileInfo(Dateijournal::Arbeitsordner(auswertungen)).isHidden());
    EXPECT_EQ(lesen(pfad), journal(d, 0));
    for (int n = 1; n <= 3; ++n) {
        j.durchgangBeendet(durchgang(d, n));
        j.abwarten();
        EXPECT_EQ(lesen(pfad), journal(d, n)) << n;
    }
    j.schliessen();
    j.abwarten();
    EXPECT_FALSE(QFileInfo::exists(pfad));
    EXPECT_TRUE(j.pfad().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(Dateijournal::Arbeitsordner(auswertungen)));
    // Made for the journal, Auswertungen goes with it; one that holds files stays.
    EXPECT_FALSE(QFileInfo::exists(auswertungen));
    ASSERT_TRUE(QDir().mkpath(auswertungen));
    QFile anderes(QDir(auswertungen).filePath(QStringLiteral("Anna.csv")));
    ASSERT_TRUE(anderes.open(QIODevice::WriteOnly));
    anderes.close();
    j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
    j.schliessen();
    j.abwarten();
    // Hidden entries are listed as well, or a working folder left behind would go unnoticed.
    EXPECT_EQ(QDir(auswertungen).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("Anna.csv")});
}

// A journal never closed belongs to a run whose results were not saved: a new run leaves it,
// and so does the end of the program.
TEST(Dateijournal, AnUnclosedJournalStaysForTheNextStart)
{
    QTemporaryDir tmp;
    const Laufdaten d = dreiDurchgaenge();
    QString erster;
    QString zweiter;
    {
        Dateijournal j(tmp.path());
        j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
        j.abwarten();
        erster = j.pfad();
        // A second run begins without schliessen. It has the same name and start time as the
        // first, yet must get a file of its own; trial 1 goes there and the first file keeps its
        // header alone.
        j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
        j.durchgangBeendet(durchgang(d, 1));
        j.abwarten();
        zweiter = j.pfad();
    }
    EXPECT_NE(erster, zweiter);
    EXPECT_EQ(lesen(erster), journal(d, 0));
    EXPECT_EQ(lesen(zweiter), journal(d, 1));
}

// What a journal left after `n` of three trials becomes at the next start.
class Wiederherstellen : public testing::TestWithParam<int> {};

TEST_P(Wiederherstellen, TheCompletedTrialsAsTheCompleteRunsFilesHeldThem)
{
    const int n = GetParam();
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const Laufdaten d = dreiDurchgaenge();
    ASSERT_TRUE(QDir().mkpath(Dateijournal::Arbeitsordner(auswertungen)));
    const QString journalPfad = QDir(Dateijournal::Arbeitsordner(auswertungen))
                                    .filePath(QStringLiteral("a.journal.aaaaaa"));
    // The start of a further record that a power cut tore.
    const QByteArray rest = journalformat::Durchgang(durchgang(d, std::min(n + 1, 3)));
    {
        QFile f(journalPfad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(journal(d, n) + rest.first(rest.size() / 2));
    }
    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_FALSE(QFileInfo::exists(journalPfad));
    EXPECT_FALSE(QFileInfo::exists(Dateijournal::Arbeitsordner(auswertungen)));
    // The torn record is said to be discarded, and the journal kept as it was beside the files.
    const QString beiseite =
        QDir(auswertungen).filePath(QStringLiteral("Unterbrochen/Unlesbar/a.journal.aaaaaa"));
    EXPECT_TRUE(w.meldung.contains(QStringLiteral("verworfen"))) << w.meldung.toStdString();
    EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(beiseite))) << w.meldung.toStdString();
    EXPECT_EQ(lesen(beiseite), journal(d, n) + rest.first(rest.size() / 2));
    const QString ergebnis =
        QDir(auswertungen).filePath(QStringLiteral("Unterbrochen/Jörg Ü;x.csv"));
    const QString tasten =
        QDir(auswertungen).filePath(QStringLiteral("Unterbrochen/Tastenzeiten/Jörg Ü;x.csv"));
    if (n == 0) {
        EXPECT_EQ(w.gesichert, 0);
        EXPECT_TRUE(w.meldung.contains(QStringLiteral("keinen abgeschlossenen Durchgang")))
            << w.meldung.toStdString();
        EXPECT_FALSE(QFileInfo::exists(ergebnis));
        EXPECT_FALSE(QFileInfo::exists(tasten));
        return;
    }
    EXPECT_EQ(w.gesichert, 1);
    EXPECT_EQ(w.verblieben, 0);
    EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(ergebnis))) << w.meldung.toStdString();
    EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(tasten)));

    // The settings lines as set and the completed rows as the complete file has them; the
    // sums over those rows only.
    const QList<QByteArray> voll = zeilen(geschrieben(ErgebnisdateiSchreiben, d));
    const QList<QByteArray> gerettet = zeilen(lesen(ergebnis));
    ASSERT_EQ(gerettet.size(), 7 + n + 2);
    EXPECT_EQ(gerettet.mid(0, 7 + n), voll.mid(0, 7 + n));
    EXPECT_EQ(gerettet[4], "Anzahl der Wiederholungen:; 3");
    EXPECT_EQ(gerettet[7 + n], "");
    const QByteArray r = QByteArray::number(7 + n);
    EXPECT_EQ(gerettet[8 + n],
              "Summen:;=Summe(B8:B" + r + ");=Summe(C8:C" + r + ");=Summe(D8:D" + r + ")");

    // Every key of those trials, byte for byte.
    const QList<QByteArray> alleTasten = zeilen(geschrieben(TastenzeitenSchreiben, d));
    qsizetype k = 0;
    for (int i = 0; i < n; ++i)
        k += static_cast<qsizetype>(d.tasten[static_cast<std::size_t>(i)].size());
    EXPECT_EQ(zeilen(lesen(tasten)), alleTasten.mid(0, 1 + k));
}

INSTANTIATE_TEST_SUITE_P(NachDurchgang, Wiederherstellen, testing::Values(0, 1, 2, 3));

TEST(Wiederherstellen, AnEarlierFileGoesToErsetztAndAFailureKeepsTheJournal)
{
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const Laufdaten d = dreiDurchgaenge();
    const QString arbeit = Dateijournal::Arbeitsordner(auswertungen);
    ASSERT_TRUE(QDir().mkpath(arbeit));
    const auto ablegen = [&](const QString& name, const Laufdaten& lauf) {
        QFile f(QDir(arbeit).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(journal(lauf, 2));
    };
    // A later run of the same name, with another score.
    Laufdaten spaeter = d;
    spaeter.beginn = d.beginn.addSecs(3600);
    spaeter.tastenprotokoll[0] = QStringLiteral("41324");
    const QString unterbrochen = QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"));

    // A file where the folder Unterbrochen goes: nothing can be saved, the journal stays.
    {
        QFile f(unterbrochen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ablegen(QStringLiteral("a.journal.aaaaaa"), d);
    Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.gesichert, 0);
    EXPECT_EQ(w.verblieben, 1);
    EXPECT_TRUE(w.meldung.contains(QStringLiteral("nächsten Start"))) << w.meldung.toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(arbeit).filePath(QStringLiteral("a.journal.aaaaaa"))));

    // Once the way is free both journals are saved, the second one's earlier file moved aside.
    ASSERT_TRUE(QFile::remove(unterbrochen));
    ablegen(QStringLiteral("b.journal.bbbbbb"), spaeter);
    w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.gesichert, 2);
    EXPECT_EQ(w.verblieben, 0);
    EXPECT_FALSE(QFileInfo::exists(arbeit));
    EXPECT_EQ(
        QDir(QDir(unterbrochen).filePath(QStringLiteral("Ersetzt"))).entryList(QDir::Files).size(),
        1);
    EXPECT_EQ(QDir(QDir(unterbrochen).filePath(QStringLiteral("Tastenzeiten/Ersetzt")))
                  .entryList(QDir::Files)
                  .size(),
              1);
}

#ifdef Q_OS_UNIX
// A link where the working folder or Unterbrochen goes is never followed: nothing is written
// where it points, and a journal whose files cannot be saved stays.
TEST(Dateijournal, NeverThroughALink)
{
    QTemporaryDir tmp;
    const QString auswertungen = QDir(tmp.path()).filePath(QStringLiteral("Auswertungen"));
    const QString anderswo = QDir(tmp.path()).filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(auswertungen));
    ASSERT_TRUE(QDir().mkpath(anderswo));
    const Laufdaten d = dreiDurchgaenge();
    ASSERT_TRUE(QFile::link(anderswo, Dateijournal::Arbeitsordner(auswertungen)));
    {
        Dateijournal j(auswertungen);
        j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
        j.durchgangBeendet(durchgang(d, 1));
        j.abwarten();
        EXPECT_TRUE(j.pfad().isEmpty());
    }
    EXPECT_TRUE(QDir(anderswo).isEmpty());
    ASSERT_TRUE(QFile::remove(Dateijournal::Arbeitsordner(auswertungen)));

    ASSERT_TRUE(QDir().mkpath(Dateijournal::Arbeitsordner(auswertungen)));
    const QString journalPfad = QDir(Dateijournal::Arbeitsordner(auswertungen))
                                    .filePath(QStringLiteral("a.journal.aaaaaa"));
    {
        QFile f(journalPfad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(journal(d, 2));
    }
    ASSERT_TRUE(QFile::link(anderswo, QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"))));
    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.gesichert, 0);
    EXPECT_EQ(w.verblieben, 1);
    EXPECT_TRUE(QFileInfo::exists(journalPfad));
    EXPECT_TRUE(QDir(anderswo).isEmpty());
}
#endif

// A journal that a running run holds is left alone by a start beside it, which says so; once
// that run is gone without closing it, the next start recovers every trial it wrote.
TEST(Journalsperre, ARunsJournalIsLeftAloneWhileItRuns)
{
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const QString unterbrochen = QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"));
    const Laufdaten d = dreiDurchgaenge();
    QString pfad;
    {
        Dateijournal j(auswertungen);
        j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
        j.durchgangBeendet(durchgang(d, 1));
        j.abwarten();
        pfad = j.pfad();
        ASSERT_FALSE(pfad.isEmpty());

        // The second start: another open file of the same journal, in the same process.
        const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
        EXPECT_EQ(w.belegt, 1);
        EXPECT_EQ(w.gesichert + w.verblieben, 0);
        EXPECT_TRUE(w.meldung.contains(QStringLiteral("schreibt gerade ein anderer Lauf")))
            << w.meldung.toStdString();
        EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(pfad))) << w.meldung.toStdString();
        EXPECT_EQ(lesen(pfad), journal(d, 1));
        EXPECT_FALSE(QFileInfo::exists(unterbrochen));

        // The run goes on into the same file, which is still the journal's.
        j.durchgangBeendet(durchgang(d, 2));
        j.abwarten();
        EXPECT_EQ(lesen(pfad), journal(d, 2));
    }
    // Ended without closing (the program killed): the lock is free, every trial recovered.
    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.belegt, 0);
    EXPECT_EQ(w.gesichert, 1);
    EXPECT_TRUE(w.meldung.contains(QStringLiteral("Gesichert: 2 abgeschlossene Durchgänge")))
        << w.meldung.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pfad));
    EXPECT_EQ(zeilen(lesen(QDir(unterbrochen).filePath(QStringLiteral("Jörg Ü;x.csv")))).size(),
              7 + 2 + 2);
}

// The lock itself: one open file at a time holds it, also within one process; the next takes
// it when the first is closed; one that comes after the holder removed the file learns so.
TEST(Journalsperre, OneOpenFileHoldsTheLock)
{
    QTemporaryDir tmp;
    const QString name = QStringLiteral("a.journal.aaaaaa");
    const QString pfad = QDir(tmp.path()).filePath(name);
    const Ordnerzugang ordner = Ordnerzugang::oeffnen(tmp.path());
    ASSERT_TRUE(ordner.ok());
    auto erste = std::make_unique<QFile>(pfad);
    ASSERT_TRUE(erste->open(QIODevice::WriteOnly));
    ASSERT_EQ(erste->write("Kopf"), 4);
    ASSERT_TRUE(erste->flush());
    EXPECT_EQ(dateiSperren(*erste), Sperrstand::Gesperrt);

    QFile zweite;
    Sperrstand sperre = Sperrstand::Gesperrt;
    ASSERT_TRUE(ordner.gesperrtOeffnen(name, zweite, sperre).ok);
    EXPECT_EQ(sperre, Sperrstand::Belegt);
    EXPECT_FALSE(zweite.isOpen());

    // The data stay readable beside the lock.
    EXPECT_EQ(lesen(pfad), "Kopf");

    erste.reset();
    ASSERT_TRUE(ordner.gesperrtOeffnen(name, zweite, sperre).ok);
    EXPECT_EQ(sperre, Sperrstand::Gesperrt);
    EXPECT_EQ(zweite.readAll(), "Kopf");

#ifdef Q_OS_UNIX
    // Opened while the second held it, locked after it removed the file and let go (Windows
    // removes no file that another handle holds open without sharing its deletion).
    QFile dritte(pfad);
    ASSERT_TRUE(dritte.open(QIODevice::ReadWrite));
    EXPECT_EQ(dateiSperren(dritte), Sperrstand::Belegt);
    ASSERT_TRUE(ordner.entfernen(name).ok);
    zweite.close();
    EXPECT_EQ(dateiSperren(dritte), Sperrstand::Entfernt);
#endif
}

#ifdef Q_OS_UNIX
// A run killed with SIGKILL gives its lock back: the start beside it left the journal alone
// while the run lived, and recovers it once it is dead.
TEST(Journalsperre, AKilledRunGivesItsLockBack)
{
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const Laufdaten d = dreiDurchgaenge();
    int rohr[2];
    ASSERT_EQ(::pipe(rohr), 0);
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        ::close(rohr[0]);
        Dateijournal j(auswertungen);
        j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
        j.durchgangBeendet(durchgang(d, 1));
        j.abwarten();
        const char bereit = j.pfad().isEmpty() ? 'n' : 'j';
        if (::write(rohr[1], &bereit, 1) != 1)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(rohr[1]);
    char bereit = 0;
    const bool gelesen = ::read(rohr[0], &bereit, 1) == 1;
    ::close(rohr[0]);
    const auto beenden = [kind] {
        ::kill(kind, SIGKILL);
        int status = 0;
        return ::waitpid(kind, &status, 0) == kind && WIFSIGNALED(status);
    };
    if (!gelesen || bereit != 'j') {
        beenden();
        FAIL() << "das Kind hat kein Laufjournal angelegt";
    }
    const QStringList vorher =
        QDir(Dateijournal::Arbeitsordner(auswertungen)).entryList(QDir::Files);
    ASSERT_EQ(vorher.size(), 1);
    const QString pfad = QDir(Dateijournal::Arbeitsordner(auswertungen)).filePath(vorher.front());

    Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.belegt, 1);
    EXPECT_EQ(w.gesichert, 0);
    EXPECT_EQ(lesen(pfad), journal(d, 1));

    ASSERT_TRUE(beenden());
    w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.belegt, 0);
    EXPECT_EQ(w.gesichert, 1);
    EXPECT_TRUE(w.meldung.contains(QStringLiteral("Gesichert: 1 abgeschlossener Durchgang")))
        << w.meldung.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pfad));
}

// A link in place of the working folder is never followed: what lies where it points, a
// journal or any other file, is neither read nor removed, and the message says why.
TEST(Wiederherstellen, ALinkAtTheWorkingFolderLeadsNowhere)
{
    QTemporaryDir tmp;
    const QString auswertungen = QDir(tmp.path()).filePath(QStringLiteral("Auswertungen"));
    const QString anderswo = QDir(tmp.path()).filePath(QStringLiteral("anderswo"));
    ASSERT_TRUE(QDir().mkpath(auswertungen));
    ASSERT_TRUE(QDir().mkpath(anderswo));
    const Laufdaten d = dreiDurchgaenge();
    const auto ablegen = [&](const QString& name, const QByteArray& inhalt) {
        QFile f(QDir(anderswo).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    };
    ablegen(QStringLiteral("a.journal.fremd"), "kein Journal");
    ablegen(QStringLiteral("b.journal.bbbbbb"), journal(d, 2));
    ASSERT_TRUE(QFile::link(anderswo, Dateijournal::Arbeitsordner(auswertungen)));

    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.gesichert, 0);
    EXPECT_EQ(w.verblieben, 1);
    EXPECT_TRUE(w.meldung.contains(QStringLiteral("Verweis"))) << w.meldung.toStdString();
    EXPECT_EQ(lesen(QDir(anderswo).filePath(QStringLiteral("a.journal.fremd"))), "kein Journal");
    EXPECT_EQ(lesen(QDir(anderswo).filePath(QStringLiteral("b.journal.bbbbbb"))), journal(d, 2));
    EXPECT_FALSE(QFileInfo::exists(QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"))));
    EXPECT_TRUE(QFileInfo(Dateijournal::Arbeitsordner(auswertungen)).isSymLink());
}

// A pipe or a link to a device at a journal's name neither holds the start nor is read
// without end; it is moved aside as it is (never opened, never removed), named in the message,
// so that the next start meets it no more; a real journal beside it is recovered.
class WiederherstellenFremd : public testing::TestWithParam<const char*> {};

TEST_P(WiederherstellenFremd, NeitherHoldsTheStartNorIsRemoved)
{
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const QString arbeit = Dateijournal::Arbeitsordner(auswertungen);
    ASSERT_TRUE(QDir().mkpath(arbeit));
    const QString fremd = QDir(arbeit).filePath(QStringLiteral("a.journal.fremd"));
    if (std::string(GetParam()) == "Rohr")
        ASSERT_EQ(::mkfifo(QFile::encodeName(fremd).constData(), 0666), 0);
    else
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), fremd));
    const Laufdaten d = dreiDurchgaenge();
    {
        QFile f(QDir(arbeit).filePath(QStringLiteral("b.journal.bbbbbb")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(journal(d, 2));
    }

    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.verblieben, 0);
    EXPECT_EQ(w.gesichert, 1);
    const QString beiseite =
        QDir(auswertungen).filePath(QStringLiteral("Unterbrochen/Unlesbar/a.journal.fremd"));
    EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(fremd))) << w.meldung.toStdString();
    EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(beiseite))) << w.meldung.toStdString();
    EXPECT_FALSE(QFileInfo(fremd).isSymLink() || QFileInfo::exists(fremd));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(beiseite).constData(), &st), 0);
    EXPECT_TRUE(std::string(GetParam()) == "Rohr" ? S_ISFIFO(st.st_mode) : S_ISLNK(st.st_mode));
    EXPECT_FALSE(QFileInfo::exists(QDir(arbeit).filePath(QStringLiteral("b.journal.bbbbbb"))));
    EXPECT_TRUE(JournaleWiederherstellen(auswertungen).meldung.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Eintraege, WiederherstellenFremd,
                         testing::Values("Rohr", "VerweisAufGeraet"));
#endif

// A journal left in the working folder under a name of its own.
QString journalAblegen(const QString& auswertungen, const QByteArray& bytes,
                       const QString& name = QStringLiteral("a.journal.aaaaaa"))
{
    const QString arbeit = Dateijournal::Arbeitsordner(auswertungen);
    QDir().mkpath(arbeit);
    QFile f(QDir(arbeit).filePath(name));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return f.fileName();
}

QStringList csvIn(const QString& ordner)
{
    return QDir(ordner).entryList({QStringLiteral("*.csv")}, QDir::Files);
}

// A journal that cannot be read (its first record damaged or torn, or no journal at all) is
// never removed: it moves as it is into Unterbrochen/Unlesbar, the message says that it was
// discarded and where it lies, and the next start says nothing more of it.
struct Unlesbarfall {
    const char* name;
    QByteArray (*bytes)();
};

class WiederherstellenUnlesbar : public testing::TestWithParam<Unlesbarfall> {};

TEST_P(WiederherstellenUnlesbar, IsMovedAsideNeverRemoved)
{
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const QByteArray bytes = GetParam().bytes();
    const QString pfad = journalAblegen(auswertungen, bytes);
    ASSERT_FALSE(pfad.isEmpty());
    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    const QString beiseite =
        QDir(auswertungen).filePath(QStringLiteral("Unterbrochen/Unlesbar/a.journal.aaaaaa"));
    EXPECT_EQ(w.gesichert, 0);
    EXPECT_EQ(w.verblieben, 0);
    EXPECT_TRUE(w.meldung.contains(QStringLiteral("verworfen"))) << w.meldung.toStdString();
    EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(pfad))) << w.meldung.toStdString();
    EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(beiseite))) << w.meldung.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pfad));
    EXPECT_EQ(lesen(beiseite), bytes);
    EXPECT_TRUE(csvIn(QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"))).isEmpty());
    const Wiederherstellung danach = JournaleWiederherstellen(auswertungen);
    EXPECT_TRUE(danach.meldung.isEmpty()) << danach.meldung.toStdString();
    EXPECT_EQ(lesen(beiseite), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, WiederherstellenUnlesbar,
    testing::Values(
        // A bit flipped in the settings' record, the trials intact behind it.
        Unlesbarfall{"KopfBeschaedigt",
                     [] {
                         QByteArray b = journal(dreiDurchgaenge(), 2);
                         b[12] = static_cast<char>(b[12] ^ 0x04);
                         return b;
                     }},
        // The settings' record torn by a power cut.
        Unlesbarfall{"KopfAbgerissen",
                     [] {
                         const QByteArray b = journal(dreiDurchgaenge(), 0);
                         return b.first(b.size() - 3);
                     }},
        // The first trial's record damaged right after the settings: nothing saved, all kept.
        Unlesbarfall{"ErsterDurchgangBeschaedigt",
                     [] {
                         const Laufdaten d = dreiDurchgaenge();
                         QByteArray b = journal(d, 2);
                         const qsizetype k = journal(d, 0).size();
                         b[k + 10] = static_cast<char>(b[k + 10] ^ 0x01);
                         return b;
                     }},
        Unlesbarfall{"KeinJournal", [] { return QByteArray("kein Journal\n"); }}),
    [](const testing::TestParamInfo<Unlesbarfall>& info) { return info.param.name; });

// A file beyond any journal's size (a sparse one here, which costs no disk) is neither read
// into memory nor removed: it moves aside like any journal that cannot be read.
TEST(Wiederherstellen, AFileBeyondAnyJournalsSizeIsNotRead)
{
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const QString pfad = journalAblegen(auswertungen, journal(dreiDurchgaenge(), 2));
    ASSERT_FALSE(pfad.isEmpty());
    {
        QFile f(pfad);
        ASSERT_TRUE(f.resize((qint64{1} << 30) + 1));
    }
    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_TRUE(w.meldung.contains(QStringLiteral("größer als 1 GiB"))) << w.meldung.toStdString();
    EXPECT_FALSE(QFileInfo::exists(pfad));
    EXPECT_EQ(
        QFileInfo(
            QDir(auswertungen).filePath(QStringLiteral("Unterbrochen/Unlesbar/a.journal.aaaaaa")))
            .size(),
        (qint64{1} << 30) + 1);
}

// Crafted journals whose every record checks out (valid CRCs) but whose content the setup
// would never have made. What the setup's rules refuse moves aside untouched, with their
// reason and the number of trials it holds; what they take is saved, and whatever the files
// do not hold is named and the journal kept.
struct Inhaltsfall {
    const char* name;
    QByteArray (*bytes)();
    // The trials saved in Unterbrochen; 0 for none.
    int gesichert;
    const char* meldung;
    // The journal kept in Unterbrochen/Unlesbar (else removed).
    bool aufbewahrt;
};

QByteArray mitEinstellungen(void (*aendern)(Schnittstelle&), int n)
{
    const Laufdaten d = dreiDurchgaenge();
    Schnittstelle e = d.einstellungen;
    aendern(e);
    QByteArray b = journalformat::Kopf(e, d.beginn, d.beginnMonoton);
    for (int i = 1; i <= n; ++i)
        b += journalformat::Durchgang(durchgang(d, i));
    return b;
}

class WiederherstellenInhalt : public testing::TestWithParam<Inhaltsfall> {};

TEST_P(WiederherstellenInhalt, TheSetupsRulesDecide)
{
    const Inhaltsfall& fall = GetParam();
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const QByteArray bytes = fall.bytes();
    const QString pfad = journalAblegen(auswertungen, bytes);
    ASSERT_FALSE(pfad.isEmpty());
    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    const QString unterbrochen = QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"));
    const QString beiseite =
        QDir(unterbrochen).filePath(QStringLiteral("Unlesbar/a.journal.aaaaaa"));
    EXPECT_TRUE(w.meldung.contains(QString::fromUtf8(fall.meldung))) << w.meldung.toStdString();
    EXPECT_EQ(w.gesichert, fall.gesichert > 0 ? 1 : 0);
    EXPECT_EQ(w.verblieben, 0);
    EXPECT_FALSE(QFileInfo::exists(pfad));
    EXPECT_EQ(QFileInfo::exists(beiseite), fall.aufbewahrt);
    if (fall.aufbewahrt) {
        EXPECT_EQ(lesen(beiseite), bytes);
        EXPECT_TRUE(w.meldung.contains(QDir::toNativeSeparators(beiseite)))
            << w.meldung.toStdString();
    }
    const QStringList dateien = csvIn(unterbrochen);
    const QStringList tastendateien =
        csvIn(QDir(unterbrochen).filePath(QStringLiteral("Tastenzeiten")));
    if (fall.gesichert == 0) {
        EXPECT_TRUE(dateien.isEmpty()) << dateien.join(u' ').toStdString();
        EXPECT_TRUE(tastendateien.isEmpty());
    } else {
        ASSERT_EQ(dateien.size(), 1);
        EXPECT_EQ(tastendateien, dateien);
        // A file name the file system takes, of characters the setup takes.
        EXPECT_LE(dateien.front().toUtf8().size(), 255 - 30 + 4);
        for (const QChar c : dateien.front())
            EXPECT_NE(c.category(), QChar::Other_Control);
        const QList<QByteArray> z = zeilen(lesen(QDir(unterbrochen).filePath(dateien.front())));
        EXPECT_EQ(z.size(), 7 + fall.gesichert + 2);
        // No key before its trial's start: no negative time anywhere.
        const QByteArray tasten =
            lesen(QDir(unterbrochen).filePath(QStringLiteral("Tastenzeiten/") + dateien.front()));
        EXPECT_FALSE(tasten.contains(";-")) << tasten.toStdString();
        const int tastenJeDurchgang[] = {10, 5, 9};
        EXPECT_EQ(zeilen(tasten).size(),
                  1 + std::accumulate(tastenJeDurchgang, tastenJeDurchgang + fall.gesichert, 0));
    }
    // Nothing said twice: the next start finds nothing more to do.
    const Wiederherstellung danach = JournaleWiederherstellen(auswertungen);
    EXPECT_TRUE(danach.meldung.isEmpty()) << danach.meldung.toStdString();
    EXPECT_EQ(csvIn(unterbrochen), dateien);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, WiederherstellenInhalt,
    testing::Values(
        Inhaltsfall{
            "ZeilenumbruchImNamen",
            [] {
                return mitEinstellungen(
                    [](Schnittstelle& e) { e.Proband = QStringLiteral("Anna\r\nSumme;=1+1"); }, 2);
            },
            0, "Steuerzeichen", true},
        Inhaltsfall{"LeererName",
                    [] { return mitEinstellungen([](Schnittstelle& e) { e.Proband.clear(); }, 2); },
                    0, "„Proband“ ist leer", true},
        Inhaltsfall{"FormelImNamen",
                    [] {
                        return mitEinstellungen(
                            [](Schnittstelle& e) { e.Proband = QStringLiteral("=CHAR(72)"); }, 2);
                    },
                    0, "Formel", true},
        Inhaltsfall{"AnfuehrungszeichenAlsTrenner",
                    [] {
                        return mitEinstellungen(
                            [](Schnittstelle& e) { e.Trennzeichen = QStringLiteral("\""); }, 2);
                    },
                    0, "Trennzeichen", true},
        Inhaltsfall{
            "LeererTrenner",
            [] { return mitEinstellungen([](Schnittstelle& e) { e.Trennzeichen.clear(); }, 2); }, 0,
            "Trennzeichen", true},
        Inhaltsfall{"LeereSequenz",
                    [] { return mitEinstellungen([](Schnittstelle& e) { e.Sequenz.clear(); }, 2); },
                    0, "„Sequenz“ ist leer", true},
        // The trials are kept, counted in the message, not deleted as "none completed".
        Inhaltsfall{
            "NullWiederholungenMitZweiDurchgaengen",
            [] { return mitEinstellungen([](Schnittstelle& e) { e.Wiederholungen = 0; }, 2); }, 0,
            "2 abgeschlossene Durchgänge", true},
        Inhaltsfall{"DurchgangUeberDieAnzahl",
                    [] {
                        const Laufdaten d = dreiDurchgaenge();
                        Journaldurchgang vierter = durchgang(d, 3);
                        vierter.nummer = 4;
                        return journal(d, 3) + journalformat::Durchgang(vierter);
                    },
                    3, "Durchgang 4, denn der Lauf hatte 3 Durchgänge", true},
        Inhaltsfall{"Luecke",
                    [] {
                        const Laufdaten d = dreiDurchgaenge();
                        return journal(d, 1) + journalformat::Durchgang(durchgang(d, 3));
                    },
                    1, "Durchgang 3, denn Durchgang 2 fehlt", true},
        // The trials before it are saved; that trial and the rest are kept in the journal.
        Inhaltsfall{"TasteVorDemBeginn",
                    [] {
                        const Laufdaten d = dreiDurchgaenge();
                        Journaldurchgang zwei = durchgang(d, 2);
                        zwei.tasten[0].ereignis.zeit = zwei.beginn - std::chrono::milliseconds(40);
                        return journal(d, 1) + journalformat::Durchgang(zwei) +
                               journalformat::Durchgang(durchgang(d, 3));
                    },
                    1, "vor dem Beginn des Durchgangs", true},
        // Too long for a file name: saved under its start, the whole name inside the file.
        Inhaltsfall{"NameVon300Bytes",
                    [] {
                        return mitEinstellungen(
                            [](Schnittstelle& e) { e.Proband = QString(300, u'a'); }, 2);
                    },
                    2, "zu lang für einen Dateinamen", false}),
    [](const testing::TestParamInfo<Inhaltsfall>& info) { return info.param.name; });

// The files as written for the first `n` trials of `d`, as recovery writes them.
Laufdaten ersteDurchgaenge(Laufdaten d, int n)
{
    d.abgeschlossen = n;
    d.tastenprotokoll.resize(static_cast<std::size_t>(n));
    d.tasten.resize(static_cast<std::size_t>(n));
    d.durchgangsBeginn.resize(static_cast<std::size_t>(n));
    return d;
}

#ifdef Q_OS_UNIX
QStringList alleDateien(const QString& ordner)
{
    QStringList namen;
    QDirIterator it(ordner, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        namen << QDir(ordner).relativeFilePath(it.next());
    namen.sort();
    return namen;
}
#endif

#ifdef Q_OS_UNIX
// A kill at each moment of a run's final write and of a recovery where the disk holds a state
// of its own: afterwards the run is in exactly one place, each file once, nothing in Ersetzt.
struct Haltefall {
    const char* name;
    // Stopped in a recovery of two of three trials (else in a complete run's final write).
    bool inWiederherstellung;
    Haltepunkt punkt;
};

Haltepunkt gesuchterHalt = Haltepunkt::ErgebnisdateiFestgeschrieben;

void anhalten(Haltepunkt punkt)
{
    if (punkt == gesuchterHalt)
        ::kill(::getpid(), SIGKILL);
}

class Halt : public testing::TestWithParam<Haltefall> {};

TEST_P(Halt, TheRunEndsUpInExactlyOnePlace)
{
    const Haltefall& fall = GetParam();
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const Laufdaten d = dreiDurchgaenge();
    if (fall.inWiederherstellung) {
        ASSERT_FALSE(journalAblegen(auswertungen, journal(d, 2)).isEmpty());
    }
    const pid_t kind = ::fork();
    ASSERT_GE(kind, 0);
    if (kind == 0) {
        gesuchterHalt = fall.punkt;
        if (fall.inWiederherstellung) {
            HaltepunktSetzen(anhalten);
            JournaleWiederherstellen(auswertungen);
        } else {
            Dateijournal j(auswertungen);
            j.beginnen(d.einstellungen, d.beginn, d.beginnMonoton);
            for (int n = 1; n <= 3; ++n)
                j.durchgangBeendet(durchgang(d, n));
            j.abwarten();
            HaltepunktSetzen(anhalten);
            Ergebnisablage::inOrdnerSchreiben(auswertungen, d);
            j.schliessen();
            j.abwarten();
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(kind, &status, 0), kind);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "nicht angehalten";
    ASSERT_EQ(QDir(Dateijournal::Arbeitsordner(auswertungen)).entryList(QDir::Files).size(), 1);

    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    const QString name = QStringLiteral("Jörg Ü;x.csv");
    QStringList erwartet;
    if (fall.inWiederherstellung) {
        // The recovery's files once, none moved to Ersetzt, however far it had come.
        const Laufdaten zwei = ersteDurchgaenge(d, 2);
        const QString u = QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"));
        EXPECT_EQ(lesen(QDir(u).filePath(name)), geschrieben(ErgebnisdateiSchreiben, zwei));
        EXPECT_EQ(lesen(QDir(u).filePath(QStringLiteral("Tastenzeiten/") + name)),
                  geschrieben(TastenzeitenSchreiben, zwei));
        EXPECT_EQ(w.gesichert, 1);
        EXPECT_TRUE(w.meldung.contains(QStringLiteral("Gesichert: 2 abgeschlossene Durchgänge")))
            << w.meldung.toStdString();
        erwartet = {QStringLiteral("Unterbrochen"), QStringLiteral("Unterbrochen/") + name,
                    QStringLiteral("Unterbrochen/Tastenzeiten"),
                    QStringLiteral("Unterbrochen/Tastenzeiten/") + name};
    } else {
        // The complete run in place and nowhere else, not called interrupted.
        EXPECT_EQ(lesen(QDir(auswertungen).filePath(name)), geschrieben(ErgebnisdateiSchreiben, d));
        EXPECT_EQ(lesen(QDir(auswertungen).filePath(QStringLiteral("Tastenzeiten/") + name)),
                  geschrieben(TastenzeitenSchreiben, d));
        EXPECT_EQ(w.gesichert, 0);
        EXPECT_FALSE(w.meldung.contains(QStringLiteral("wurde unterbrochen")))
            << w.meldung.toStdString();
        if (fall.punkt == Haltepunkt::TastenzeitenFestgeschrieben) {
            EXPECT_TRUE(w.meldung.isEmpty()) << w.meldung.toStdString();
        } else {
            EXPECT_TRUE(w.meldung.contains(QStringLiteral("ist es jetzt auch")))
                << w.meldung.toStdString();
        }
        erwartet = {name, QStringLiteral("Tastenzeiten"), QStringLiteral("Tastenzeiten/") + name};
    }
    EXPECT_EQ(w.verblieben, 0);
    // No journal, no draft, nothing else anywhere.
    erwartet.sort();
    EXPECT_EQ(alleDateien(auswertungen), erwartet);
    const Wiederherstellung danach = JournaleWiederherstellen(auswertungen);
    EXPECT_TRUE(danach.meldung.isEmpty()) << danach.meldung.toStdString();
    EXPECT_EQ(alleDateien(auswertungen), erwartet);
}

INSTANTIATE_TEST_SUITE_P(Punkte, Halt,
                         testing::Values(Haltefall{"LaufNachDerErgebnisdatei", false,
                                                   Haltepunkt::ErgebnisdateiFestgeschrieben},
                                         Haltefall{"LaufVorDemEntfernenDesJournals", false,
                                                   Haltepunkt::TastenzeitenFestgeschrieben},
                                         Haltefall{"WiederherstellungNachDerErgebnisdatei", true,
                                                   Haltepunkt::ErgebnisdateiFestgeschrieben},
                                         Haltefall{"WiederherstellungVorDemEntfernenDesJournals",
                                                   true, Haltepunkt::TastenzeitenFestgeschrieben}),
                         [](const testing::TestParamInfo<Haltefall>& info) {
                             return info.param.name;
                         });
#endif

#ifdef Q_OS_LINUX
// Another process (here a thread) swaps a link in for Unterbrochen and for the working folder,
// again and again, while recovery runs: whatever it meets at their names, it reaches them only
// through the Auswertungen it opened, never through a link, and writes, moves and removes
// nothing where the links point. Every journal is recovered once the swapping stops.
TEST(Wiederherstellen, ALinkSwappedInWhileItRunsLeadsNowhere)
{
    QTemporaryDir tmp;
    const QDir basis(tmp.path());
    const QString auswertungen = basis.filePath(QStringLiteral("Auswertungen"));
    const QString anderswo = basis.filePath(QStringLiteral("anderswo"));
    const QString fremdJournale = basis.filePath(QStringLiteral("fremd"));
    const QString unterbrochen = QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"));
    const QString arbeit = Dateijournal::Arbeitsordner(auswertungen);
    const QString verweisU = QDir(auswertungen).filePath(QStringLiteral("U-Verweis"));
    const QString verweisJ = QDir(auswertungen).filePath(QStringLiteral("J-Verweis"));
    for (const QString& o : {unterbrochen, arbeit, anderswo, fremdJournale})
        ASSERT_TRUE(QDir().mkpath(o));
    const Laufdaten d = dreiDurchgaenge();
    const auto ablegen = [](const QString& pfad, const QByteArray& inhalt) {
        QFile f(pfad);
        return f.open(QIODevice::WriteOnly) && f.write(inhalt) == inhalt.size();
    };
    // What a recovery through a link would move aside or take: a file of the run's name there,
    // a journal and a file of no journal at the other.
    ASSERT_TRUE(ablegen(QDir(anderswo).filePath(QStringLiteral("Jörg Ü;x.csv")), "fremd"));
    ASSERT_TRUE(
        ablegen(QDir(fremdJournale).filePath(QStringLiteral("f.journal.ffffff")), journal(d, 2)));
    ASSERT_TRUE(ablegen(QDir(fremdJournale).filePath(QStringLiteral("g.journal.gggggg")), "x"));
    const QStringList vorherAnderswo = alleDateien(anderswo);
    const QStringList vorherFremd = alleDateien(fremdJournale);
    ASSERT_TRUE(QFile::link(anderswo, verweisU));
    ASSERT_TRUE(QFile::link(fremdJournale, verweisJ));
    // The real working folder, whatever its name names meanwhile; a folder in it keeps it from
    // going when its journals have gone.
    ASSERT_TRUE(QDir().mkpath(QDir(arbeit).filePath(QStringLiteral("bleibt"))));
    const int arbeitFd = ::open(QFile::encodeName(arbeit).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(arbeitFd, 0);

    const QByteArray u = QFile::encodeName(unterbrochen);
    const QByteArray vu = QFile::encodeName(verweisU);
    const QByteArray j = QFile::encodeName(arbeit);
    const QByteArray vj = QFile::encodeName(verweisJ);
    std::atomic<bool> ende = false;
    std::atomic<long> tausche = 0;
    std::thread faden([&] {
        while (!ende) {
            if (::renameat2(AT_FDCWD, u.constData(), AT_FDCWD, vu.constData(), RENAME_EXCHANGE) ==
                0)
                ++tausche;
            if (::renameat2(AT_FDCWD, j.constData(), AT_FDCWD, vj.constData(), RENAME_EXCHANGE) ==
                0)
                ++tausche;
        }
    });
    // Stopped on every way out of the test, a failed assertion too.
    struct Stopp {
        std::atomic<bool>& ende;
        std::thread& faden;
        void operator()()
        {
            ende = true;
            if (faden.joinable())
                faden.join();
        }
        ~Stopp() { (*this)(); }
    } tauscher{ende, faden};
    constexpr int Laeufe = 400;
    int gesichert = 0;
    for (int i = 0; i < Laeufe; ++i) {
        Laufdaten lauf = d;
        lauf.beginn = d.beginn.addSecs(60 * i);
        const QByteArray bytes = journal(lauf, 2);
        const QByteArray name = QStringLiteral("%1.journal.aaaaaa").arg(i).toUtf8();
        const int fd = ::openat(arbeitFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())),
                  bytes.size());
        ::close(fd);
        gesichert += JournaleWiederherstellen(auswertungen).gesichert;
    }
    tauscher();
    // Each name back where it belongs.
    if (QFileInfo(unterbrochen).isSymLink()) {
        ASSERT_EQ(::renameat2(AT_FDCWD, u.constData(), AT_FDCWD, vu.constData(), RENAME_EXCHANGE),
                  0);
    }
    if (QFileInfo(arbeit).isSymLink()) {
        ASSERT_EQ(::renameat2(AT_FDCWD, j.constData(), AT_FDCWD, vj.constData(), RENAME_EXCHANGE),
                  0);
    }
    ::close(arbeitFd);
    EXPECT_GT(tausche.load(), Laeufe);
    EXPECT_EQ(alleDateien(anderswo), vorherAnderswo);
    EXPECT_EQ(lesen(QDir(anderswo).filePath(QStringLiteral("Jörg Ü;x.csv"))), "fremd");
    EXPECT_EQ(alleDateien(fremdJournale), vorherFremd);
    EXPECT_EQ(lesen(QDir(fremdJournale).filePath(QStringLiteral("f.journal.ffffff"))),
              journal(d, 2));

    // Nothing lost: what was left for later is recovered now, each run once.
    gesichert += JournaleWiederherstellen(auswertungen).gesichert;
    EXPECT_EQ(gesichert, Laeufe);
    EXPECT_EQ(alleDateien(arbeit), QStringList{QStringLiteral("bleibt")});
    EXPECT_TRUE(QFileInfo(unterbrochen).isDir() && !QFileInfo(unterbrochen).isSymLink());
    EXPECT_EQ(QDir(QDir(unterbrochen).filePath(QStringLiteral("Tastenzeiten/Ersetzt")))
                  .entryList(QDir::Files)
                  .size(),
              Laeufe - 1);
}
#endif

// One of the two files failing at every start: the other is written once, never again and
// never moved to Ersetzt, and the journal stays until the way is free.
TEST(Wiederherstellen, OneFileFailingEveryTimeWritesTheOtherOnce)
{
    QTemporaryDir tmp;
    const QString auswertungen = tmp.path();
    const Laufdaten d = dreiDurchgaenge();
    const QString pfad = journalAblegen(auswertungen, journal(d, 2));
    ASSERT_FALSE(pfad.isEmpty());
    const QString u = QDir(auswertungen).filePath(QStringLiteral("Unterbrochen"));
    ASSERT_TRUE(QDir().mkpath(u));
    const QString sperre = QDir(u).filePath(QStringLiteral("Tastenzeiten"));
    {
        QFile f(sperre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString name = QStringLiteral("Jörg Ü;x.csv");
    const Laufdaten zwei = ersteDurchgaenge(d, 2);
    for (int start = 1; start <= 4; ++start) {
        SCOPED_TRACE(start);
        const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
        EXPECT_EQ(w.verblieben, 1);
        EXPECT_TRUE(QFileInfo::exists(pfad));
        EXPECT_EQ(lesen(QDir(u).filePath(name)), geschrieben(ErgebnisdateiSchreiben, zwei));
        EXPECT_FALSE(QFileInfo::exists(QDir(u).filePath(QStringLiteral("Ersetzt"))));
    }
    ASSERT_TRUE(QFile::remove(sperre));
    const Wiederherstellung w = JournaleWiederherstellen(auswertungen);
    EXPECT_EQ(w.gesichert, 1);
    EXPECT_FALSE(QFileInfo::exists(pfad));
    EXPECT_EQ(lesen(QDir(u).filePath(QStringLiteral("Tastenzeiten/") + name)),
              geschrieben(TastenzeitenSchreiben, zwei));
    EXPECT_FALSE(QFileInfo::exists(QDir(u).filePath(QStringLiteral("Ersetzt"))));
}

TEST(Wiederherstellen, NoWorkingFolderNoMessage)
{
    QTemporaryDir tmp;
    const Wiederherstellung w = JournaleWiederherstellen(tmp.path());
    EXPECT_TRUE(w.meldung.isEmpty());
    // A missing working folder is no failure, so neither count rises.
    EXPECT_EQ(w.gesichert + w.verblieben, 0);
}

} // namespace
} // namespace korvelin
