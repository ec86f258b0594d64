/*
 * Runs the whole analysis on session files that a virtual run has just written into a temporary
 * folder, then reads back the CSV tables, plots and BIDS export and compares them with figures
 * worked out by hand. A test usually prepares or damages the input, sets the options, calls
 * AuswertungAusfuehren once and checks the returned status together with its messages and the
 * files on disk. Status 0 stands for a written result, 1 for a refusal or abort that leaves
 * nothing written, and 2 for a result written although a check line found a discrepancy. The
 * fixtures derived from Studie share one set of three sessions, so a change to those keystrokes
 * changes the expected rows of many tests. Smaller tests call the file readers, the pair
 * calculation and the BIDS export directly.
 */
#include "auswertung/Auswertung.h"
#include "auswertung/Bids.h"
#include "auswertung/Einlesen.h"
#include "auswertung/SvgBild.h"
#include "platform/Windows1252.h"
#include "results/Ergebnisablage.h"
#include "results/Tastenzeitenformat.h"
#include "tests/auswertung/Studienlauf.h"
#include "tests/auswertung/Tabellenlesen.h"
#include "tests/support/Testlauf.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <string_view>

namespace korvelin::test {
namespace {

using auswertung::Ablauf;
using auswertung::AuswertungAusfuehren;
using auswertung::Optionen;

// Trial 1: two correct sequences with ragged gaps, a wrong key, an incomplete attempt. Trial 2:
// three correct sequences of evenly spaced keys, 600 ms between them. Trial 3: a wrong key, then
// one correct sequence. Keys are held 60 ms in trial 1, 50 ms in trial 2, in trial 3 200 ms for
// the wrong key and 50 to 90 ms for the others.
std::vector<std::vector<GeplanteTaste>> annasDurchgaenge()
{
    // Each entry is start in ms, key, hold in ms. The two correct sequences last 1000 - 0 = 1000
    // ms and 2000 - 1300 = 700 ms, hence the expected mean and median of 850. The 9 at 2500 and
    // the four keys after it add to the 15 keys but to no sequence duration and no transition.
    std::vector<GeplanteTaste> d1 = {
        {0, '4', 60},    {200, '1', 60},  {400, '3', 60},  {700, '2', 60},  {1000, '4', 60},
        {1300, '4', 60}, {1450, '1', 60}, {1600, '3', 60}, {1800, '2', 60}, {2000, '4', 60},
        {2500, '9', 60}, {3000, '4', 60}, {3100, '1', 60}, {3200, '3', 60}, {3300, '2', 60}};
    // Sequences start at 0, 1000 and 2000 ms with keys 100 ms apart, so each lasts 400 ms, and
    // from the last key of one (400) to the first of the next (1000) there are 600 ms.
    std::vector<GeplanteTaste> d2;
    for (int s = 0; s < 3; ++s) {
        for (int k = 0; k < 5; ++k)
            d2.push_back({1000 * s + 100 * k, "41324"[k], 50});
    }
    // The wrong key is held until 200 ms and released before the sequence starts at 300. The holds
    // 200, 50, 60, 70, 80 and 90 sum to 550: mean 91.7, median 75, so the two figures differ and a
    // mix-up of the columns would show.
    std::vector<GeplanteTaste> d3 = {{0, '1', 200}};
    for (int k = 0; k < 5; ++k)
        d3.push_back({300 + 100 * k, "41324"[k], 50 + 10 * k});
    return {d1, d2, d3};
}

// Builds one trial per number, holding that many correct sequences and nothing else, so the number
// is at once the total and the correct count in the expected rows: {2, 4, 5, 3} gives four trials,
// and the second one 4 sequences, 4 correct, 0 errors and 20 keys.
std::vector<std::vector<GeplanteTaste>> korrekteSequenzenJeDurchgang(std::initializer_list<int> k)
{
    std::vector<std::vector<GeplanteTaste>> d;
    for (const int anzahl : k)
        d.push_back(sequenzen(anzahl));
    return d;
}

// Two laboratory machines: Anna and the evening session of P01 on the first, the morning
// session of P01 on the second.
class Studie : public ::testing::Test {
protected:
    // Writes the sessions afresh before every test, so a test may delete or damage files without
    // touching another one. The numbers 10 and 5 are the test interval and the pause in seconds;
    // the 10 is the divisor behind the expected keys per second, as in 15 keys / 10 s = 1.5.
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works on paths
        // below a folder that was never made.
        ASSERT_TRUE(tmp.isValid());
        virtuellerLauf(a(), QStringLiteral("Anna Beispiel"), 10, 5, annasDurchgaenge());
        virtuellerLauf(a(), QStringLiteral("P01 Abend"), 10, 5,
                       korrekteSequenzenJeDurchgang({2, 4, 5, 3}));
        virtuellerLauf(b(), QStringLiteral("P01 Morgen"), 10, 5,
                       korrekteSequenzenJeDurchgang({6, 5, 7}));
    }
    // The folder that is read lies one level below the machine's folder. Refusal cases use that
    // parent as a stand-alone path, once as a folder given by mistake and once as a target that
    // encloses what is read.
    QString a() const { return tmp.filePath(QStringLiteral("Rechner A/Auswertungen")); }
    QString b() const { return tmp.filePath(QStringLiteral("Rechner B/Auswertungen")); }
    // Only named here, not created. That the folder is absent after a refused run is therefore
    // proof that nothing was written.
    QString ziel() const { return tmp.filePath(QStringLiteral("Zusammenfassung")); }
    // Returns a new object on each call, so a test can change its copy freely. The first name of
    // the pair is the training and the second the retest. All virtual runs begin at the same clock
    // time, 20:15:01, so the tables' start times cannot tell the two apart. With N = 2 the
    // averages stay easy to work out from three or four trials.
    Optionen optionen() const
    {
        Optionen o;
        o.ordner = {a(), b()};
        o.ziel = ziel();
        o.paare = {{QStringLiteral("P01 Abend"), QStringLiteral("P01 Morgen")}};
        o.n = 2;
        return o;
    }
    // Gives the lines of one table in the default target, header at index 0. Tests that set
    // another target have to read it by its own path.
    QStringList ausgabe(const QString& datei) const
    {
        return tabelle(QDir(ziel()).filePath(datei));
    }
    // Removed with all its contents when the fixture object goes, which happens after each single
    // test.
    QTemporaryDir tmp;
};

// Checks the per-trial table: the header word for word, Anna's rows figure by figure, then the
// participant and session columns that the pair gives to P01. Anna belongs to no pair, so her own
// name serves as the participant and 1 as the session.
TEST_F(Studie, TrialRowsHoldTheHandWorkedFigures)
{
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const QStringList t = ausgabe(QStringLiteral("Durchgaenge.csv"));
    EXPECT_EQ(t.value(0), QStringLiteral("Name;Sequenz;Beginn;Durchgang;Sequenzen insgesamt;"
                                         "korrekte Sequenzen;Einzelfehler;Tasten;Tasten pro "
                                         "Sekunde;Sequenzdauer Mittelwert [ms];Sequenzdauer "
                                         "Median [ms];Haltedauer Mittelwert [ms];Haltedauer "
                                         "Median [ms];Proband;Sitzung;Gruppe"));
    // 15 keys in 10 s; sequences of 1000 and 700 ms. 15 keys, three of 400 ms. 6 keys, one of
    // 400 ms.
    EXPECT_EQ(
        zeilenVon(t, QStringLiteral("Anna Beispiel;")),
        (QStringList{
            QStringLiteral(
                "Anna Beispiel;41324;2026-12-21 20:15:01;1;3;2;5;15;1,500;850,0;850,0;60,0;60,0;"
                "Anna Beispiel;1;"),
            QStringLiteral(
                "Anna Beispiel;41324;2026-12-21 20:15:01;2;3;3;0;15;1,500;400,0;400,0;50,0;50,0;"
                "Anna Beispiel;1;"),
            QStringLiteral(
                "Anna Beispiel;41324;2026-12-21 20:15:01;3;1;1;1;6;0,600;400,0;400,0;91,7;75,0;"
                "Anna Beispiel;1;")}));
    // A pair is one participant: its code is the words both names begin with.
    const QStringList morgen = zeilenVon(t, QStringLiteral("P01 Morgen;"));
    // Stops here if the count is wrong, since the loop below would pass without checking anything
    // on an empty list.
    ASSERT_EQ(morgen.size(), 3);
    for (const QString& z : morgen)
        EXPECT_TRUE(z.endsWith(QStringLiteral(";P01;Retest;"))) << z.toStdString();
    // The header, Anna's three trials, four of the evening session and three of the morning
    // session: 11 lines, so no row is doubled or stray.
    EXPECT_EQ(t.size(), 1 + 3 + 4 + 3);
}

// Names from files of older versions, which took a name like a formula: no table of the
// analysis holds a cell that a spreadsheet would compute.
TEST_F(Studie, NamesThatBeginLikeAFormulaStayText)
{
    // One name for each of the first characters =, +, - and @. They are added to the three
    // sessions of the fixture and take part in the same analysis.
    const QStringList namen = {QStringLiteral("=CHAR(72)&CHAR(73)&1+1"),
                               QStringLiteral("+49 Abend"), QStringLiteral("-Anna"),
                               QStringLiteral("@Bert")};
    for (const QString& name : namen)
        virtuellerLauf(a(), name, 10, 5, korrekteSequenzenJeDurchgang({2, 3}));
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();

    // In the tables such a name is expected with an apostrophe in front, which makes a spreadsheet
    // take the cell as text: -Anna is looked up as '-Anna.
    const QStringList sitzungen = ausgabe(QStringLiteral("Sitzungen.csv"));
    for (const QString& name : namen)
        EXPECT_EQ(zeilenVon(sitzungen, u'\'' + name + u';').size(), 1) << name.toStdString();
    int zellen = 0;
    // Goes through every CSV table in the target rather than a fixed list, so a table added later
    // comes under the same rule.
    for (const QString& datei : QDir(ziel()).entryList({QStringLiteral("*.csv")}, QDir::Files)) {
        for (const QString& zeile : ausgabe(datei)) {
            for (const QString& zelle : zeile.split(u';')) {
                ++zellen;
                // An empty cell has no first character, and front() below requires one.
                if (zelle.isEmpty())
                    continue;
                // A minus sign may begin a number, which a spreadsheet reads as one.
                bool zahl = false;
                QString(zelle).replace(u',', u'.').toDouble(&zahl);
                EXPECT_TRUE(zahl || !QStringView(u"=+-@\t\r").contains(zelle.front()))
                    << datei.toStdString() << ": " << zelle.toStdString();
            }
        }
    }
    // Guards against a hollow pass: with no tables or only empty ones the loops would find nothing
    // to object to.
    EXPECT_GT(zellen, 100);
}

// Each trial yields five rows, one per step through 41324 and a fifth for the step from the last
// key of a correct sequence to the first of the next.
TEST_F(Studie, TransitionRowsWithinAndBetweenCorrectSequences)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const QStringList t = ausgabe(QStringLiteral("Uebergaenge.csv"));
    EXPECT_EQ(t.value(0), QStringLiteral("Name;Sequenz;Beginn;Durchgang;Stelle;Übergang;"
                                         "zwischen Sequenzen;Anzahl;Intervall Mittelwert [ms];"
                                         "Intervall Median [ms];Proband;Sitzung;Gruppe"));
    // The columns in front of and behind the figures are equal in all of Anna's rows, so the list
    // below shows only what differs.
    const QString v = QStringLiteral("Anna Beispiel;41324;2026-12-21 20:15:01;");
    const QString w = QStringLiteral(";Anna Beispiel;1;");
    // In trial 1 the step 4-1 takes 200 ms in the first sequence and 150 in the second: mean 175.
    // The step 3-2 takes 300 and 200: mean 250. Between the two sequences lie 1300 - 1000 = 300
    // ms. Trial 3 has a single correct sequence, so its fifth row has the count 0 and empty cells
    // rather than a 0 that would read as an interval.
    EXPECT_EQ(zeilenVon(t, v), (QStringList{v + QStringLiteral("1;1;4-1;0;2;175,0;175,0") + w,
                                            v + QStringLiteral("1;2;1-3;0;2;175,0;175,0") + w,
                                            v + QStringLiteral("1;3;3-2;0;2;250,0;250,0") + w,
                                            v + QStringLiteral("1;4;2-4;0;2;250,0;250,0") + w,
                                            v + QStringLiteral("1;5;4-4;1;1;300,0;300,0") + w,
                                            v + QStringLiteral("2;1;4-1;0;3;100,0;100,0") + w,
                                            v + QStringLiteral("2;2;1-3;0;3;100,0;100,0") + w,
                                            v + QStringLiteral("2;3;3-2;0;3;100,0;100,0") + w,
                                            v + QStringLiteral("2;4;2-4;0;3;100,0;100,0") + w,
                                            v + QStringLiteral("2;5;4-4;1;2;600,0;600,0") + w,
                                            v + QStringLiteral("3;1;4-1;0;1;100,0;100,0") + w,
                                            v + QStringLiteral("3;2;1-3;0;1;100,0;100,0") + w,
                                            v + QStringLiteral("3;3;3-2;0;1;100,0;100,0") + w,
                                            v + QStringLiteral("3;4;2-4;0;1;100,0;100,0") + w,
                                            v + QStringLiteral("3;5;4-4;1;0;;") + w}));
}

