// The files as the program's writer writes them, read back by the analysis reader: every
// setting, column and value arrives, with either delimiter. Each check walks the format's own
// list of settings and columns, so a column added there must be given an expectation here.
#include "auswertung/Einlesen.h"
#include "results/Ergebnisablage.h"
#include "results/Ergebnisdatei.h"
#include "results/Ergebnisformat.h"
#include "results/Tastennamen.h"
#include "results/Tastenzeitenformat.h"
#include "tests/support/QtAusgabe.h"
#include "tests/support/Testlauf.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>

namespace korvelin::test {
namespace {

using Ms = std::chrono::milliseconds;

// Sends one run with known contents through the program's writers and the analysis readers and
// compares what comes back with the run itself or with figures counted by hand. rundlauf builds
// that run by taking an example run and then overwriting codes, intervals, repeats and release
// times. ergebnisPruefen checks the summary and tastenPruefen the single keys; both fit only this
// run, because intervals, trial count and scores are written into them as fixed values. Each test
// runs once per delimiter: two hand a writer's output to its reader, the third goes through a
// folder.
long long ms(Zeit von, Zeit bis)
{
    // The cast drops fractions of a millisecond, so the expected times are whole numbers like the
    // values they are compared with.
    return std::chrono::duration_cast<Ms>(bis - von).count();
}

// The two trials of the complete example and one without keys; a name that holds both
// delimiters, key names that need quoting or are outside ASCII, a code above 255, repeats,
// hold times, and a key still held when the interval ended.
Laufdaten rundlauf(const QString& trennzeichen, const QString& name)
{
    // The empty third protocol gives a trial that has its row in the summary but adds no row to
    // the key times.
    QStringList protokolle = beispielProtokolle();
    protokolle.append(QString());
    Laufdaten d = lauf(name, protokolle, trennzeichen);
    // Set after the run is built. ergebnisPruefen expects 45 and 15 as literals, so a change here
    // needs the same change there.
    d.einstellungen.TestIntervall = 45;
    d.einstellungen.PausenIntervall = 15;
    auto& zweiter = d.tasten[1];
    // Only the codes change. Attempt and position stay those of the keys 4, 1 and 3 that began the
    // trial, and erwartetKorrekt still counts all three as correct.
    zweiter[0].ereignis.code = 110; // "Num ,"
    zweiter[1].ereignis.code = 186; // "Ü"
    zweiter[2].ereignis.code = 300; // "Taste 300"
    for (auto& tasten : d.tasten) {
        for (std::size_t k = 0; k < tasten.size(); ++k) {
            // Each key of a trial gets its own hold time, 40 ms for the first, 41 ms for the
            // second and so on, so a value read from a neighbouring row is noticed. Every fourth
            // key, index 3, 7, 11, becomes a repeat.
            tasten[k].losgelassen = tasten[k].ereignis.zeit + Ms(40 + static_cast<long long>(k));
            tasten[k].ereignis.wiederholung = k % 4 == 3;
        }
    }
    // Has to come after the loop, which gives every key a release. The last key of this trial has
    // index 18, and 18 % 4 is 2, so it is no repeat: its missing hold time comes from the missing
    // release alone.
    zweiter.back().losgelassen.reset();
    return d;
}

// By hand: 6/6/0 and 4/2/9 for the example's trials, nothing for the empty one.
struct Wertung {
    // The order matters, as the table below fills the fields by position.
    int insgesamt, korrekt, fehler;
};
// The 9 errors of trial 2 agree with the nine zeros of its key string below: five keys of the
// second attempt and four of the unfinished last one.
const Wertung erwarteteWertung[] = {{6, 6, 0}, {4, 2, 9}, {0, 0, 0}};
// The keys of the counted sequences: all of trial 1; in 41324 41334 41324 4132 the first and
// the third attempt.
const char* const erwartetKorrekt[] = {"111111111111111111111111111111", "1111100000111110000", ""};

// Compares a summary that was read with the run it was written from. A failed ASSERT leaves only
// this function, not the test that called it.
void ergebnisPruefen(const Laufdaten& d, const auswertung::Ergebnisdaten& e)
{
    using ergebnisformat::Einstellung;
    using ergebnisformat::Spalte;
    const Schnittstelle& s = d.einstellungen;
    EXPECT_EQ(e.trennzeichen, s.Trennzeichen);
    for (const ergebnisformat::Einstellungszeile& z : ergebnisformat::einstellungen) {
        SCOPED_TRACE(std::string(z.bezeichnung));
        // There is no default branch, so a compiler that warns about unhandled enumerators can
        // point to a setting without an expectation.
        switch (z.einstellung) {
        case Einstellung::Proband:
            EXPECT_EQ(e.proband, s.Proband);
            break;
        case Einstellung::Sequenz:
            EXPECT_EQ(e.sequenz, s.Sequenz);
            break;
        case Einstellung::TestIntervall:
            EXPECT_EQ(e.testIntervall, 45);
            break;
        case Einstellung::PausenIntervall:
            EXPECT_EQ(e.pausenIntervall, 15);
            break;
        case Einstellung::Wiederholungen:
            EXPECT_EQ(e.wiederholungen, 3);
            break;
        }
    }
    // Must be fatal: the loop below indexes erwarteteWertung, which has exactly three entries.
    ASSERT_EQ(e.durchgaenge.size(), 3u);
    for (std::size_t i = 0; i < e.durchgaenge.size(); ++i) {
        const Durchgangswertung& w = e.durchgaenge[i];
        const Wertung& erwartet = erwarteteWertung[i];
        for (const ergebnisformat::Spaltenkopf& k : ergebnisformat::spalten) {
            SCOPED_TRACE("Durchgang " + std::to_string(i + 1) + ", " + std::string(k.kopf));
            switch (k.spalte) {
            case Spalte::Durchgang:
                break; // the reader takes the row of trial i only when it is numbered i
            case Spalte::SequenzenInsgesamt:
                EXPECT_EQ(w.SequenzenInsgesamt, erwartet.insgesamt);
                break;
            case Spalte::KorrekteSequenzen:
                EXPECT_EQ(w.KorrekteSequenzen, erwartet.korrekt);
                break;
            case Spalte::Einzelfehler:
                EXPECT_EQ(w.Einzelfehler, erwartet.fehler);
                break;
            }
        }
    }
    // The sums are not added up again here; the reader's own verdict on the row of sums is what
    // counts.
    EXPECT_TRUE(e.summenZeileStimmt);
}

// Walks the run's keys trial by trial and expects the rows in the same order, without gaps.
void tastenPruefen(const Laufdaten& d, const auswertung::Tastendaten& g)
{
    using tastenzeitenformat::Spalte;
    EXPECT_EQ(g.trennzeichen, d.einstellungen.Trennzeichen);
    EXPECT_TRUE(g.mitHaltedauer);
    // Runs on across the trials, while k starts again at 0 in each; the first key of trial 2 is
    // therefore compared with the row after the last key of trial 1.
    std::size_t zeile = 0;
    for (std::size_t t = 0; t < d.tasten.size(); ++t) {
        for (std::size_t k = 0; k < d.tasten[t].size(); ++k) {
            SCOPED_TRACE("Durchgang " + std::to_string(t + 1) + ", Taste " + std::to_string(k));
            ASSERT_LT(zeile, g.zeilen.size());
            const auswertung::Tastenzeile& z = g.zeilen[zeile++];
            const ErfassteTaste& taste = d.tasten[t][k];
            const Tastenereignis& e = taste.ereignis;
            for (const tastenzeitenformat::Spaltenkopf& sp : tastenzeitenformat::spalten) {
                switch (sp.spalte) {
                case Spalte::Proband:
                    EXPECT_EQ(g.proband, d.einstellungen.Proband);
                    break;
                case Spalte::Sequenz:
                    EXPECT_EQ(g.sequenz, d.einstellungen.Sequenz);
                    break;
                case Spalte::Beginn:
                    EXPECT_EQ(g.beginn, QStringLiteral("2024-03-05 09:07:01"));
                    break;
                case Spalte::Durchgang:
                    EXPECT_EQ(z.durchgang, static_cast<int>(t + 1));
                    break;
                case Spalte::Taste:
                    // Names are looked up by code in the data read, not taken from the row, and
                    // must match the names the program itself gives.
                    EXPECT_EQ(g.tastenname(z.code), Tastenname(e.code));
                    break;
                case Spalte::Tastencode:
                    EXPECT_EQ(z.code, e.code);
                    break;
                case Spalte::ZeitSeitStart:
                    // Two different origins: this time counts from the start of the whole run, the
                    // next one from the start of the key's own trial.
                    EXPECT_EQ(z.seitStart, ms(d.beginnMonoton, e.zeit));
                    break;
                case Spalte::ZeitImDurchgang:
                    EXPECT_EQ(z.imDurchgang, ms(d.durchgangsBeginn[t], e.zeit));
                    break;
                case Spalte::Wiederholung:
                    EXPECT_EQ(z.wiederholung, e.wiederholung);
                    break;
                case Spalte::Versuch:
                    EXPECT_EQ(z.versuch, taste.versuch);
                    break;
                case Spalte::Position:
                    EXPECT_EQ(z.position, taste.position);
                    break;
                case Spalte::Korrekt:
                    // The string needs one character for each key of the trial, as k indexes it
                    // directly.
                    EXPECT_EQ(z.korrekt, erwartetKorrekt[t][k] == '1');
                    break;
                case Spalte::Haltedauer:
                    // -1 stands for no hold time. Key 3 was given a release after 43 ms but is a
                    // repeat, so -1 is expected; key 4 is none and must give 44.
                    EXPECT_EQ(z.halten, taste.losgelassen && !e.wiederholung
                                            ? ms(e.zeit, *taste.losgelassen)
                                            : -1);
                    break;
                }
            }
        }
    }
    // Catches surplus rows, which the loop above would never look at.
    EXPECT_EQ(zeile, g.zeilen.size());
}

// The delimiter, as written in the settings.
class Rundreise : public testing::TestWithParam<const char*> {
protected:
    static QString trennzeichen() { return QString::fromLatin1(GetParam()); }
};

TEST_P(Rundreise, ErgebnisdateiKommtGanzZurueck)
{
    // The quotation marks inside the name make the writer's quoting and the reader's unquoting
    // work on the quote character itself, besides the delimiters.
    const Laufdaten d = rundlauf(trennzeichen(), QStringLiteral("Jörg \"JM\" Müller; Anna, B."));
    const auto gelesen = auswertung::ErgebnisdateiLesen(geschrieben(ErgebnisdateiSchreiben, d),
                                                        QStringLiteral("r.csv"));
    ASSERT_TRUE(gelesen.ok) << gelesen.meldung.toStdString();
    ergebnisPruefen(d, gelesen.daten);
}

TEST_P(Rundreise, TastenzeitenKommenGanzZurueck)
{
    const Laufdaten d = rundlauf(trennzeichen(), QStringLiteral("Jörg \"JM\" Müller; Anna, B."));
    const auto gelesen = auswertung::TastenzeitenLesen(geschrieben(TastenzeitenSchreiben, d),
                                                       QStringLiteral("t.csv"));
    ASSERT_TRUE(gelesen.ok) << gelesen.meldung.toStdString();
    tastenPruefen(d, gelesen.daten);
}

// Both files saved into a folder as after a run, read as one session by the analysis.
TEST_P(Rundreise, AusDemOrdnerAlsEineSitzung)
{
    QTemporaryDir ordner;
    ASSERT_TRUE(ordner.isValid());
    const Laufdaten d = rundlauf(trennzeichen(), QStringLiteral("Müller; Anna, B."));
    // This local variable hides the helper function geschrieben that the two tests above call.
    const Schreibergebnis geschrieben = Ergebnisablage::inOrdnerSchreiben(ordner.path(), d);
    ASSERT_TRUE(geschrieben.ok) << geschrieben.meldung.toStdString();
    const auto gelesen = auswertung::OrdnerLesen({ordner.path()});
    ASSERT_TRUE(gelesen.ok) << gelesen.meldung.toStdString();
    // One entry, not two: the reader has to join the summary and the key times of the run.
    ASSERT_EQ(gelesen.daten.size(), 1u);
    const auswertung::Sitzung& s = gelesen.daten.front();
    EXPECT_EQ(s.name, d.einstellungen.Proband);
    // Both parts are optional and are dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(s.ergebnis && s.tasten);
    ergebnisPruefen(d, *s.ergebnis);
    tastenPruefen(d, *s.tasten);
}

// GoogleTest allows only letters, digits and underscores in these names, so the delimiters are
// spelled out. Anything other than a semicolon is named Komma; a third delimiter would clash with
// it and needs its own name.
INSTANTIATE_TEST_SUITE_P(Trennzeichen, Rundreise, testing::Values(";", ","), [](const auto& info) {
    return std::string(*info.param == ';' ? "Semikolon" : "Komma");
});

} // namespace
} // namespace korvelin::test