// Compares both tables about sessions. The gain sets the first N trials of the retest against the
// training: 5.5 - 4.0 = 1.5, which is 37.5 % of 4.0, and 5.5 - 4.5 = 1.0, which is 22.2222 % of
// 4.5. A participant with one session gets empty cells for the second session and the gains, so
// every row keeps the same number of columns.
TEST_F(Studie, OfflineGainOfAPairAgainstLastAndBestTraining)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const QStringList t = ausgabe(QStringLiteral("Probanden.csv"));
    const QString sitzung = QStringLiteral(
        "Sitzung %1;Sitzung %1 Name;Sitzung %1 Beginn;Sitzung %1 Durchgänge;Sitzung %1 "
        "korrekte Sequenzen Mittelwert;Sitzung %1 erste N;Sitzung %1 letzte N;Sitzung %1 beste N");
    EXPECT_EQ(t.value(0),
              QStringLiteral("Proband;Gruppe;Sitzungen;N;") + sitzung.arg(1) + ';' +
                  sitzung.arg(2) +
                  QStringLiteral(";Offline-Gewinn 1-2 letzte N;Offline-Gewinn 1-2 letzte N [%];"
                                 "Offline-Gewinn 1-2 beste N;Offline-Gewinn 1-2 beste N [%]"));
    // Training 2, 4, 5, 3; retest 6, 5, 7; N = 2: last 4.0, best 4.5, first retest 5.5. Anna's
    // 2, 3, 1: first two 2.5, last two 2.0, best two 2.5. One row per participant, so each gain
    // stands once in the table.
    EXPECT_EQ(t, (QStringList{t.value(0),
                              QStringLiteral("P01;;2;2;Training;P01 Abend;2026-12-21 20:15:01;4;"
                                             "3,500000;3,000000;4,000000;4,500000;Retest;P01 "
                                             "Morgen;2026-12-21 20:15:01;3;6,000000;5,500000;"
                                             "6,000000;6,500000;1,500000;37,5000;1,000000;22,2222"),
                              QStringLiteral("Anna Beispiel;;1;2;1;Anna Beispiel;2026-12-21 "
                                             "20:15:01;3;2,000000;2,500000;2,000000;2,500000;;;;;;;"
                                             ";;;;;")}));
    // Per session: the slope and the growth within it.
    const QStringList s = ausgabe(QStringLiteral("Sitzungen.csv"));
    // The slope is the least-squares line over the trial number. For 2, 4, 5, 3 the products of
    // the deviations sum to 2.0 and the squares of the trial deviations to 5, hence 0.4. The
    // growth is last N minus first N, 4.0 - 3.0 = 1.0; for Anna both are negative.
    EXPECT_EQ(s.value(0), QStringLiteral("Proband;Sitzung;Gruppe;Sitzung Nummer;Name;Sequenz;"
                                         "Beginn;Durchgänge;korrekte Sequenzen Mittelwert;erste "
                                         "N;letzte N;beste N;Steigung [korrekte Sequenzen je "
                                         "Durchgang];Zuwachs letzte N - erste N;N"));
    EXPECT_EQ(s.mid(1),
              (QStringList{QStringLiteral("P01;Training;;1;P01 Abend;41324;2026-12-21 20:15:01;4;"
                                          "3,500000;3,000000;4,000000;4,500000;0,4000;1,000000;2"),
                           QStringLiteral("P01;Retest;;2;P01 Morgen;41324;2026-12-21 20:15:01;3;"
                                          "6,000000;5,500000;6,000000;6,500000;0,5000;0,500000;2"),
                           QStringLiteral("Anna Beispiel;1;;1;Anna Beispiel;41324;2026-12-21 "
                                          "20:15:01;3;2,000000;2,500000;2,000000;2,500000;-0,5000;"
                                          "-0,500000;2")}));
}

// Calls the pair calculation directly with trial counts, without files, to reach cases that the
// fixture's sessions do not give.
TEST(Offline, GainWithTheDefaultNAndTooFewTrials)
{
    const auto p = auswertung::PaarBerechnen({10, 12, 14, 13, 15, 16}, {18, 17, 19, 11}, 3);
    // The last three trials 13, 15 and 16 sum to 44.
    EXPECT_DOUBLE_EQ(*p.trainingLetzte, 44.0 / 3);
    // The best N are the highest trials wherever they stand: 14, 15 and 16 give 15.0. The best
    // three neighbouring trials, 13, 15 and 16, would give only 14.67.
    EXPECT_DOUBLE_EQ(*p.trainingBeste, 15.0);
    // Takes 18, 17 and 19; the fourth retest trial of 11 lies beyond N and must not pull the mean
    // down.
    EXPECT_DOUBLE_EQ(*p.retestErste, 18.0);
    EXPECT_DOUBLE_EQ(*p.gewinnLetzte, 18.0 - 44.0 / 3);
    EXPECT_DOUBLE_EQ(*p.gewinnLetzteProzent, (18.0 - 44.0 / 3) / (44.0 / 3) * 100);
    // (18 - 15) / 15 = 20 %.
    EXPECT_DOUBLE_EQ(*p.gewinnBesteProzent, 20.0);
    // Two training trials cannot fill N = 3, so the gain stays empty instead of being averaged
    // over fewer trials.
    const auto kurz = auswertung::PaarBerechnen({10, 12}, {18, 17, 19}, 3);
    EXPECT_FALSE(kurz.gewinnLetzte.has_value());
    // A training mean of 0 still allows the difference (1 + 2 + 3) / 3 - 0 = 2.0, but a percentage
    // would divide by zero and stays empty.
    const auto null = auswertung::PaarBerechnen({0, 0, 0}, {1, 2, 3}, 3);
    EXPECT_DOUBLE_EQ(*null.gewinnLetzte, 2.0);
    EXPECT_FALSE(null.gewinnLetzteProzent.has_value());
}

// A pair too short for N does not stop the analysis. The status stays 0, and the reason for the
// empty gain arrives as a note in `fehler`, which therefore holds notes as well as errors.
TEST_F(Studie, APairShorterThanNIsSaid)
{
    Optionen o = optionen();
    o.n = 4; // the retest has 3 trials
    const Ablauf ab = AuswertungAusfuehren(o);
    EXPECT_EQ(ab.rueckgabe, 0);
    EXPECT_TRUE(ab.fehler.contains(
        QStringLiteral("Hinweis: „P01 Morgen“ hat 3 Durchgänge, weniger als N = 4; das Paar "
                       "„P01 Abend=P01 Morgen“ bekommt keinen Offline-Gewinn.")))
        << ab.fehler.join(QLatin1Char('\n')).toStdString();
    // After the mean of 6.0 seven cells stay empty: first, last and best N of the retest and the
    // four gains. The mean itself needs no N and is kept.
    EXPECT_TRUE(
        zeilenVon(ausgabe(QStringLiteral("Probanden.csv")), QStringLiteral("P01;"))
            .value(0)
            .endsWith(QStringLiteral(";Retest;P01 Morgen;2026-12-21 20:15:01;3;6,000000;;;;;;;")));
}

// The counterpart of the tests with damaged files: re-scoring the stored keystrokes must give
// exactly the scores in the results file. One line for each of the three sessions and the header
// make four.
TEST_F(Studie, EveryCheckLineAgreesForFilesAsTheProgramWroteThem)
{
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 0);
    const QStringList t = ausgabe(QStringLiteral("Pruefung.csv"));
    ASSERT_EQ(t.size(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(t[i].endsWith(QStringLiteral(";stimmt überein;"))) << t[i].toStdString();
    EXPECT_TRUE(ab.meldungen.contains(QStringLiteral("Prüfung Anna Beispiel: stimmt überein")));
}

// Alters one row of the results file while the keystrokes stay as they were. Both remain readable,
// so the tables are written, yet the status is 2 and the message names the trial and both sets of
// scores.
TEST_F(Studie, CheckLineFindsAResultsRowChangedByHand)
{
    const QString pfad = QDir(a()).filePath(QStringLiteral("Anna Beispiel.csv"));
    QByteArray inhalt = lesen(pfad);
    // replace() does nothing when it finds no match. Without this assertion a changed file format
    // would leave the file intact, and the failure would show up far from its cause.
    ASSERT_TRUE(inhalt.contains("\r\n 2; 3; 3; 0\r\n"));
    inhalt.replace("\r\n 2; 3; 3; 0\r\n", "\r\n 2; 3; 2; 5\r\n");
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
    // Closing brings the buffered bytes to disk; the analysis opens the same path on its own right
    // afterwards.
    f.close();

    const Ablauf ab = AuswertungAusfuehren(optionen());
    EXPECT_EQ(ab.rueckgabe, 2);
    const QString erwartet = QStringLiteral(
        "Prüfung Anna Beispiel: weicht ab (Durchgang 2: Ergebnisdatei 3/2/5, Tastenzeiten neu "
        "bewertet 3/3/0)");
    EXPECT_TRUE(ab.fehler.contains(erwartet)) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const QStringList t = ausgabe(QStringLiteral("Pruefung.csv"));
    // Skips the first three columns and compares the verdict and its detail together.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Anna Beispiel;")).value(0).section(QLatin1Char(';'), 3),
              QStringLiteral("weicht ab;Durchgang 2: Ergebnisdatei 3/2/5, Tastenzeiten neu "
                             "bewertet 3/3/0"));
    // The tables keep the results file's figures: what the laboratory reported.
    EXPECT_EQ(zeilenVon(ausgabe(QStringLiteral("Durchgaenge.csv")),
                        QStringLiteral("Anna Beispiel;41324;2026-12-21 20:15:01;2;"))
                  .value(0)
                  .section(QLatin1Char(';'), 4, 6),
              QStringLiteral("3;2;5"));
}

// Removes a different half of two sessions: the keystrokes of the morning session and the results
// file of the evening session. Each loss is reported under the session's name and the status is 2,
// while both sessions stay in the tables.
TEST_F(Studie, AMissingPartnerFileIsReportedNotHidden)
{
    ASSERT_TRUE(QFile::remove(QDir(b()).filePath(QStringLiteral("Tastenzeiten/P01 Morgen.csv"))));
    ASSERT_TRUE(QFile::remove(QDir(a()).filePath(QStringLiteral("P01 Abend.csv"))));
    const Ablauf ab = AuswertungAusfuehren(optionen());
    EXPECT_EQ(ab.rueckgabe, 2);
    EXPECT_TRUE(ab.fehler.contains(QStringLiteral("Prüfung P01 Morgen: Tastenzeiten-Datei fehlt")));
    EXPECT_TRUE(ab.fehler.contains(QStringLiteral("Prüfung P01 Abend: Ergebnisdatei fehlt")));
    const QStringList t = ausgabe(QStringLiteral("Durchgaenge.csv"));
    // Without keystrokes the scores still come from the results file, the key figures are
    // empty; without the results file they come from re-scoring the keystrokes.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("P01 Morgen;")).value(0),
              QStringLiteral("P01 Morgen;41324;;1;6;6;0;;;;;;;P01;Retest;"));
    // The cell for keys per second is empty although 20 keys were counted: it needs the length of
    // the test interval, which stands in the results file. The row above lacks the start time for
    // the mirrored reason, since that comes from the keystroke file.
    EXPECT_EQ(
        zeilenVon(t, QStringLiteral("P01 Abend;")).value(1),
        QStringLiteral("P01 Abend;41324;2026-12-21 20:15:01;2;4;4;0;20;;600,0;600,0;75,0;75,0;P01;"
                       "Training;"));
}

// One case in which the analysis must refuse to start writing.
struct Ablehnung {
    // Also becomes the test's name in the report, where only letters, digits and underscores are
    // allowed. The test body compares it to pick out two cases that depend on the platform.
    const char* name;
    // Gets the first machine's folder and the options just before the run, and may change either.
    std::function<void(const QString& a, Optionen& o)> vorbereiten;
    // A part of the one expected message, in UTF-8. The full text also holds paths that differ
    // from run to run.
    const char* meldung;
};

// Takes the sessions from Studie and the case from the parameter interface, so each case starts
// from intact files.
class Ablehnungen : public Studie, public ::testing::WithParamInterface<Ablehnung> {};

TEST_P(Ablehnungen, NothingIsWritten)
{
    Optionen o = optionen();
    // Set for every case: conflicts between BIDS labels only matter with an export, and the test
    // can then check that neither output was begun.
    o.bids = tmp.filePath(QStringLiteral("bids"));
    GetParam().vorbereiten(a(), o);
    // Has to come after the preparation, which makes the link. Where the link is no folder, the
    // target would be an ordinary new path and nothing would be refused.
    if (std::string_view(GetParam().name) == "ZielIstVerknuepfungAufGelesenenOrdner" &&
        !QFileInfo(o.ziel).isDir())
        GTEST_SKIP() << "a link here is a shortcut file, not a folder";
    if (std::string_view(GetParam().name) == "UnlesbareDatei") {
        // A dangling link is the unreadable file; Windows makes a shortcut, a readable file.
        QFile datei(QDir(a()).filePath(QStringLiteral("Bert.csv")));
        if (datei.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "no dangling link on this system";
    }
    const Ablauf ab = AuswertungAusfuehren(o);
    EXPECT_EQ(ab.rueckgabe, 1);
    // Exactly one message: a refusal gives its reason once and no follow-up errors. The assertion
    // also covers the access to element 0 below.
    ASSERT_EQ(ab.fehler.size(), 1);
    EXPECT_TRUE(ab.fehler[0].contains(QString::fromUtf8(GetParam().meldung)))
        << ab.fehler[0].toStdString();
    EXPECT_FALSE(QFile::exists(QDir(ziel()).filePath(QStringLiteral("Durchgaenge.csv"))));
    EXPECT_FALSE(QFile::exists(QDir(o.bids).filePath(QStringLiteral("participants.tsv"))));
}

// Writes a whole file, replacing what was there. The folder has to exist already. A failed
// assertion leaves only this function, so a caller that depends on the file must check for it. The
// file is closed when `f` goes out of scope.
void schreiben(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Ablehnungen,
    ::testing::Values(
        Ablehnung{"UnlesbareDatei",
                  [](const QString& a, Optionen&) {
                      // The link points into a folder that does not exist: the listing shows
                      // Bert.csv, but it cannot be opened.
                      QFile::link(QDir(a).filePath(QStringLiteral("fehlt/weg.csv")),
                                  QDir(a).filePath(QStringLiteral("Bert.csv")));
                  },
                  "Bert.csv“ kann nicht gelesen werden"},
        Ablehnung{"FremdeErgebnisdatei",
                  [](const QString& a, Optionen&) {
                      // A CSV file of other content in the folder of results. It is refused by its
                      // first line and not skipped, so a renamed or damaged session cannot drop
                      // out unnoticed.
                      schreiben(QDir(a).filePath(QStringLiteral("Notizen.csv")),
                                "Name;Bemerkung\r\nAnna;müde\r\n");
                  },
                  "Notizen.csv“ ist keine Datei von Korvelin: die erste Zeile"},
        Ablehnung{"FremdeTastenzeiten",
                  [](const QString& a, Optionen&) {
                      // The same among the keystroke files. The header begins with the right two
                      // columns and then differs, so a look at the start of the line alone would
                      // not do.
                      schreiben(QDir(a).filePath(QStringLiteral("Tastenzeiten/Notizen.csv")),
                                "Proband;Sequenz;Bemerkung\r\nAnna;41324;x\r\n");
                  },
                  "Notizen.csv“ ist keine Datei von Korvelin: die Kopfzeile nennt nicht"},
        Ablehnung{"VerkuerzteTastenzeiten",
                  [](const QString& a, Optionen&) {
                      const QString p =
                          QDir(a).filePath(QStringLiteral("Tastenzeiten/Anna Beispiel.csv"));
                      // ReadWrite keeps the contents so that the end can be cut off; WriteOnly
                      // would empty the file on opening.
                      QFile f(p);
                      ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                      // Nine bytes from the end take closing fields off the last row, as a broken
                      // copy would. The row then has fewer than the 13 fields that are expected.
                      f.resize(f.size() - 9);
                  },
                  "statt 13 Felder"},
        Ablehnung{
            "PartnerFehlt",
            [](const QString&, Optionen& o) {
                // The pair's first name exists and the second does not; the message has to name
                // the one that is absent.
                o.paare.push_back({QStringLiteral("Anna Beispiel"), QStringLiteral("Anna Morgen")});
            },
            "fehlt die Sitzung „Anna Morgen“"},
        Ablehnung{"ZweiNamenEineBidsKennung",
                  [](const QString& a, Optionen&) {
                      // A BIDS label keeps only letters and digits, so P-01 becomes P01, the code
                      // the pair already has. Two people would otherwise share one subject folder.
                      virtuellerLauf(a, QStringLiteral("P-01"), 3, 2, {sequenzen(1)});
                  },
                  "„P01“ und „P-01“ ergeben beide die Kennung sub-P01"},
        Ablehnung{"ZielNichtLeer",
                  [](const QString& a, Optionen& o) {
                      // The fixture does not make the target, so it is made here before a file can
                      // be put in it. The refusal comes from the folder's contents, not from its
                      // mere existence.
                      QDir().mkpath(o.ziel);
                      schreiben(QDir(o.ziel).filePath(QStringLiteral("alt.txt")), "alt");
                      Q_UNUSED(a);
                  },
                  "ist nicht leer. Nichts wurde geschrieben; mit --ueberschreiben"},
        Ablehnung{"Programmordner",
                  [](const QString& a, Optionen& o) { o.ordner = {QFileInfo(a).path()}; },
                  "liegt weder eine Ergebnisdatei noch eine Tastenzeiten-Datei. Gemeint ist wohl"},
        Ablehnung{"ZielIstGelesenerOrdner", [](const QString& a, Optionen& o) { o.ziel = a; },
                  "ist ein Ordner, der gelesen wird"},
        // A link is the folder it points to.
        Ablehnung{"ZielIstVerknuepfungAufGelesenenOrdner",
                  [](const QString& a, Optionen& o) {
                      // The link lies beside the folder it points to, under another name.
                      // Comparing the two paths as text would not notice that the output goes into
                      // the input.
                      o.ziel = QFileInfo(a).path() + QStringLiteral("/Verknuepfung");
                      ASSERT_TRUE(QFile::link(a, o.ziel));
                  },
                  "ist ein Ordner, der gelesen wird"},
        Ablehnung{"ZielUeberDenUmweg",
                  [](const QString& a, Optionen& o) {
                      // Resolves to the folder of keystroke files below the first machine's
                      // folder, written with detours. Subfolders that are read count as input just
                      // like the folder given in the options.
                      o.ziel = a + QStringLiteral("/../Auswertungen/./Tastenzeiten");
                  },
                  "ist ein Ordner, der gelesen wird"},
        // Replaced as a whole, it would take the files read with it.
        Ablehnung{"ZielEnthaeltGelesenenOrdner",
                  [](const QString& a, Optionen& o) {
                      // Overwriting is switched on here to show that it does not lift this
                      // refusal.
                      o.ziel = QFileInfo(a).path();
                      o.ueberschreiben = true;
                  },
                  "Auswertungen“, der gelesen wird"},
        Ablehnung{"BidsImZielordner",
                  [](const QString&, Optionen& o) {
                      // Both outputs are put in place as whole folders, so one must not lie inside
                      // the other.
                      o.bids = QDir(o.ziel).filePath(QStringLiteral("bids"));
                  },
                  "Der BIDS-Ordner muss ein anderer als der Zielordner sein"}),
    [](const auto& info) { return std::string(info.param.name); });

// Files that a later run of the same name has displaced stay on disk but take no part in the
// analysis, neither as sessions nor as a source of errors.
TEST_F(Studie, ReplacedFilesAreNeverRead)
{
    // A second run of the same name moves the first one's files into Ersetzt.
    virtuellerLauf(a(), QStringLiteral("Anna Beispiel"), 10, 5, annasDurchgaenge());
    // Makes sure the second run really displaced something; otherwise the test would say nothing.
    ASSERT_FALSE(QDir(QDir(a()).filePath(QStringLiteral("Ersetzt"))).isEmpty());
    // If this folder were read, the file would be refused as foreign and the status would be 1.
    schreiben(QDir(a()).filePath(QStringLiteral("Ersetzt/kaputt.csv")), "kein Inhalt");
    EXPECT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    EXPECT_EQ(zeilenVon(ausgabe(QStringLiteral("Pruefung.csv")), QStringLiteral("Anna")).size(), 1);
}

// What a folder holds, hidden entries included, sorted.
QStringList inhalt(const QString& ordner)
{
    // Hidden entries are listed so that a temporary folder left under a dotted name would be
    // noticed too.
    QStringList namen =
        QDir(ordner).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Sorts by character code, capitals before small letters, whatever order the folder listing
    // has. Expected lists therefore put "Zusammenfassung" before "bids".
    namen.sort();
    return namen;
}

// A folder of `laenge` characters below `wurzel`, made of long names.
QString tieferOrdner(const QString& wurzel, qsizetype laenge)
{
    EXPECT_TRUE(QDir().mkpath(wurzel));
    // The length is counted on the resolved path, without links, since the limit applies to the
    // text of the path that is used. The result is empty if the folder could not be made.
    QString pfad = QFileInfo(wurzel).canonicalFilePath();
    if (pfad.isEmpty())
        return {};
    // Each round adds 201 characters, a slash and a name of 200, well below the usual limit of 255
    // bytes for one name. From a root of 30 characters and a goal of 4060, twenty rounds lead to
    // 4050.
    while (pfad.size() + 201 < laenge)
        pfad += QLatin1Char('/') + QString(200, QLatin1Char('t'));
    // Fills up to the exact length: in that example a slash and nine letters bring 4050 to 4060.
    pfad += QLatin1Char('/') + QString(laenge - pfad.size() - 1, QLatin1Char('z'));
    // Creates only the parent. The last folder is left for the analysis to make, as with any new
    // target.
    EXPECT_TRUE(QDir().mkpath(QFileInfo(pfad).path()));
    return pfad;
}

// A run that fails half-way, here on a path grown too long for the system: exit status 1,
// nothing of it written, no folder left, the reason in German.
struct Abbruch {
    const char* name;
    // Gets the long path and decides which of the two outputs goes there.
    std::function<void(const QString& tief, Optionen& o)> vorbereiten;
    // Chosen so that the limit falls between two stages. With 4060 characters "/Durchgaenge.csv"
    // ends at 4076, within Linux's 4096 including the closing null, while
    // "/Lernkurven/Probanden/Anna Beispiel.png" would end at 4099. Longer or shorter output names
    // shift these figures, and the lengths have to follow.
    qsizetype laenge;
};

class Abbrueche : public Studie, public ::testing::WithParamInterface<Abbruch> {};

// The failure comes after part of the work is done, so this test covers the clearing up, whereas
// the refusals happen before anything is made.
TEST_P(Abbrueche, LeaveNothingBehind)
{
#ifndef Q_OS_LINUX
    GTEST_SKIP() << "the path limit of 4096 bytes is Linux's";
#endif
    Optionen o = optionen();
    const QString tief = tieferOrdner(tmp.filePath(QStringLiteral("tief")), GetParam().laenge);
    // The two lengths are only meaningful if they are met exactly. A temporary folder that could
    // not be resolved ends the test here.
    ASSERT_EQ(tief.size(), GetParam().laenge);
    GetParam().vorbereiten(tief, o);
    // Taken before the run, so that the comparison at the end also catches leftovers beside the
    // target and not only inside it.
    const QStringList vorher = inhalt(QFileInfo(tief).path());
    const Ablauf ab = AuswertungAusfuehren(o);
    EXPECT_EQ(ab.rueckgabe, 1);
    ASSERT_EQ(ab.fehler.size(), 1);
    EXPECT_TRUE(ab.fehler[0].contains(QStringLiteral("der Name oder der Pfad ist zu lang")))
        << ab.fehler[0].toStdString();
    EXPECT_TRUE(ab.fehler[0].endsWith(QStringLiteral("Nichts wurde geschrieben.")));
    // A run that is undone must not have announced any success either.
    EXPECT_TRUE(ab.meldungen.isEmpty()) << ab.meldungen.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(o.ziel));
    EXPECT_TRUE(o.bids.isEmpty() || !QFileInfo::exists(o.bids));
    EXPECT_EQ(inhalt(QFileInfo(tief).path()), vorher);
    // In the BIDS case the tables and plots go to the ordinary target, where they would have
    // fitted. That folder must be absent as well: the outputs appear together or not at all.
    EXPECT_EQ(inhalt(tmp.path()), (QStringList{"Rechner A", "Rechner B", "tief"}));
}

// The case names say at which stage the run breaks off. Each case moves just one output to the
// long path.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Abbrueche,
    ::testing::Values(
        // The tables would fit, the plots not.
        Abbruch{"BeiDenLernkurven", [](const QString& tief, Optionen& o) { o.ziel = tief; }, 4060},
        // Tables and plots would fit, the BIDS folders not.
        Abbruch{"BeimBidsExport", [](const QString& tief, Optionen& o) { o.bids = tief; }, 4050}),
    [](const auto& info) { return std::string(info.param.name); });

// A refusal after the target was looked at makes no folder, neither the target nor those above.
TEST_F(Studie, ARefusalMakesNoFolder)
{
    Optionen o = optionen();
    // Two levels above the target do not exist either, so folders made too early would be visible.
    o.ziel = tmp.filePath(QStringLiteral("neu/tiefer/Zusammenfassung"));
    o.bids = tmp.filePath(QStringLiteral("bids"));
    // The cause of the refusal lies in the other output. The target itself is acceptable, which is
    // what makes it a candidate for being created too soon.
    QDir().mkpath(o.bids);
    schreiben(QDir(o.bids).filePath(QStringLiteral("alt.txt")), "alt");
    const Ablauf ab = AuswertungAusfuehren(o);
    EXPECT_EQ(ab.rueckgabe, 1);
    EXPECT_TRUE(ab.fehler.value(0).contains(QStringLiteral("ist nicht leer")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("neu"))));
    // The folder that caused the refusal keeps its contents unchanged.
    EXPECT_EQ(inhalt(o.bids), QStringList{QStringLiteral("alt.txt")});
}

// --ueberschreiben puts the new result in the place of the old one: nothing of the old stays.
TEST_F(Studie, OverwritingReplacesTheTargetAsAWhole)
{
    // Two runs into the same folders with a session less in the second. Besides the tables, the
    // plot and the subject folder of the removed participant must vanish, because leftovers would
    // look like part of the new result.
    Optionen o = optionen();
    o.bids = tmp.filePath(QStringLiteral("bids"));
    ASSERT_EQ(AuswertungAusfuehren(o).rueckgabe, 0);
    // A file the analysis did not write goes with the rest, since the folder is exchanged and not
    // updated file by file.
    schreiben(QDir(o.ziel).filePath(QStringLiteral("Notiz.txt")), "vom Nutzer");
    // Shows that these paths exist after the first run; a misspelt one would make the later checks
    // for their absence pass by themselves.
    ASSERT_TRUE(QFileInfo::exists(
        QDir(o.ziel).filePath(QStringLiteral("Lernkurven/Probanden/Anna Beispiel.png"))));
    ASSERT_TRUE(QFileInfo::exists(QDir(o.bids).filePath(QStringLiteral("sub-AnnaBeispiel"))));
    const QString annas = QDir(a()).filePath(QStringLiteral("Anna Beispiel.csv"));
    // Both files of the session have to go. With only one removed she would still be in the tables
    // and the status would be 2.
    ASSERT_TRUE(QFile::remove(annas));
    ASSERT_TRUE(
        QFile::remove(QDir(a()).filePath(QStringLiteral("Tastenzeiten/Anna Beispiel.csv"))));
    o.ueberschreiben = true;
    const Ablauf ab = AuswertungAusfuehren(o);
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(o.ziel).filePath(QStringLiteral("Notiz.txt"))));
    EXPECT_FALSE(QFileInfo::exists(
        QDir(o.ziel).filePath(QStringLiteral("Lernkurven/Probanden/Anna Beispiel.png"))));
    EXPECT_FALSE(QFileInfo::exists(QDir(o.bids).filePath(QStringLiteral("sub-AnnaBeispiel"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(o.ziel).filePath(QStringLiteral("Durchgaenge.csv"))));
    // Neither the old folders under another name nor temporary ones remain beside the new result.
    EXPECT_EQ(inhalt(tmp.path()),
              (QStringList{"Rechner A", "Rechner B", "Zusammenfassung", "bids"}));
}

// Names whose plots would meet on one file, or on a name too long for the file system.
struct Bildnamen {
    const char* name;
    // Each name becomes a stored session with a single trial.
    std::vector<QString> sitzungen;
    std::vector<auswertung::Paar> paare;
    // Expected names without the extension. The test appends ".png" and sorts them, so their order
    // here does not matter.
    QStringList dateien; // in Lernkurven/Probanden
    // When set, a study sheet is written that gives the first session this participant code, and
    // the plot is named after the code instead of the session.
    QString code = {};   // of the only session, in a study sheet
};

class Bilddateien : public ::testing::TestWithParam<Bildnamen> {};

// Compares the complete list of image files, so it notices both a plot overwritten by another and
// one under an unexpected name.
TEST_P(Bilddateien, AreUniqueAndWithinTheLimits)
{
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
#ifdef Q_OS_WIN
    // Here the session files themselves would already collide or be refused by the file system,
    // before any plot is drawn.
    if (std::string_view(GetParam().name) != "LangerName")
        GTEST_SKIP() << "no two files of such names on Windows";
#endif
    for (const QString& name : GetParam().sitzungen)
        virtuellerLauf(ordner, name, 3, 2, {sequenzen(1)});
    Optionen o;
    o.ordner = {ordner};
    o.ziel = tmp.filePath(QStringLiteral("Zusammenfassung"));
    o.paare = GetParam().paare;
    // The sessions have one trial each, so a larger N could not be filled.
    o.n = 1;
    if (!GetParam().code.isEmpty()) {
        o.studienbogen = tmp.filePath(QStringLiteral("Studie.csv"));
        // The smallest sheet these cases need: a header and one row that links the session's name
        // to the code and to session 1.
        schreiben(o.studienbogen, "Name;Proband;Sitzung\r\n" + GetParam().sitzungen.at(0).toUtf8() +
                                      ';' + GetParam().code.toUtf8() + ";1\r\n");
    }
    const Ablauf ab = AuswertungAusfuehren(o);
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    QStringList erwartet;
    for (const QString& d : GetParam().dateien)
        erwartet.append(d + QStringLiteral(".png"));
    erwartet.sort();
    // The folder is listed by name with capitals first, which matches the order that sort() gives
    // the expected list.
    EXPECT_EQ(QDir(QDir(o.ziel).filePath(QStringLiteral("Lernkurven/Probanden")))
                  .entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name),
              erwartet);
}

// A name already taken gets a number: A?B and A*B both turn into A_B, so the second becomes "A_B
// (2)". The same happens to "anna" after "Anna". The code of 250 letters is cut to 100, which
// leaves room for such a number, the extension and a temporary suffix.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Bilddateien,
    ::testing::Values(
        // Two participants whose names differ only in case meet on a Windows or macOS disk.
        Bildnamen{"GrossUndKlein",
                  {QStringLiteral("Anna"), QStringLiteral("anna")},
                  {},
                  {QStringLiteral("Anna"), QStringLiteral("anna (2)")}},
        // A participant's code of 250 characters from the study sheet: with ".png" and the
        // temporary file's suffix beyond 255 bytes.
        Bildnamen{"LangerName",
                  {QStringLiteral("Kurz")},
                  {},
                  {QString(100, QLatin1Char('a'))},
                  QString(250, QLatin1Char('a'))},
        Bildnamen{"ZeichenDieWindowsNichtNimmt",
                  {QStringLiteral("A?B"), QStringLiteral("A*B")},
                  {},
                  {QStringLiteral("A_B"), QStringLiteral("A_B (2)")}}),
    [](const auto& info) { return std::string(info.param.name); });

// The same options three times: the first run writes, the second is refused because the target now
// has contents, and the third succeeds only through the switch.
TEST_F(Studie, OverwritingOnlyWhenAsked)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    EXPECT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 1);
    Optionen o = optionen();
    o.ueberschreiben = true;
    EXPECT_EQ(AuswertungAusfuehren(o).rueckgabe, 0);
}

// A crash of an evening session on machine A after 2 of 4 trials, before its complete repeat:
// its files in Unterbrochen, as the next start of the program saves them.
class StudieMitAbbruch : public Studie {
protected:
    // The base class has to go first, since it makes the folders and the complete session of the
    // same name that the interrupted one must be told apart from.
    void SetUp() override
    {
        Studie::SetUp();
        // Planned are four trials. The first holds seven correct sequences, the second one correct
        // sequence and a wrong key; the last two are dropped again below.
        Laufdaten d = test::lauf(QStringLiteral("P01 Abend"),
                                 {QStringLiteral("41324").repeated(7), QStringLiteral("413249"),
                                  QStringLiteral("4"), QStringLiteral("4")});
        // The count of finished trials and the three lists per trial must be shortened together,
        // so that the record holds two trials throughout while its settings still say four.
        d.abgeschlossen = 2;
        d.tastenprotokoll.resize(2);
        d.tasten.resize(2);
        d.durchgangsBeginn.resize(2);
        ASSERT_TRUE(QDir().mkpath(unterbrochen()));
        // Writes straight into the given folder, past the usual placing of a session under its
        // name.
        const Schreibergebnis r = Ergebnisablage::inOrdnerSchreiben(unterbrochen(), d);
        ASSERT_TRUE(r.ok) << r.meldung.toStdString();
    }
    QString unterbrochen() const { return QDir(a()).filePath(QStringLiteral("Unterbrochen")); }
};

// Follows an interrupted session from reading to the tables: it is recognised by its folder,
// marked in its name and counted by the trials it has, not by those planned.
TEST_F(StudieMitAbbruch, InterruptedSessionsAreMarkedAndKeptApart)
{
    // Both machines are read in one call, so the interrupted and the complete evening session land
    // in the same list and must not merge.
    const auto gelesen = auswertung::OrdnerLesen({a(), b()});
    ASSERT_TRUE(gelesen.ok) << gelesen.meldung.toStdString();
    // These point into `gelesen.daten` and stay usable only as long as that list lives unchanged.
    const auswertung::Sitzung* abbruch = nullptr;
    const auswertung::Sitzung* voll = nullptr;
    for (const auswertung::Sitzung& s : gelesen.daten) {
        if (s.name == QStringLiteral("P01 Abend (unterbrochen)"))
            abbruch = &s;
        if (s.name == QStringLiteral("P01 Abend"))
            voll = &s;
    }
    // Ends the test before a null pointer is used, should either name not turn up.
    ASSERT_TRUE(abbruch && voll);
    EXPECT_TRUE(abbruch->unterbrochen);
    EXPECT_FALSE(voll->unterbrochen);
    ASSERT_TRUE(abbruch->ergebnis && abbruch->tasten);
    // The setting keeps the four planned trials; the session itself reports the two that exist.
    // Averages and rows have to use the second figure.
    EXPECT_EQ(abbruch->ergebnis->wiederholungen, 4);
    EXPECT_EQ(abbruch->wiederholungen(), 2);
    EXPECT_EQ(voll->wiederholungen(), 4);
    // The sum row spans the two rows present and counts as correct despite the higher setting.
    EXPECT_TRUE(abbruch->ergebnis->summenZeileStimmt);
    EXPECT_EQ(abbruch->ergebnis->durchgaenge[0].KorrekteSequenzen, 7);
    EXPECT_EQ(abbruch->ergebnis->durchgaenge[1].Einzelfehler, 1);

    // Read as a complete file, the interrupted one lacks its last two rows.
    EXPECT_FALSE(auswertung::ErgebnisdateiLesen(
                     lesen(QDir(unterbrochen()).filePath(QStringLiteral("P01 Abend.csv"))),
                     QStringLiteral("x"))
                     .ok);
    // The folder given itself is read the same way.
    const auto allein = auswertung::OrdnerLesen({unterbrochen()});
    // Here the interrupted session stands alone, with no complete one beside it; the mark comes
    // from the folder's name and not from a comparison.
    ASSERT_TRUE(allein.ok) << allein.meldung.toStdString();
    ASSERT_EQ(allein.daten.size(), 1u);
    EXPECT_TRUE(allein.daten[0].unterbrochen);
    EXPECT_EQ(allein.daten[0].name, QStringLiteral("P01 Abend (unterbrochen)"));

    // The tables give it its own rows; the pair keeps the complete session.
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const QStringList t = ausgabe(QStringLiteral("Durchgaenge.csv"));
    // Two rows for the interrupted session and four for the complete one. The search text includes
    // the semicolon, so "P01 Abend;" does not match the marked name as well.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("P01 Abend (unterbrochen);")).size(), 2);
    EXPECT_EQ(zeilenVon(t, QStringLiteral("P01 Abend;")).size(), 4);
}

// Naming the marked session explicitly does not help: the whole run is refused with the reason,
// since a gain from a training broken off would not be comparable.
TEST_F(StudieMitAbbruch, NoPairTakesAnInterruptedSession)
{
    Optionen o = optionen();
    o.paare = {{QStringLiteral("P01 Abend (unterbrochen)"), QStringLiteral("P01 Morgen")}};
    const Ablauf ab = AuswertungAusfuehren(o);
    EXPECT_EQ(ab.rueckgabe, 1);
    EXPECT_TRUE(ab.fehler.join(QLatin1Char('\n')).contains(QStringLiteral("unterbrochener Lauf")))
        << ab.fehler.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(ziel()).filePath(QStringLiteral("Durchgaenge.csv"))));
}

// UTF-8 behind a byte-order mark with ";" and a decimal comma by default; "," with a decimal
// point; Windows-1252 on request.
TEST_F(Studie, EncodingDelimiterAndDecimalMark)
{
    // The name holds an umlaut to show the encoding and a comma to show the quoting. Its five keys
    // in 3 s give 1.667 keys per second, a figure that also shows the decimal mark.
    virtuellerLauf(a(), QStringLiteral("Jörg, M."), 3, 2, {sequenzen(1)});
    Optionen o = optionen();
    ASSERT_EQ(AuswertungAusfuehren(o).rueckgabe, 0);
    const QByteArray vorgabe = lesen(QDir(ziel()).filePath(QStringLiteral("Durchgaenge.csv")));
    EXPECT_TRUE(vorgabe.startsWith("\xEF\xBB\xBFName;Sequenz;Beginn;Durchgang;"));
    EXPECT_TRUE(vorgabe.contains("\r\nJ\xC3\xB6rg, M.;41324;2026-12-21 20:15:01;1;1;1;0;5;1,667;"));
    // The next two runs go to the same target and would otherwise be refused.
    o.ueberschreiben = true;
    // The delimiter decides the decimal mark as well: with a comma between the columns numbers
    // take a point, and the name that holds a comma has to be quoted.
    o.trennzeichen = QStringLiteral(",");
    ASSERT_EQ(AuswertungAusfuehren(o).rueckgabe, 0);
    const QByteArray komma = lesen(QDir(ziel()).filePath(QStringLiteral("Durchgaenge.csv")));
    EXPECT_TRUE(komma.startsWith("\xEF\xBB\xBFName,Sequenz,Beginn,Durchgang,"));
    EXPECT_TRUE(
        komma.contains("\r\n\"J\xC3\xB6rg, M.\",41324,2026-12-21 20:15:01,1,1,1,0,5,1.667,"));
    // In Windows-1252 the umlaut is the single byte F6, and the file starts at once with the
    // header, as a byte-order mark belongs to UTF-8.
    o.windows1252 = true;
    o.trennzeichen = QStringLiteral(";");
    ASSERT_EQ(AuswertungAusfuehren(o).rueckgabe, 0);
    const QByteArray alt = lesen(QDir(ziel()).filePath(QStringLiteral("Durchgaenge.csv")));
    EXPECT_TRUE(alt.startsWith("Name;Sequenz;"));
    EXPECT_TRUE(alt.contains("\r\nJ\xF6rg, M.;41324;2026-12-21 20:15:01;1;1;1;0;5;1,667;"));
}

// The x extent of the pixels of one colour.
struct Ausdehnung {
    // With no matching pixel the count is 0, `links` stays at the largest int and `rechts` at -1,
    // so min and max work from the first hit on. A comparison of such empty extents says nothing,
    // so the count has to be checked too.
    int anzahl = 0;
    int links = std::numeric_limits<int>::max();
    int rechts = -1;
};

// Counts exact matches only. Pixels at smoothed edges are blends of two colours and are left out,
// which is why the tests ask for a minimum and not for a fixed number. The rows above `abZeile`
// are skipped.
Ausdehnung farbflaeche(const QImage& bild, QRgb farbe, int abZeile = 0)
{
    Ausdehnung a;
    for (int y = abZeile; y < bild.height(); ++y) {
        for (int x = 0; x < bild.width(); ++x) {
            if (bild.pixel(x, y) == farbe) {
                ++a.anzahl;
                a.links = std::min(a.links, x);
                a.rechts = std::max(a.rechts, x);
            }
        }
    }
    return a;
}

// Looks at the finished images instead of the drawing calls: each plot loads as a picture and
// contains the line colour, and its vector twin exists exactly when the build can make one.
TEST_F(Studie, LearningCurvesArePngAndSvg)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const QDir bilder(QDir(ziel()).filePath(QStringLiteral("Lernkurven")));
    // These must equal the plots' own colours to the last digit, because the pixel search knows no
    // tolerance.
    const QRgb blau = qRgb(0x1f, 0x5f, 0xa8), orange = qRgb(0xd4, 0x5a, 0x00);
    for (const QString& name : {QStringLiteral("Probanden/Anna Beispiel"),
                                QStringLiteral("Probanden/P01"), QStringLiteral("Gruppen"),
                                QStringLiteral("Offline-Gewinn"), QStringLiteral("Uebersicht")}) {
        const QImage bild(bilder.filePath(name + QStringLiteral(".png")));
        ASSERT_FALSE(bild.isNull()) << name.toStdString();
        // Training and group drawn in blue.
        EXPECT_GT(farbflaeche(bild, blau).anzahl, 10) << name.toStdString();
        const QString svgPfad = bilder.filePath(name + QStringLiteral(".svg"));
        if (!auswertung::SvgMoeglich()) {
            // A build without Qt Svg writes no SVG at all, not an empty or broken one.
            EXPECT_FALSE(QFileInfo::exists(svgPfad)) << name.toStdString();
            continue;
        }
        const QByteArray svg = lesen(svgPfad);
        EXPECT_TRUE(svg.contains("<svg")) << name.toStdString();
    }
    // The retest stands after the training on one axis, not over its first trials: every
    // orange pixel of the plot area (below title and legend) lies right of every blue one.
    const QImage paar(bilder.filePath(QStringLiteral("Probanden/P01.png")));
    // The upper fifth holds title and legend, and the legend shows both colours side by side.
    // Counted in, it would upset the comparison of left and right.
    const int flaeche = paar.height() / 5;
    const Ausdehnung training = farbflaeche(paar, blau, flaeche),
                     retest = farbflaeche(paar, orange, flaeche);
    // Needed for the next line: without orange pixels the left edge would be the largest int and
    // lie to the right of everything.
    EXPECT_GT(retest.anzahl, 30);
    EXPECT_GT(retest.links, training.rechts);
    if (auswertung::SvgMoeglich()) {
        const QByteArray svg = lesen(bilder.filePath(QStringLiteral("Probanden/P01.svg")));
        // The labels are searched as plain words, so this also requires that the text is stored as
        // text and not as outlines.
        EXPECT_TRUE(svg.contains("Durchgang, je Sitzung in zeitlicher Folge"));
        EXPECT_TRUE(svg.contains("korrekte Sequenzen"));
    }
}

// The bytes of a file changed in place; the change must find what it changes.
void aendern(const QString& pfad, const std::function<void(QByteArray&)>& aenderung)
{
    // Reads, changes and writes back raw bytes, so the encoding and the line ends survive. A
    // failed assertion here or in the callback leaves only the innermost function; the
    // parameterised tests therefore ask HasFatalFailure() before they go on.
    QByteArray inhalt = lesen(pfad);
    const QByteArray vorher = inhalt;
    aenderung(inhalt);
    ASSERT_NE(inhalt, vorher) << pfad.toStdString();
    schreiben(pfad, inhalt);
}

// Replaces every occurrence, and first insists on at least one. The search texts include the line
// ends so that they match a complete row.
void ersetzen(QByteArray& inhalt, const QByteArray& alt, const QByteArray& neu)
{
    ASSERT_TRUE(inhalt.contains(alt)) << alt.toStdString();
    inhalt.replace(alt, neu);
}

// One field of a keystroke row (the header is row 1), changed by `aenderung`.
void tastenfeld(QByteArray& inhalt, int zeile, tastenzeitenformat::Spalte spalte,
                const std::function<QByteArray(const QByteArray&)>& aenderung)
{
    // Splits at the line feed only, so the carriage return stays attached to the last field of a
    // row and must be supplied again when that field is replaced. The row number counts as an
    // editor does: 3 is the second keystroke. The plain split at semicolons suits names that hold
    // none.
    QList<QByteArray> zeilen = inhalt.split('\n');
    ASSERT_LT(zeile - 1, zeilen.size());
    QList<QByteArray> felder = zeilen[zeile - 1].split(';');
    // Takes the place of the field from the format's own definition, so the tests follow if a
    // column moves.
    const auto i = static_cast<qsizetype>(tastenzeitenformat::nummer(spalte));
    ASSERT_LT(i, felder.size());
    felder[i] = aenderung(felder[i]);
    zeilen[zeile - 1] = felder.join(';');
    inhalt = zeilen.join('\n');
}

// Shifts a time by `ms` and returns it as text for the row.
QByteArray plus(const QByteArray& feld, long long ms)
{
    return QByteArray::number(feld.toLongLong() + ms);
}

QString annasErgebnis(const QString& a)
{
    return QDir(a).filePath(QStringLiteral("Anna Beispiel.csv"));
}
QString annasTasten(const QString& a)
{
    return QDir(a).filePath(QStringLiteral("Tastenzeiten/Anna Beispiel.csv"));
}

// A file changed so that no run can have written it: refused, with the file and what is out of
// range, and nothing written.
struct Beschaedigung {
    // Names the case in the test report, like the names in the other case tables.
    const char* name;
    // Damages files in the first machine's folder; the options stay as they are.
    std::function<void(const QString& a)> anrichten;
    // A part of the expected message: the file's name, the row and, where it is given, the value
    // that is out of range.
    const char* meldung;
};

// Every case damages its own fresh copy of the sessions.
class Beschaedigungen : public Studie, public ::testing::WithParamInterface<Beschaedigung> {};

TEST_P(Beschaedigungen, AreRefusedNotCutToFit)
{
    GetParam().anrichten(a());
    // If the damage could not be done, the analysis would rightly succeed, and its status would
    // only hide the real cause.
    if (HasFatalFailure())
        return;
    const Ablauf ab = AuswertungAusfuehren(optionen());
    EXPECT_EQ(ab.rueckgabe, 1);
    EXPECT_TRUE(ab.fehler.join(QLatin1Char('\n')).contains(QString::fromUtf8(GetParam().meldung)))
        << ab.fehler.join(QLatin1Char('\n')).toStdString();
    // The target folder must not exist at all, not merely be empty.
    EXPECT_FALSE(QFileInfo::exists(ziel()));
}

using tastenzeitenformat::Spalte;

// In a results file the settings fill rows 1 to 5, row 6 is blank and row 7 is the column header,
// so trial 1 stands in row 8 and trial 2 in row 9. In a keystroke file the first key is in row 2.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Beschaedigungen,
    ::testing::Values(
        // 65548, 4294967303 and 4294967323 cut to 16 and 32 bits would be 12, 7 and 27.
        Beschaedigung{"ZahlenJenseitsIhrerBreite",
                      [](const QString& a) {
                          aendern(annasErgebnis(a), [](QByteArray& b) {
                              ersetzen(b, "\r\n 2; 3; 3; 0\r\n",
                                       "\r\n 2; 65548; 4294967303; 4294967323\r\n");
                          });
                      },
                      "Anna Beispiel.csv“ ist keine Datei von Korvelin: Zeile 9"},
        Beschaedigung{"MehrKorrekteAlsSequenzen",
                      [](const QString& a) {
                          // Each number is in range by itself; only together are 4 correct out of
                          // 3 sequences impossible.
                          aendern(annasErgebnis(a), [](QByteArray& b) {
                              ersetzen(b, "\r\n 2; 3; 3; 0\r\n", "\r\n 2; 3; 4; 0\r\n");
                          });
                      },
                      "Anna Beispiel.csv“ ist beschädigt: Zeile 9: 3/4/0"},
        Beschaedigung{"PauseUeber255",
                      [](const QString& a) {
                          // Settings run from 0 to 255. A value of 300 cut to eight bits would be
                          // 44 and pass for a plausible pause.
                          aendern(annasErgebnis(a), [](QByteArray& b) {
                              ersetzen(b, "Pausenintervalls:; 5\r\n", "Pausenintervalls:; 300\r\n");
                          });
                      },
                      "eine Einstellung ist keine Zahl von 0 bis 255"},
        Beschaedigung{"KleinsteZeitSeitStart",
                      [](const QString& a) {
                          // The smallest 64-bit number: it can still be read, but a difference
                          // formed with it may overflow, so it has to be turned away before any
                          // arithmetic.
                          aendern(annasTasten(a), [](QByteArray& b) {
                              tastenfeld(b, 3, Spalte::ZeitSeitStart, [](const QByteArray&) {
                                  return QByteArray("-9223372036854775808");
                              });
                          });
                      },
                      "Anna Beispiel.csv“ ist beschädigt: Zeile 3"},
        Beschaedigung{"ZeitImDurchgangLaengerAlsEinIntervall",
                      [](const QString& a) {
                          // 9,000,000 ms are 9000 s within a trial, far beyond the longest
                          // possible interval of 255 s.
                          aendern(annasTasten(a), [](QByteArray& b) {
                              tastenfeld(b, 4, Spalte::ZeitImDurchgang,
                                         [](const QByteArray&) { return QByteArray("9000000"); });
                          });
                      },
                      "Anna Beispiel.csv“ ist beschädigt: Zeile 4"},
        Beschaedigung{"NegativeHaltedauer",
                      [](const QString& a) {
                          // The hold time is the last field of the row, hence the carriage return
                          // that comes with it.
                          aendern(annasTasten(a), [](QByteArray& b) {
                              tastenfeld(b, 5, Spalte::Haltedauer,
                                         [](const QByteArray&) { return QByteArray("-60\r"); });
                          });
                      },
                      "Anna Beispiel.csv“ ist beschädigt: Zeile 5"}),
    [](const auto& info) { return std::string(info.param.name); });

// Checking goes on after the first damaged file, and the single message names both, so the user
// need not repair and restart once per file.
TEST_F(Studie, TwoDamagedFilesAreBothNamed)
{
    // One more than the highest trial number of 255; cut to eight bits it would be 0.
    aendern(annasTasten(a()), [](QByteArray& b) {
        tastenfeld(b, 2, Spalte::Durchgang, [](const QByteArray&) { return QByteArray("256"); });
    });
    aendern(QDir(a()).filePath(QStringLiteral("P01 Abend.csv")),
            [](QByteArray& b) { ersetzen(b, "\r\n 1; 2; 2; 0\r\n", "\r\n 1; -2; 2; 0\r\n"); });
    // Status 1 with one entry: the findings about the two files are joined in one text, each with
    // its own file name.
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 1);
    ASSERT_EQ(ab.fehler.size(), 1);
    EXPECT_TRUE(ab.fehler[0].contains(
        QDir::toNativeSeparators(QStringLiteral("Tastenzeiten/Anna Beispiel.csv“"))))
        << ab.fehler[0].toStdString();
    EXPECT_TRUE(ab.fehler[0].contains(QStringLiteral("P01 Abend.csv“ ist keine Datei von "
                                                     "Korvelin: Zeile 8")))
        << ab.fehler[0].toStdString();
}

// A file changed so that it still reads, but the two files or a file and itself no longer
// agree: written, exit status 2, the check line says where.
struct Unstimmigkeit {
    const char* name;
    std::function<void(const QString& a)> anrichten;
    // A part of the check line that says what disagrees and where.
    const char* einzelheit;
};

// Built like the damaged files above, but here the changed values stay within what a run could
// contain, so the analysis goes ahead.
class Unstimmigkeiten : public Studie, public ::testing::WithParamInterface<Unstimmigkeit> {};

TEST_P(Unstimmigkeiten, TheCheckLineSaysWhere)
{
    GetParam().anrichten(a());
    if (HasFatalFailure())
        return;
    const Ablauf ab = AuswertungAusfuehren(optionen());
    EXPECT_EQ(ab.rueckgabe, 2);
    // Filters the messages by session. That there is exactly one shows that several findings about
    // a session are gathered in a single line.
    const QStringList zeile = zeilenVon(ab.fehler, QStringLiteral("Prüfung Anna Beispiel: "));
    ASSERT_EQ(zeile.size(), 1) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(zeile[0].contains(QString::fromUtf8(GetParam().einzelheit)))
        << zeile[0].toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Unstimmigkeiten,
    ::testing::Values(
        // The second key of trial 1 (row 3) moved 5 s later: behind the keys after it.
        Unstimmigkeit{
            "TasteVerschoben",
            [](const QString& a) {
                // Both times move together, so they still agree with each other and only the order
                // breaks. The key goes from 200 to 5200 ms; the next one, at 400 in row 4, is now
                // earlier than its predecessor, while all later ones follow in order. Hence the
                // count 1.
                aendern(annasTasten(a), [](QByteArray& b) {
                    for (const Spalte s : {Spalte::ZeitSeitStart, Spalte::ZeitImDurchgang})
                        tastenfeld(b, 3, s, [](const QByteArray& f) { return plus(f, 5000); });
                });
            },
            "Tastenzeiten: Tasten früher als die Taste davor: 1, zuerst Zeile 4 "
            "(Durchgang 1)"},
        Unstimmigkeit{
            "NegativeIntervalle",
            [](const QString& a) {
                // The same change seen through the key figures: 400 - 5200 = -4800 ms is one
                // negative interval, while the first sequence still lasts 1000 - 0 ms.
                aendern(annasTasten(a), [](QByteArray& b) {
                    for (const Spalte s : {Spalte::ZeitSeitStart, Spalte::ZeitImDurchgang})
                        tastenfeld(b, 3, s, [](const QByteArray& f) { return plus(f, 5000); });
                });
            },
            "Durchgang 1: negative Intervalle oder Sequenzdauern: 1"},
        // The last key of trial 1 (row 16) moved in one of its two times only.
        Unstimmigkeit{"ZeitenPassenNichtZusammen",
                      [](const QString& a) {
                          // Row 16 is the fifteenth and last key of trial 1. Only its time since
                          // the start moves, so it no longer fits its time within the trial.
                          aendern(annasTasten(a), [](QByteArray& b) {
                              tastenfeld(b, 16, Spalte::ZeitSeitStart,
                                         [](const QByteArray& f) { return plus(f, 5000); });
                          });
                      },
                      "Tasten, bei denen „Zeit seit Start“ und „Zeit im Durchgang“ nicht "
                      "zusammenpassen: 1, zuerst Zeile 16 (Durchgang 1)"},
        // Without keystrokes a row can only be checked against itself: 3 sequences cannot
        // hold 3 correct ones and 9 single errors.
        Unstimmigkeit{"ZeileOhneTastenzeitenWidersprichtSich",
                      [](const QString& a) {
                          // With the keystrokes gone there is nothing to re-score, and the results
                          // row is all that is left to judge.
                          ASSERT_TRUE(QFile::remove(annasTasten(a)));
                          aendern(annasErgebnis(a), [](QByteArray& b) {
                              ersetzen(b, "\r\n 2; 3; 3; 0\r\n", "\r\n 2; 3; 3; 9\r\n");
                          });
                      },
                      "Durchgang 2: Ergebnisdatei 3/3/9 kann die Bewertung nicht ergeben"},
        // Cut after trial 2: trial 3 has a row in the results file and no key.
        Unstimmigkeit{"TastenzeitenAbgeschnitten",
                      [](const QString& a) {
                          aendern(annasTasten(a), [](QByteArray& b) {
                              QList<QByteArray> z = b.split('\n');
                              // Starts behind the header at index 0 and looks for the first row
                              // whose fourth field, the trial, is 3.
                              qsizetype i = 1;
                              while (i < z.size() && z[i].split(';').value(3) != "3")
                                  ++i;
                              ASSERT_LT(i, z.size());
                              // Takes the empty piece after the final line feed along; the next
                              // line puts that line feed back, so the file ends as a complete one.
                              z.erase(z.begin() + i, z.end());
                              b = z.join('\n') + '\n';
                          });
                      },
                      "Durchgang 3: Ergebnisdatei 1/1/1, Tastenzeiten neu bewertet 0/0/0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file saved again by an editor: read in the encoding it has, with a note, and agreeing with
// its partner.
struct Kodierungsfall {
    const char* name;
    // Turns the bytes the program wrote, in Windows-1252, into what an editor would save.
    std::function<QByteArray(const QByteArray& windows1252)> umkodieren;
    // Chooses which of the session's two files is converted. The other one keeps its encoding, so
    // the comparison runs across two encodings.
    bool ergebnisdatei;
    const char* hinweis;
};

class Kodierungen : public ::testing::TestWithParam<Kodierungsfall> {};

// Each byte is one character in Windows-1252, so it can be decoded byte by byte; the ü of the test
// name grows from the single byte FC to C3 BC.
QByteArray alsUtf8(const QByteArray& w)
{
    QString text;
    for (const char c : w)
        text += zeichenAusWindows1252(static_cast<unsigned char>(c));
    return text.toUtf8();
}

// The name has ü and ß, so a wrongly guessed encoding would give the two files different
// participants. The status stays 0, because a recognised encoding is worth a note but is no
// discrepancy.
TEST_P(Kodierungen, AreRecognisedAndSaid)
{
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
    virtuellerLauf(ordner, QStringLiteral("Jürgen Groß"), 3, 2, {sequenzen(2), sequenzen(3)});
    const QString pfad =
        GetParam().ergebnisdatei
            ? QDir(ordner).filePath(QStringLiteral("Jürgen Groß.csv"))
            : QDir(ordner).filePath(QStringLiteral("Tastenzeiten/Jürgen Groß.csv"));
    schreiben(pfad, GetParam().umkodieren(lesen(pfad)));
    Optionen o;
    o.ordner = {ordner};
    o.ziel = tmp.filePath(QStringLiteral("Zusammenfassung"));
    const Ablauf ab = AuswertungAusfuehren(o);
    EXPECT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ab.meldungen.contains(QStringLiteral("Prüfung Jürgen Groß: stimmt überein")))
        << ab.meldungen.join(QLatin1Char('\n')).toStdString();
    // Looks for the note by the full path in the system's notation, so it must name the converted
    // file and not its partner.
    const QStringList hinweise =
        zeilenVon(ab.fehler, QStringLiteral("Hinweis: „") + QDir::toNativeSeparators(pfad));
    ASSERT_EQ(hinweise.size(), 1) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(hinweise[0].contains(QString::fromUtf8(GetParam().hinweis)))
        << hinweise[0].toStdString();
}

// Each of the two files is tried with and without a byte-order mark. With the mark the note
// mentions it, so the two ways of recognising UTF-8 can be told apart.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Kodierungen,
    ::testing::Values(
        Kodierungsfall{"ErgebnisdateiUtf8", alsUtf8, true, "in UTF-8 gespeichert, nicht"},
        Kodierungsfall{"TastenzeitenUtf8", alsUtf8, false, "in UTF-8 gespeichert, nicht"},
        Kodierungsfall{"ErgebnisdateiMitBom",
                       [](const QByteArray& w) { return "\xEF\xBB\xBF" + alsUtf8(w); }, true,
                       "UTF-8 gespeichert (mit Byte-Order-Mark)"},
        Kodierungsfall{"TastenzeitenMitBom",
                       [](const QByteArray& w) { return "\xEF\xBB\xBF" + alsUtf8(w); }, false,
                       "UTF-8 gespeichert (mit Byte-Order-Mark)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Einlesen, Utf16IsNamedNotTakenForAForeignFile)
{
    const QString text = QStringLiteral("Proband:;Anna\r\nSequenz:;41324\r\n");
    // The mark FF FE announces little-endian units. The text appended next is in the machine's own
    // order, which agrees with it on little-endian systems.
    QByteArray utf16("\xFF\xFE");
    // Every unit has two bytes, so the length in bytes is twice the number of units; the zero
    // bytes within are copied too because the length is given.
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    const auto e = auswertung::ErgebnisdateiLesen(utf16, QStringLiteral("u.csv"));
    EXPECT_FALSE(e.ok);
    EXPECT_TRUE(e.meldung.contains(QStringLiteral("ist in UTF-16 gespeichert")))
        << e.meldung.toStdString();
    // The same bytes go to the other reader: the encoding is recognised before the contents decide
    // which kind of file it is.
    const auto t = auswertung::TastenzeitenLesen(utf16, QStringLiteral("u.csv"));
    EXPECT_TRUE(t.meldung.contains(QStringLiteral("ist in UTF-16 gespeichert")))
        << t.meldung.toStdString();
}

// Files as earlier versions wrote them and names that hold the delimiter.
TEST(Einlesen, OlderFilesAndNamesWithTheDelimiter)
{
    // A header of twelve columns without the hold time. The name holds a semicolon and is quoted,
    // so a plain split would shift all later fields by one.
    const QByteArray alt =
        "Proband;Sequenz;Beginn;Durchgang;Taste;Tastencode;Zeit seit Start [ms];"
        "Zeit im Durchgang [ms];Wiederholung;Versuch;Position;korrekt\r\n"
        "\"M\xFCller; Anna\";41324;2026-12-21 20:15:01;1;4;52;1300;1300;0;1;1;1\r\n"
        "\"M\xFCller; Anna\";41324;2026-12-21 20:15:01;2;Num 4;100;9000;300;1;1;1;0\r\n";
    const auto t = auswertung::TastenzeitenLesen(alt, QStringLiteral("alt.csv"));
    ASSERT_TRUE(t.ok) << t.meldung.toStdString();
    EXPECT_FALSE(t.daten.mitHaltedauer);
    EXPECT_EQ(t.daten.proband, QStringLiteral("Müller; Anna"));
    ASSERT_EQ(t.daten.zeilen.size(), 2u);
    // Key names come from the file: code 100 is later looked up as "Num 4", the text of this row.
    EXPECT_EQ(t.daten.zeilen[1].code, 100);
    EXPECT_TRUE(t.daten.zeilen[1].wiederholung);
    EXPECT_EQ(t.daten.zeilen[1].imDurchgang, 300);
    // Marks an unknown hold time. A 0 would count as a very short press and pull the mean down.
    EXPECT_EQ(t.daten.zeilen[0].halten, -1);
    EXPECT_EQ(t.daten.tastenname(100), QStringLiteral("Num 4"));

    // Here the name is not quoted: everything behind the first semicolon of the line belongs to
    // it. With a single trial in row 8 each sum covers only that row, as in B8:B8.
    const QByteArray ergebnis =
        "Proband:;M\xFCller; Anna\r\nSequenz:;41324\r\n"
        "Dauer des Testintervalls:; 30\r\nDauer des Pausenintervalls:; 20\r\n"
        "Anzahl der Wiederholungen:; 1\r\n\r\n"
        "Durchgang;Sequenzen insgesamt;korrekte Sequenzen;Einzelfehler\r\n"
        " 1; 6; 6; 0\r\n\r\nSummen:;=Summe(B8:B8);=Summe(C8:C8);=Summe(D8:D8)\r\n";
    const auto e = auswertung::ErgebnisdateiLesen(ergebnis, QStringLiteral("e.csv"));
    ASSERT_TRUE(e.ok) << e.meldung.toStdString();
    EXPECT_EQ(e.daten.proband, QStringLiteral("Müller; Anna"));
    EXPECT_TRUE(e.daten.summenZeileStimmt);
    EXPECT_EQ(e.daten.durchgaenge.at(0).KorrekteSequenzen, 6);

    QByteArray kaputt = ergebnis;
    kaputt.replace(" 1; 6; 6; 0", " 1; 6; sechs; 0");
    EXPECT_FALSE(auswertung::ErgebnisdateiLesen(kaputt, QStringLiteral("e.csv")).ok);
    // The range reaches one row too far. That is recorded in a flag of its own, apart from the
    // check of the trial's figures.
    QByteArray summe = ergebnis;
    summe.replace("=Summe(C8:C8)", "=Summe(C8:C9)");
    EXPECT_FALSE(
        auswertung::ErgebnisdateiLesen(summe, QStringLiteral("e.csv")).daten.summenZeileStimmt);
    // The opening quote is never closed, so the end of the name cannot be found, and the file is
    // refused rather than guessed at.
    QByteArray offen = alt;
    offen.replace("\"M\xFCller; Anna\";41324;2026-12-21 20:15:01;2", "\"M\xFCller; Anna;41324;2");
    EXPECT_FALSE(auswertung::TastenzeitenLesen(offen, QStringLiteral("alt.csv")).ok);
}

// Spaces and underscores fall away, umlauts and ß are written out, so different names can meet on
// one label. If nothing remains the label is empty, which callers have to expect.
TEST(Bids, LabelKeepsLettersAndDigits)
{
    EXPECT_EQ(auswertung::BidsExport::Kennung(QStringLiteral("P01 Abend")),
              QStringLiteral("P01Abend"));
    EXPECT_EQ(auswertung::BidsExport::Kennung(QStringLiteral("Jörg Weiß_2")),
              QStringLiteral("JoergWeiss2"));
    EXPECT_EQ(auswertung::BidsExport::Kennung(QStringLiteral("–/.")), QString());
}

// Drops the empty piece after the last line feed, so the size equals the number of rows including
// the header.
QStringList tsvZeilen(const QString& pfad)
{
    return QString::fromUtf8(lesen(pfad)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Every column of a TSV file described in its sidecar.
void seitenwagenPruefen(const QString& tsv, const QString& json)
{
    // A file that is absent or no valid JSON gives an empty object, in which no column is
    // described, so it fails here too. An absent table yields one empty column name and fails
    // likewise.
    const QJsonObject seitenwagen = QJsonDocument::fromJson(lesen(json)).object();
    for (const QString& spalte : tsvZeilen(tsv).value(0).split(QLatin1Char('\t')))
        EXPECT_TRUE(seitenwagen.value(spalte).toObject().contains(QStringLiteral("Description")))
            << spalte.toStdString() << " in " << json.toStdString();
}

// Walks through the exported folder from the top: the subjects, the sessions of the pair, Anna's
// single events and her trial scores. The listings are complete, so an unexpected extra file fails
// as well.
TEST_F(Studie, BidsExportOneSubjectPerParticipantWithItsSessions)
{
    Optionen o = optionen();
    o.bids = tmp.filePath(QStringLiteral("bids"));
    ASSERT_EQ(AuswertungAusfuehren(o).rueckgabe, 0);
    const QDir bids(o.bids);
    // The pair is one participant with two sessions, Anna one with one.
    EXPECT_EQ(inhalt(o.bids),
              (QStringList{"README", "dataset_description.json", "participants.json",
                           "participants.tsv", "sub-AnnaBeispiel", "sub-P01"}));
    EXPECT_EQ(inhalt(bids.filePath(QStringLiteral("sub-P01"))),
              (QStringList{"ses-Retest", "ses-Training", "sub-P01_sessions.json",
                           "sub-P01_sessions.tsv"}));
    EXPECT_EQ(tsvZeilen(bids.filePath(QStringLiteral("participants.tsv"))),
              (QStringList{"participant_id", "sub-P01", "sub-AnnaBeispiel"}));
    EXPECT_EQ(tsvZeilen(bids.filePath(QStringLiteral("sub-P01/sub-P01_sessions.tsv"))),
              (QStringList{"session_id\tacq_time\tsource_name\tsequence\ttrials\ttest_interval\t"
                           "pause_interval",
                           "ses-Training\t2026-12-21T20:15:01\tP01 Abend\t41324\t4\t10\t5",
                           "ses-Retest\t2026-12-21T20:15:01\tP01 Morgen\t41324\t3\t10\t5"}));

    const QString basis = bids.filePath(QStringLiteral("sub-AnnaBeispiel/ses-1/beh/"
                                                       "sub-AnnaBeispiel_ses-1_task-mst"));
    const QStringList ereignisse = tsvZeilen(basis + QStringLiteral("_events.tsv"));
    // The header and one event for every key of the three trials, the wrong keys included.
    ASSERT_EQ(ereignisse.size(), 1 + 15 + 15 + 6);
    EXPECT_EQ(ereignisse[0], QStringLiteral("onset\tduration\ttrial\tkey\tkey_code\ttime_in_trial\t"
                                            "repeat\tattempt\tposition\tcorrect"));
    const QStringList erste = ereignisse[1].split(QLatin1Char('\t'));
    const QStringList zweite = ereignisse[2].split(QLatin1Char('\t'));
    // The key 4 of trial 1, held 60 ms and written as 0.060 s; 52 is its key code.
    EXPECT_EQ(erste.mid(1, 4), (QStringList{"0.060", "1", "4", "52"}));
    // Times in seconds: the second key 200 ms after the first.
    EXPECT_NEAR(zweite.value(0).toDouble() - erste.value(0).toDouble(), 0.200, 1e-9);
    // The eleventh key is the first after two complete sequences; the last column says whether a
    // key was correct.
    EXPECT_EQ(ereignisse[11].split(QLatin1Char('\t')).value(9), QStringLiteral("0")); // the "9"
    seitenwagenPruefen(basis + QStringLiteral("_events.tsv"),
                       basis + QStringLiteral("_events.json"));

    // The scores of each trial, with the figures of its keys (times in seconds).
    EXPECT_EQ(tsvZeilen(basis + QStringLiteral("_beh.tsv")).mid(1),
              (QStringList{"1\t3\t2\t5\t15\t1.500\t0.8500\t0.8500\t0.0600\t0.0600",
                           "2\t3\t3\t0\t15\t1.500\t0.4000\t0.4000\t0.0500\t0.0500",
                           "3\t1\t1\t1\t6\t0.600\t0.4000\t0.4000\t0.0917\t0.0750"}));
    seitenwagenPruefen(basis + QStringLiteral("_beh.tsv"), basis + QStringLiteral("_beh.json"));
    EXPECT_EQ(QJsonDocument::fromJson(lesen(basis + QStringLiteral("_beh.json")))
                  .object()
                  .value(QStringLiteral("TaskName")),
              QStringLiteral("mst"));
    const QJsonObject beschreibung =
        QJsonDocument::fromJson(lesen(bids.filePath(QStringLiteral("dataset_description.json"))))
            .object();
    // Only that the two entries are filled in is checked, so their wording may change freely.
    EXPECT_FALSE(beschreibung.value(QStringLiteral("Name")).toString().isEmpty());
    EXPECT_FALSE(beschreibung.value(QStringLiteral("BIDSVersion")).toString().isEmpty());
}

// A session without its keystroke file still has its scores, and no empty key events.
TEST_F(Studie, BidsSessionWithoutKeystrokesKeepsItsScores)
{
    ASSERT_TRUE(QFile::remove(QDir(b()).filePath(QStringLiteral("Tastenzeiten/P01 Morgen.csv"))));
    Optionen o = optionen();
    o.bids = tmp.filePath(QStringLiteral("bids"));
    // The disagreement is reported through the status, but the export is made all the same.
    ASSERT_EQ(AuswertungAusfuehren(o).rueckgabe, 2);
    const QDir beh(QDir(o.bids).filePath(QStringLiteral("sub-P01/ses-Retest/beh")));
    // Only the scores and their description are there. An events table with nothing but a header
    // would look like a session in which no key was pressed.
    EXPECT_EQ(inhalt(beh.path()), (QStringList{"sub-P01_ses-Retest_task-mst_beh.json",
                                               "sub-P01_ses-Retest_task-mst_beh.tsv"}));
    // The scores come from the results file; all figures that need keystrokes are n/a, the BIDS
    // mark for a value not known, and not 0.
    EXPECT_EQ(tsvZeilen(beh.filePath(QStringLiteral("sub-P01_ses-Retest_task-mst_beh.tsv"))).mid(1),
              (QStringList{"1\t6\t6\t0\tn/a\tn/a\tn/a\tn/a\tn/a\tn/a",
                           "2\t5\t5\t0\tn/a\tn/a\tn/a\tn/a\tn/a\tn/a",
                           "3\t7\t7\t0\tn/a\tn/a\tn/a\tn/a\tn/a\tn/a"}));
    // The start time stands only in the keystroke file and is n/a here too, while the settings are
    // known from the results file.
    EXPECT_TRUE(tsvZeilen(QDir(o.bids).filePath(QStringLiteral("sub-P01/sub-P01_sessions.tsv")))
                    .contains(QStringLiteral("ses-Retest\tn/a\tP01 Morgen\t41324\t3\t10\t5")));
}

// The export straight from a study's participants, as a sheet makes them: a participant whose
// sessions were not read is left out, two sessions of one participant on one label refused.
TEST(Bids, ParticipantsAsTheSheetMakesThem)
{
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
    virtuellerLauf(ordner, QStringLiteral("P01 Abend"), 3, 2, {sequenzen(1)});
    virtuellerLauf(ordner, QStringLiteral("P01 Morgen"), 3, 2, {sequenzen(2)});
    const auto gelesen = auswertung::OrdnerLesen({ordner});
    ASSERT_TRUE(gelesen.ok) << gelesen.meldung.toStdString();
    const std::vector<auswertung::Sitzung>& sitzungen = gelesen.daten;
    std::vector<auswertung::Sitzungskennwerte> kennwerte;
    // One entry per session and in the same order, because the export receives the two lists side
    // by side.
    for (const auto& s : sitzungen)
        kennwerte.push_back(auswertung::KennwerteBerechnen(s, 1));
    auswertung::Studienaufbau aufbau;
    aufbau.weitereSpalten = {QStringLiteral("Händigkeit")};
    // Sessions are given by their index in the list just read: 0 is the evening, 1 the morning.
    // Another reading order would swap the labels. P02 has a group and a further value but no
    // session.
    aufbau.probanden = {
        {QStringLiteral("P01"),
         QStringLiteral("Schlaf"),
         {QStringLiteral("rechts")},
         {{0, QStringLiteral("Abend")}, {1, QStringLiteral("Morgen")}}},
        {QStringLiteral("P02"), QStringLiteral("Wach"), {QStringLiteral("links")}, {}}};
    auswertung::BidsExport bids;
    QString fehler;
    // The folder is made beforehand, as the export is called here without the run that normally
    // surrounds it.
    ASSERT_TRUE(QDir().mkpath(tmp.filePath(QStringLiteral("bids"))));
    ASSERT_TRUE(
        bids.schreiben(tmp.filePath(QStringLiteral("bids")), sitzungen, kennwerte, aufbau, fehler))
        << fehler.toStdString();
    // Column names are written in small letters with the umlaut spelled out, and only the
    // participant with sessions has a row.
    EXPECT_EQ(QString::fromUtf8(lesen(tmp.filePath(QStringLiteral("bids/participants.tsv")))),
              QStringLiteral("participant_id\tgroup\thaendigkeit\nsub-P01\tSchlaf\trechts\n"));
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath(
        QStringLiteral("bids/sub-P01/ses-Morgen/beh/sub-P01_ses-Morgen_task-mst_events.tsv"))));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("bids/sub-P02"))));

    // The labels now differ only in case. On a disk that ignores case both sessions would share
    // one folder, so the preparation refuses them before anything is written.
    aufbau.probanden[0].sitzungen[1].label = QStringLiteral("abend");
    auswertung::BidsExport zweimal;
    EXPECT_FALSE(zweimal.vorbereiten(sitzungen, aufbau, fehler));
    EXPECT_TRUE(fehler.contains(QStringLiteral("„Abend“ und „abend“ ergeben beide die Kennung "
                                               "ses-abend")))
        << fehler.toStdString();
}

// 255 trials of 255 s, 8 keys a second, from a whole run in virtual time: every trial row is
// there and the check line agrees. (The time it takes is a figure of the benchmark.)
TEST(GrosseEingabe, TwoHundredFiftyFiveTrialsOf255Seconds)
{
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
    // 255 is the highest trial number, so this run reaches the upper end of both the trials and
    // their length.
    std::vector<std::vector<GeplanteTaste>> durchgaenge(255);
    // 400 sequences of five keys, 125 ms apart: a sequence lasts 4 x 125 = 500 ms, and 2000 keys
    // in the interval of 255 s give the expected 7.843 per second.
    for (auto& d : durchgaenge)
        d = sequenzen(400, 125, 100); // 2000 keys, 250 s
    const Laufdaten lauf = virtuellerLauf(ordner, QStringLiteral("Lang"), 255, 5, durchgaenge);
    ASSERT_EQ(lauf.tasten.size(), 255u);
    Optionen o;
    o.ordner = {ordner};
    o.ziel = tmp.filePath(QStringLiteral("Zusammenfassung"));
    const Ablauf ab = AuswertungAusfuehren(o);
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const QStringList t = tabelle(QDir(o.ziel).filePath(QStringLiteral("Durchgaenge.csv")));
    // One row per trial and the header. The next check takes the last row, where a counter that
    // wrapped around at 255 would show first.
    ASSERT_EQ(t.size(), 256);
    EXPECT_EQ(t[255],
              QStringLiteral(
                  "Lang;41324;2026-12-21 20:15:01;255;400;400;0;2000;7,843;500,0;500,0;62,0;62,0;"
                  "Lang;1;"));
    // Five transitions per trial hold at this size too: 1 + 1275 lines.
    EXPECT_EQ(tabelle(QDir(o.ziel).filePath(QStringLiteral("Uebergaenge.csv"))).size(),
              1 + 255 * 5);
}

} // namespace
} // namespace korvelin::test

// A main of its own, because the tests need an application object that gtest's ready-made main
// does not create.
int main(int argc, char** argv)
{
    // Has to exist before the tests run: the plots draw text, and Qt can use fonts only with a
    // QGuiApplication. It lives until the last test is done.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
