// A study with a study sheet: participants with two or three sessions in two groups, from whole
// runs in virtual time, through the tables and plots of korvelin-auswertung.
#include "auswertung/Auswertung.h"
#include "auswertung/Kennwerte.h"
#include "auswertung/Lernkurven.h"
#include "auswertung/Sitzungsdaten.h"
#include "auswertung/SvgBild.h"
#include "tests/auswertung/Studienlauf.h"
#include "tests/auswertung/Svglesen.h"
#include "tests/auswertung/Tabellenlesen.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>

namespace korvelin::test {
namespace {

using auswertung::Ablauf;
using auswertung::AuswertungAusfuehren;
using auswertung::Optionen;

// Simulates a small sleep study with known numbers of correct sequences and checks the analysis
// against figures worked out by hand. The fixture writes ten sessions and a study sheet into a
// temporary folder of its own for each test; a test then calls AuswertungAusfuehren and only
// afterwards reads the tables and images from the target folder. The trial counts in SetUp and n =
// 2 determine nearly all expected values, so a change there means recalculating them. Two tests do
// without the fixture: one checks the statistics directly, the other uses 24 participants to have
// plots drawn in parallel.
std::vector<std::vector<GeplanteTaste>> korrekte(std::initializer_list<int> k)
{
    std::vector<std::vector<GeplanteTaste>> d;
    for (const int anzahl : k)
        d.push_back(sequenzen(anzahl));
    return d;
}

// Start times are full hours in December 2026, so um(21, 20) is the 21st at 20:00. The analysis
// has to put the sessions in order by these times, because the sheet lists them in another order.
QDateTime um(int tag, int stunde)
{
    return QDateTime(QDate(2026, 12, tag), QTime(stunde, 0, 0));
}

// Replaces an existing file, since WriteOnly truncates it; the test of the bad sheet relies on
// this to overwrite the sheet from SetUp. The file is closed when f goes out of scope, so the
// analysis can read it once this returns.
void schreiben(const QString& pfad, const QByteArray& inhalt)
{
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}

// Sleep group: S1 (evening, morning, afternoon) and S2; wake group: W1 and W2, trained in the
// morning and retested in the evening. Correct sequences per trial as given; N = 2.
class Bogenstudie : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        virtuellerLauf(ordner(), QStringLiteral("S1 Abend"), 10, 5, korrekte({2, 4, 5, 3}),
                       um(21, 20));
        virtuellerLauf(ordner(), QStringLiteral("S1 Morgen"), 10, 5, korrekte({6, 5, 7}),
                       um(22, 8));
        virtuellerLauf(ordner(), QStringLiteral("S1 Nachmittag"), 10, 5, korrekte({7, 8}),
                       um(22, 15));
        virtuellerLauf(ordner(), QStringLiteral("S2 Abend"), 10, 5, korrekte({3, 3, 4, 4}),
                       um(21, 21));
        virtuellerLauf(ordner(), QStringLiteral("S2 Morgen"), 10, 5, korrekte({5, 7, 6}),
                       um(22, 9));
        virtuellerLauf(ordner(), QStringLiteral("W1 Morgen"), 10, 5, korrekte({2, 2, 3, 3}),
                       um(22, 8));
        virtuellerLauf(ordner(), QStringLiteral("W1 Abend"), 10, 5, korrekte({4, 3, 5}),
                       um(22, 20));
        virtuellerLauf(ordner(), QStringLiteral("W2 Morgen"), 10, 5, korrekte({4, 4, 4, 4}),
                       um(22, 9));
        virtuellerLauf(ordner(), QStringLiteral("W2 Abend"), 10, 5, korrekte({3, 4, 4}),
                       um(22, 21));
        virtuellerLauf(ordner(), QStringLiteral("Probelauf"), 10, 5, korrekte({1}), um(20, 10));
        // Not in time order; Windows-1252 as a spreadsheet saves it; one name without files.
        bogenText = "Name;Proband;Sitzung;Gruppe;H\xE4ndigkeit\r\n"
                    "S1 Nachmittag;S1;Nachmittag;Schlaf;\r\n"
                    "S1 Morgen;S1;Morgen;Schlaf;rechts\r\n"
                    "S1 Abend;S1;Abend;Schlaf;\r\n"
                    "S2 Abend;S2;Abend;Schlaf;links\r\n"
                    "S2 Morgen;S2;Morgen;Schlaf;links\r\n"
                    "W1 Morgen;W1;Morgen;Wach;rechts\r\n"
                    "W1 Abend;W1;Abend;Wach;rechts\r\n"
                    "W2 Abend;W2;Abend;Wach;rechts\r\n"
                    "W2 Morgen;W2;Morgen;Wach;rechts\r\n"
                    "S3 Abend;S3;Abend;Schlaf;links\r\n";
        schreiben(bogen(), bogenText);
    }
    QString ordner() const { return tmp.filePath(QStringLiteral("Auswertungen")); }
    QString bogen() const { return tmp.filePath(QStringLiteral("Studie.csv")); }
    QString ziel() const { return tmp.filePath(QStringLiteral("Zusammenfassung")); }
    Optionen optionen() const
    {
        Optionen o;
        o.ordner = {ordner()};
        o.ziel = ziel();
        o.studienbogen = bogen();
        o.n = 2;
        return o;
    }
    QStringList ausgabe(const QString& datei) const
    {
        return tabelle(QDir(ziel()).filePath(datei));
    }
    // The cells of one column, by its header.
    static QStringList spalte(const QStringList& t, const QString& kopf)
    {
        const qsizetype i = t.value(0).split(QLatin1Char(';')).indexOf(kopf);
        EXPECT_GE(i, 0) << kopf.toStdString();
        QStringList werte;
        for (qsizetype z = 1; z < t.size(); ++z)
            werte.append(t[z].split(QLatin1Char(';')).value(i));
        return werte;
    }
    QTemporaryDir tmp;
    QByteArray bogenText;
};

TEST_F(Bogenstudie, OneRowPerParticipantEachGainOnce)
{
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const QStringList t = ausgabe(QStringLiteral("Probanden.csv"));
    EXPECT_TRUE(t.value(0).startsWith(QStringLiteral("Proband;Gruppe;Händigkeit;Sitzungen;N;")))
        << t.value(0).toStdString();
    EXPECT_EQ(spalte(t, QStringLiteral("Proband")), (QStringList{"S1", "S2", "W1", "W2"}));
    EXPECT_EQ(spalte(t, QStringLiteral("Gruppe")),
              (QStringList{"Schlaf", "Schlaf", "Wach", "Wach"}));
    // A value given on one of a participant's rows holds for the participant.
    EXPECT_EQ(spalte(t, QStringLiteral("Händigkeit")),
              (QStringList{"rechts", "links", "rechts", "rechts"}));
    EXPECT_EQ(spalte(t, QStringLiteral("Sitzungen")), (QStringList{"3", "2", "2", "2"}));
    // In time order, whatever the sheet's order: W2's morning before its evening.
    EXPECT_EQ(spalte(t, QStringLiteral("Sitzung 1")),
              (QStringList{"Abend", "Abend", "Morgen", "Morgen"}));
    EXPECT_EQ(spalte(t, QStringLiteral("Sitzung 3")), (QStringList{"Nachmittag", "", "", ""}));
    // First two of the later minus last two of the earlier session.
    EXPECT_EQ(spalte(t, QStringLiteral("Offline-Gewinn 1-2 letzte N")),
              (QStringList{"1,500000", "2,000000", "0,500000", "-0,500000"}));
    EXPECT_EQ(spalte(t, QStringLiteral("Offline-Gewinn 2-3 letzte N")),
              (QStringList{"1,500000", "", "", ""}));
    EXPECT_EQ(spalte(t, QStringLiteral("Offline-Gewinn 1-2 beste N [%]")),
              (QStringList{"22,2222", "50,0000", "16,6667", "-12,5000"}));
}

TEST_F(Bogenstudie, GroupTableGivesNMeanSdSeAndConfidenceInterval)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const QStringList t = ausgabe(QStringLiteral("Gruppen.csv"));
    EXPECT_EQ(t.value(0), QStringLiteral("Gruppe;Kennwert;Sitzung;Bezeichnung;n;Mittelwert;"
                                         "Standardabweichung;Standardfehler;95 %-KI unten;"
                                         "95 %-KI oben;t gegen 0;Freiheitsgrade;p zweiseitig;"
                                         "Cohens d_z;d_z 95 %-KI unten;d_z 95 %-KI oben"));
    // Sleep: gains 1.5 and 2.0: SD 0.354, SE 0.25, t(0.975; 1) = 12.706; against 0 t = 7 on
    // 1 df, p and d_z's interval as scipy's (statistik_referenz.py, first sample). Wake: 0.5
    // and -0.5, t = 0. The third session only S1 has: n = 1, no spread, no test.
    EXPECT_EQ(
        zeilenVon(t, QStringLiteral("Schlaf;Offline-Gewinn letzte N;")),
        (QStringList{"Schlaf;Offline-Gewinn letzte N;1-2;Abend-Morgen;2;1,750;0,354;0,250;"
                     "-1,427;4,927;7,000;1;0,09033;4,950;-0,304;11,207",
                     "Schlaf;Offline-Gewinn letzte N;2-3;Morgen-Nachmittag;1;1,500;;;;;;;;;;"}));
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Wach;Offline-Gewinn letzte N;")),
              (QStringList{"Wach;Offline-Gewinn letzte N;1-2;Morgen-Abend;2;0,000;0,707;0,500;"
                           "-6,353;6,353;0,000;1;1,0000;0,000;-1,386;1,386"}));
    // Each session's mean correct sequences: S1 3.5 and S2 3.5 in the evening; mornings 6.0
    // and 6.0; no test against 0.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Schlaf;korrekte Sequenzen Mittelwert;")),
              (QStringList{"Schlaf;korrekte Sequenzen Mittelwert;1;Abend;2;3,500;0,000;0,000;"
                           "3,500;3,500;;;;;;",
                           "Schlaf;korrekte Sequenzen Mittelwert;2;Morgen;2;6,000;0,000;0,000;"
                           "6,000;6,000;;;;;;",
                           "Schlaf;korrekte Sequenzen Mittelwert;3;Nachmittag;1;7,500;;;;;;;;;;"}));
    // Every sequence lasts 600 ms: no gain in speed, and without spread no test.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Wach;Offline-Gewinn Sequenzdauer [ms];")),
              (QStringList{"Wach;Offline-Gewinn Sequenzdauer [ms];1-2;Morgen-Abend;2;0,00;0,00;"
                           "0,00;0,00;0,00;;;;;;"}));
    // Both groups, six gains each for the one step they share, three or two session rows.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Wach;")).size(), 2 + 6);
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Schlaf;")).size(), 3 + 2 * 6);
}

TEST_F(Bogenstudie, GroupComparisonsGiveWelchAndHedgesG)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const QStringList t = ausgabe(QStringLiteral("Gruppenvergleiche.csv"));
    EXPECT_EQ(t.value(0), QStringLiteral("Kennwert;Sitzung;Gruppe A;Bezeichnung A;n A;Mittelwert "
                                         "A;Standardabweichung A;Gruppe B;Bezeichnung B;n B;"
                                         "Mittelwert B;Standardabweichung B;Differenz A - B;"
                                         "Welch t;Welch Freiheitsgrade;p zweiseitig;Hedges g;"
                                         "g 95 %-KI unten;g 95 %-KI oben"));
    // Sleep 1.5, 2.0 against wake 0.5, -0.5: as scipy's (statistik_referenz.py, second pair).
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Offline-Gewinn letzte N;")),
              (QStringList{"Offline-Gewinn letzte N;1-2;Schlaf;Abend-Morgen;2;1,750;0,354;Wach;"
                           "Morgen-Abend;2;0,000;0,707;1,750;3,130;1,471;0,1290;1,766;-0,198;"
                           "3,675"}));
    // The step only the sleep group has is compared with nothing; six gains of the one step.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Offline-Gewinn")).size(), 6);
    EXPECT_TRUE(zeilenVon(t, QStringLiteral("Offline-Gewinn letzte N;2-3;")).isEmpty());
}

TEST(Gruppenstatistik, TQuantileAsTabulated)
{
    // Two-sided 95 %: the textbook table of Student's t.
    const struct {
        double df, t;
    } tafel[] = {{1, 12.7062}, {2, 4.3027}, {5, 2.5706}, {10, 2.2281}, {30, 2.0423}, {120, 1.9799}};
    // The table gives four decimals, so the tolerance is half a unit of the last one.
    for (const auto& z : tafel)
        EXPECT_NEAR(auswertung::TQuantil95(z.df), z.t, 5e-5) << z.df;
    // The squared deviations add up to 5; divided by n - 1 = 3 that gives an SD of sqrt(5 / 3) =
    // 1.290994, and an SE of half that, as sqrt(4) = 2. The interval uses t for 3 degrees of
    // freedom, 3.182446.
    const auto s = auswertung::StreuungBerechnen({1, 2, 3, 4});
    EXPECT_EQ(s.n, 4u);
    EXPECT_DOUBLE_EQ(*s.mittel, 2.5);
    EXPECT_NEAR(*s.sd, 1.290994, 1e-6);
    EXPECT_NEAR(*s.se, 0.645497, 1e-6);
    EXPECT_NEAR(*s.kiUnten, 2.5 - 3.182446 * 0.645497, 1e-5);
    // With a single value n - 1 is 0, so there is no SD; with no value there is not even a mean.
    // Both come back as empty optionals, not as 0.
    EXPECT_FALSE(auswertung::StreuungBerechnen({7}).sd.has_value());
    EXPECT_FALSE(auswertung::StreuungBerechnen({}).mittel.has_value());
}

TEST_F(Bogenstudie, SessionRowsNameParticipantSessionAndGroup)
{
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 0);
    const QStringList s = ausgabe(QStringLiteral("Sitzungen.csv"));
    // The participants' sessions in time order, then the session of no participant.
    EXPECT_EQ(spalte(s, QStringLiteral("Name")),
              (QStringList{"S1 Abend", "S1 Morgen", "S1 Nachmittag", "S2 Abend", "S2 Morgen",
                           "W1 Morgen", "W1 Abend", "W2 Morgen", "W2 Abend", "Probelauf"}));
    // Numbers start again at 1 for each participant and follow time, not the sheet. A session
    // without a participant has no number.
    EXPECT_EQ(spalte(s, QStringLiteral("Sitzung Nummer")),
              (QStringList{"1", "2", "3", "1", "2", "1", "2", "1", "2", ""}));
    const QStringList d = ausgabe(QStringLiteral("Durchgaenge.csv"));
    EXPECT_TRUE(d.value(0).endsWith(QStringLiteral(";Proband;Sitzung;Gruppe")));
    // The three study columns are the last ones, as just checked, so section with -3 cuts out
    // exactly these. For the session without a row, two bare semicolons mean three empty cells.
    EXPECT_EQ(zeilenVon(d, QStringLiteral("W2 Abend;")).value(0).section(QLatin1Char(';'), -3),
              QStringLiteral("W2;Abend;Wach"));
    EXPECT_EQ(zeilenVon(d, QStringLiteral("Probelauf;")).value(0).section(QLatin1Char(';'), -3),
              QStringLiteral(";;"));
    const QStringList u = ausgabe(QStringLiteral("Uebergaenge.csv"));
    EXPECT_EQ(zeilenVon(u, QStringLiteral("S1 Morgen;")).value(0).section(QLatin1Char(';'), -3),
              QStringLiteral("S1;Morgen;Schlaf"));
    // The sheet's name without files and the files without a row are said.
    const QString hinweise = ab.fehler.join(QLatin1Char('\n'));
    // A return value of 0 does not mean that ab.fehler is empty: these notes come with a
    // successful analysis, which leaves out what it cannot match and says so.
    EXPECT_TRUE(hinweise.contains(QStringLiteral("ohne Dateien: „S3 Abend“")))
        << hinweise.toStdString();
    EXPECT_TRUE(hinweise.contains(QStringLiteral("ohne Zeile im Studienbogen")) &&
                hinweise.contains(QStringLiteral("„Probelauf“")))
        << hinweise.toStdString();
    EXPECT_TRUE(hinweise.contains(QStringLiteral("als Windows-1252 gelesen")))
        << hinweise.toStdString();
}

TEST_F(Bogenstudie, EveryColumnOfEveryTableIsInTheDataDictionary)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const QStringList woerterbuch = ausgabe(QStringLiteral("Spalten.csv"));
    ASSERT_EQ(woerterbuch.value(0),
              QStringLiteral("Tabelle;Spalte;Typ;Einheit;Bedeutung;Maschinenkopf"));
    QStringList eintraege;
    for (qsizetype i = 1; i < woerterbuch.size(); ++i) {
        const QStringList f = woerterbuch[i].split(QLatin1Char(';'));
        ASSERT_GE(f.size(), 5) << woerterbuch[i].toStdString();
        EXPECT_FALSE(f.mid(4).join(QLatin1Char(';')).isEmpty()) << woerterbuch[i].toStdString();
        EXPECT_TRUE(
            QStringList({"Text", "ganze Zahl", "Zahl", "Zeitpunkt", "0 oder 1"}).contains(f[2]))
            << woerterbuch[i].toStdString();
        eintraege.append(f[0] + QLatin1Char('|') + f[1]);
    }
    for (const char* datei :
         {"Sitzungen.csv", "Probanden.csv", "Gruppen.csv", "Durchgaenge.csv", "Uebergaenge.csv",
          "Pruefung.csv", "Gruppenvergleiche.csv", "Spalten.csv"}) {
        const QStringList kopf = ausgabe(datei).value(0).split(QLatin1Char(';'));
        for (const QString& k : kopf)
            EXPECT_TRUE(eintraege.contains(QString::fromUtf8(datei) + QLatin1Char('|') + k))
                << datei << ": " << k.toStdString();
    }
    EXPECT_TRUE(woerterbuch.contains(
        QStringLiteral("Uebergaenge.csv;Intervall Mittelwert [ms];Zahl;ms;Mittleres Intervall "
                       "zwischen den beiden Tastendrücken.;intervall_mittelwert_ms")));
}

// The x extent of the pixels of one colour below row `ab`.
std::pair<int, int> ausdehnung(const QImage& bild, QRgb farbe, int ab)
{
    // Start values for a colour that does not occur: the right edge stays -1, so a right edge of 0
    // or more means that the colour was found.
    int links = std::numeric_limits<int>::max(), rechts = -1;
    for (int y = ab; y < bild.height(); ++y) {
        for (int x = 0; x < bild.width(); ++x) {
            // Only exact, opaque matches count. Blended pixels at the smoothed edges of lines and
            // letters are ignored.
            if (bild.pixel(x, y) == farbe) {
                links = std::min(links, x);
                rechts = std::max(rechts, x);
            }
        }
    }
    return {links, rechts};
}

TEST_F(Bogenstudie, PlotsShowSessionsInTimeOrderAndTheGainPerGroup)
{
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const QDir bilder(QDir(ziel()).filePath(QStringLiteral("Lernkurven")));
    const QImage s1(bilder.filePath(QStringLiteral("Probanden/S1.png")));
    ASSERT_FALSE(s1.isNull());
    // Evening, morning, afternoon: blue, orange, green, each right of the one before.
    const int flaeche = s1.height() / 5;
    const auto abend = ausdehnung(s1, qRgb(0x1f, 0x5f, 0xa8), flaeche);
    const auto morgen = ausdehnung(s1, qRgb(0xd4, 0x5a, 0x00), flaeche);
    const auto nachmittag = ausdehnung(s1, qRgb(0x2a, 0x8c, 0x4a), flaeche);
    EXPECT_GE(abend.second, 0);
    EXPECT_GT(morgen.first, abend.second);
    EXPECT_GT(nachmittag.first, morgen.second);
    // Both groups in the mean curves, the gains and the overview; no panel per participant.
    for (const QString& name : {QStringLiteral("Gruppen"), QStringLiteral("Offline-Gewinn"),
                                QStringLiteral("Uebersicht")}) {
        const QImage bild(bilder.filePath(name + QStringLiteral(".png")));
        ASSERT_FALSE(bild.isNull()) << name.toStdString();
        EXPECT_GE(ausdehnung(bild, qRgb(0x1f, 0x5f, 0xa8), 0).second, 0) << name.toStdString();
        EXPECT_GE(ausdehnung(bild, qRgb(0xd4, 0x5a, 0x00), 0).second, 0) << name.toStdString();
    }
    EXPECT_EQ(QDir(bilder.filePath(QStringLiteral("Probanden")))
                  .entryList({QStringLiteral("*.png")}, QDir::Files)
                  .size(),
              4);
    if (!auswertung::SvgMoeglich())
        return;
    // Each session with its date and year; each gain's windows shaded and the gain written in
    // the break: S1 +1.50 twice (5.5 - 4 and 7.5 - 6), W2 -0.50 (3.5 - 4).
    const struct {
        const char* datei;
        QStringList datum;
        QStringList gewinne;
    } faelle[] = {
        {"Probanden/S1.svg",
         {"Abend (21.12.2026 20:00)", "Morgen (22.12.2026 08:00)", "Nachmittag (22.12.2026 15:00)"},
         {"+1.50", "+1.50"}},
        {"Probanden/W2.svg", {"Morgen (22.12.2026 09:00)", "Abend (22.12.2026 21:00)"}, {"-0.50"}}};
    for (const auto& f : faelle) {
        const Svg svg = svgLesen(bilder.filePath(QString::fromUtf8(f.datei)));
        QStringList texte, gewinne;
        for (const SvgElement* e : svg.alle(QStringLiteral("text"))) {
            texte.append(e->text);
            if (e->text.startsWith(QLatin1Char('+')) || e->text.startsWith(QLatin1Char('-')))
                gewinne.append(e->text);
        }
        for (const QString& d : f.datum)
            EXPECT_TRUE(texte.contains(d)) << f.datei << ": " << d.toStdString();
        EXPECT_EQ(gewinne, f.gewinne) << f.datei;
        // Two windows per gain: the last N before the break and the first N after it.
        std::size_t fenster = 0;
        for (const SvgElement& e : svg.elemente)
            fenster +=
                e.art == QStringLiteral("rect") && e.wert(QStringLiteral("fill")) == "#000000" &&
                        std::abs(e.zahl(QStringLiteral("fill-opacity")) - 0x14 / 255.0) < 1e-3
                    ? 1
                    : 0;
        EXPECT_EQ(fenster, 2 * static_cast<std::size_t>(f.gewinne.size())) << f.datei;
        EXPECT_TRUE(texte.join(QLatin1Char(' ')).contains(QStringLiteral("letzte 2 Durchgänge")))
            << f.datei;
    }
}

// Every figure as wide as asked, its SVG of that size in mm and its PNG at 300 dpi, no type
// smaller than 7 pt at that size and no text outside the image.
class Bildbreite : public Bogenstudie, public ::testing::WithParamInterface<double> {};

TEST_P(Bildbreite, FiguresHaveThePrintSizeAskedForAndTypeOfAtLeastSevenPoints)
{
    Optionen o = optionen();
    o.bildbreite = GetParam();
    ASSERT_EQ(AuswertungAusfuehren(o).rueckgabe, 0);
    const QDir bilder(QDir(ziel()).filePath(QStringLiteral("Lernkurven")));
    for (const char* name : {"Gruppen", "Offline-Gewinn", "Uebersicht", "Probanden/S1"}) {
        const QString basis = bilder.filePath(QString::fromUtf8(name));
        const QImage png(basis + QStringLiteral(".png"));
        ASSERT_FALSE(png.isNull()) << name;
        EXPECT_NEAR(png.width(), GetParam() / 2.54 * 300, 1) << name;
        EXPECT_NEAR(png.dotsPerMeterX(), 300 / 0.0254, 1) << name;
        if (!auswertung::SvgMoeglich())
            continue;
        const Svg svg = svgLesen(basis + QStringLiteral(".svg"));
        EXPECT_NEAR(svg.breiteMm, GetParam() * 10, 0.01) << name;
        EXPECT_NEAR(svg.hoeheMm / svg.breiteMm, svg.viewBox.height() / svg.viewBox.width(), 1e-3)
            << name;
        EXPECT_NEAR(png.height(), svg.hoeheMm / 25.4 * 300, 1) << name;
        double kleinste = std::numeric_limits<double>::max();
        std::size_t texte = 0;
        for (const SvgElement& e : svg.elemente) {
            if (e.attribute.contains(QStringLiteral("font-size")))
                kleinste = std::min(kleinste, e.zahl(QStringLiteral("font-size")) * e.massstab *
                                                  svg.punktJeEinheit());
            if (e.art != QStringLiteral("text") || e.gedreht)
                continue;
            ++texte;
            const QPointF p(e.zahl(QStringLiteral("x")), e.zahl(QStringLiteral("y")));
            EXPECT_TRUE(svg.viewBox.contains(p)) << name << ": " << e.text.toStdString();
        }
        EXPECT_GT(texte, 10u) << name;
        EXPECT_GE(kleinste, 7.0 - 1e-6) << name;
        EXPECT_LE(kleinste, 7.5) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Breiten, Bildbreite, ::testing::Values(8.5, 17.5, 12.3),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return "cm" + std::to_string(static_cast<int>(i.param * 10));
                         });

// S3 types five trials in the evening, one more than anyone: the sleep group's mean curve has
// n = 3 there, except trial 5 (S3 alone), and n = 2 in the morning.
TEST_F(Bogenstudie, GroupCurveBreaksItsBandOnlyWhereOneParticipantIsLeftAndShowsASmallerN)
{
    if (!auswertung::SvgMoeglich())
        GTEST_SKIP() << "ohne Qt Svg";
    virtuellerLauf(ordner(), QStringLiteral("S3 Abend"), 10, 5, korrekte({3, 4, 5, 6, 7}),
                   um(21, 19));
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    const Svg svg = svgLesen(QDir(ziel()).filePath(QStringLiteral("Lernkurven/Gruppen.svg")));
    const QString schlaf = auswertung::Farbe(0).name(), wach = auswertung::Farbe(1).name();
    const auto anzahl = [&](const QString& art, const QString& farbe, double deckung) {
        std::size_t n = 0;
        for (const SvgElement* e : svg.alle(art))
            n += e->wert(QStringLiteral("fill")) == farbe &&
                         std::abs(e->zahl(QStringLiteral("fill-opacity")) - deckung) < 1e-3
                     ? 1
                     : 0;
        return n;
    };
    // A band per session but the afternoon's (S1 alone), for each group.
    const double band = 60 / 255.0;
    EXPECT_EQ(anzahl(QStringLiteral("path"), schlaf, band), 2u);
    EXPECT_EQ(anzahl(QStringLiteral("path"), wach, band), 2u);
    // Sleep's points (circles): the legend's, evening trials 1 to 4 and three mornings; none
    // for trial 5 or the afternoon.
    EXPECT_EQ(anzahl(QStringLiteral("circle"), schlaf, 1), 1u + 4u + 3u);
    // n = 2 beside each of the three morning points; the legend gives the group's 3.
    QStringList texte, kleinesN;
    for (const SvgElement* e : svg.alle(QStringLiteral("text"))) {
        texte.append(e->text);
        if (e->wert(QStringLiteral("fill")) == auswertung::Farbe(0).darker(130).name())
            kleinesN.append(e->text);
    }
    EXPECT_EQ(kleinesN, (QStringList{"2", "2", "2"}));
    EXPECT_TRUE(texte.contains(QStringLiteral("Schlaf (n = 3)"))) << texte.join(' ').toStdString();
    EXPECT_TRUE(texte.contains(QStringLiteral("Wach (n = 2)")));
    const QString legende = texte.join(QLatin1Char(' '));
    EXPECT_TRUE(legende.contains(QStringLiteral("kleiner ist als das der Gruppe")))
        << legende.toStdString();
    EXPECT_TRUE(legende.contains(QStringLiteral("nur einem Probanden sind ausgelassen")));
}

// The numbers along the y axes of the gain panels: left the raw gains, right the gains in %.
void gewinnAchsen(const Svg& svg, std::vector<double>& roh, std::vector<double>& prozent)
{
    const QRegularExpression zahl(QStringLiteral(R"(^-?\d+(\.\d+)?$)"));
    for (const SvgElement* e : svg.alle(QStringLiteral("text"))) {
        if (!zahl.match(e->text).hasMatch() || e->gedreht)
            continue;
        (e->zahl(QStringLiteral("x")) < svg.viewBox.width() / 2 ? roh : prozent)
            .push_back(e->text.toDouble());
    }
}

TEST_F(Bogenstudie, GainPanelsRawAndInPercentHoldEveryConfidenceInterval)
{
    if (!auswertung::SvgMoeglich())
        GTEST_SKIP() << "ohne Qt Svg";
    ASSERT_EQ(AuswertungAusfuehren(optionen()).rueckgabe, 0);
    // The gains of the first step (see OneRowPerParticipantEachGainOnce) and in % of the last
    // two trials: the intervals of two participants reach far beyond their points.
    const std::vector<std::vector<double>> roh = {{1.5, 2.0}, {0.5, -0.5}};
    const std::vector<std::vector<double>> prozent = {{1.5 / 4 * 100, 2.0 / 4 * 100},
                                                      {0.5 / 3 * 100, -0.5 / 4 * 100}};
    for (const char* datei : {"Offline-Gewinn.svg", "Uebersicht.svg"}) {
        const Svg svg = svgLesen(QDir(ziel()).filePath(QStringLiteral("Lernkurven/") + datei));
        std::vector<double> achseRoh, achseProzent;
        gewinnAchsen(svg, achseRoh, achseProzent);
        if (QString::fromUtf8(datei) == QStringLiteral("Uebersicht.svg")) {
            // The mean curves above hold numbers too: keep those below them, the gains'.
            achseRoh.clear();
            achseProzent.clear();
            Svg unten = svg;
            unten.elemente.clear();
            double kurvenEnde = 0;
            for (const SvgElement* e : svg.alle(QStringLiteral("text")))
                if (e->text.startsWith(QStringLiteral("Mittelwert je Durchgang")))
                    kurvenEnde = e->zahl(QStringLiteral("y"));
            for (const SvgElement& e : svg.elemente)
                if (e.zahl(QStringLiteral("y")) > kurvenEnde)
                    unten.elemente.push_back(e);
            gewinnAchsen(unten, achseRoh, achseProzent);
        }
        ASSERT_FALSE(achseRoh.empty()) << datei;
        ASSERT_FALSE(achseProzent.empty()) << datei;
        const auto [rohVon, rohBis] = std::minmax_element(achseRoh.begin(), achseRoh.end());
        const auto [pVon, pBis] = std::minmax_element(achseProzent.begin(), achseProzent.end());
        for (std::size_t g = 0; g < roh.size(); ++g) {
            const auto r = auswertung::StreuungBerechnen(roh[g]);
            const auto p = auswertung::StreuungBerechnen(prozent[g]);
            EXPECT_LE(*rohVon, *r.kiUnten) << datei << " " << g;
            EXPECT_GE(*rohBis, *r.kiOben) << datei << " " << g;
            EXPECT_LE(*pVon, *p.kiUnten) << datei << " " << g;
            EXPECT_GE(*pBis, *p.kiOben) << datei << " " << g;
        }
        QStringList texte;
        for (const SvgElement* e : svg.alle(QStringLiteral("text")))
            texte.append(e->text);
        EXPECT_TRUE(texte.contains(QStringLiteral("Gewinn [Sequenzen]"))) << datei;
        EXPECT_TRUE(texte.contains(QStringLiteral("Gewinn [%]"))) << datei;
    }
}

// A group's colour follows the sorted names of the groups, not the sheet: sleep (3 raw gains,
// S1's two and S2's) blue, wake (2) orange, whichever group the sheet lists first.
struct Bogenfolge {
    const char* name;
    std::vector<int> zeilen; // the default sheet's rows, from 1, in this order
};

void PrintTo(const Bogenfolge& b, std::ostream* os)
{
    *os << b.name;
}

class Gruppenfarbe : public Bogenstudie, public ::testing::WithParamInterface<Bogenfolge> {};

TEST_P(Gruppenfarbe, StaysWhateverTheOrderOfTheSheet)
{
    if (!auswertung::SvgMoeglich())
        GTEST_SKIP() << "ohne Qt Svg";
    const QList<QByteArray> alt = lesen(bogen()).split('\n');
    QByteArray neu = alt[0] + '\n';
    for (const int z : GetParam().zeilen)
        neu += alt[z] + '\n';
    schreiben(bogen(), neu);
    const Ablauf ab = AuswertungAusfuehren(optionen());
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const Svg svg =
        svgLesen(QDir(ziel()).filePath(QStringLiteral("Lernkurven/Offline-Gewinn.svg")));
    std::map<QString, int> punkte;
    for (const SvgElement* e : svg.alle(QStringLiteral("circle")))
        if (e->zahl(QStringLiteral("cx")) < svg.viewBox.width() / 2)
            ++punkte[e->wert(QStringLiteral("fill"))];
    EXPECT_EQ(punkte, (std::map<QString, int>{{auswertung::Farbe(0).name(), 3},
                                              {auswertung::Farbe(1).name(), 2}}));
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, Gruppenfarbe,
    ::testing::Values(Bogenfolge{"WieGeschrieben", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
                      Bogenfolge{"Umgekehrt", {10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
                      Bogenfolge{"WachZuerst", {8, 9, 6, 7, 1, 2, 3, 4, 5, 10}}),
    [](const ::testing::TestParamInfo<Bogenfolge>& i) { return std::string(i.param.name); });

// Enough participants that their plots are drawn by several threads: each plot is its own.
TEST(VieleProbanden, EveryParticipantsPlotIsWrittenAndShowsThatParticipant)
{
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
    QByteArray bogen = "Name;Proband;Sitzung;Gruppe\r\n";
    constexpr int anzahl = 24; // three threads
    for (int p = 0; p < anzahl; ++p) {
        // Padded to two digits, V00 to V23. The lambda further down builds the file names of the
        // plots by the same pattern.
        const QString code = QStringLiteral("V%1").arg(p, 2, 10, QLatin1Char('0'));
        // Participant p types p % 4 + 1 sequences in its first session and one more later.
        virtuellerLauf(ordner, code + QStringLiteral(" a"), 3, 2, {sequenzen(p % 4 + 1, 100)},
                       um(21, 20));
        virtuellerLauf(ordner, code + QStringLiteral(" b"), 3, 2, {sequenzen(p % 4 + 2, 100)},
                       um(22, 8));
        // The first arg fills every %1 with the code and the second fills %2, so even numbers go
        // to group G0 and odd ones to G1.
        bogen += QStringLiteral("%1 a;%1;a;G%2\r\n%1 b;%1;b;G%2\r\n").arg(code).arg(p % 2).toUtf8();
    }
    schreiben(tmp.filePath(QStringLiteral("Studie.csv")), bogen);
    Optionen o;
    o.ordner = {ordner};
    o.ziel = tmp.filePath(QStringLiteral("Zusammenfassung"));
    o.studienbogen = tmp.filePath(QStringLiteral("Studie.csv"));
    // Each session has a single trial here, so averages over more than one are not possible.
    o.n = 1;
    const Ablauf ab = AuswertungAusfuehren(o);
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const QDir bilder(tmp.filePath(QStringLiteral("Zusammenfassung/Lernkurven/Probanden")));
    ASSERT_EQ(bilder.entryList({QStringLiteral("*.png")}, QDir::Files).size(), anzahl);
    // Participants of the same typing are drawn alike, the others not: no image was drawn
    // with another participant's figures (their titles differ, so compare below the title).
    const auto flaeche = [&](int p) {
        const QImage bild(
            bilder.filePath(QStringLiteral("V%1.png").arg(p, 2, 10, QLatin1Char('0'))));
        EXPECT_FALSE(bild.isNull()) << p;
        // Cuts off the top fifth with the title and keeps the rest for the comparison.
        return bild.copy(0, bild.height() / 5, bild.width(), bild.height() * 4 / 5);
    };
    // p and p + 4 have the same remainder by 4 and so the same counts: V03 and V07 both type 4 and
    // then 5 sequences, while V04 types 1 and then 2. As p goes up in steps of 3, from 0 to 18,
    // every remainder has its turn.
    for (int p = 0; p + 4 < anzahl; p += 3) {
        EXPECT_EQ(flaeche(p), flaeche(p + 4)) << p;
        EXPECT_NE(flaeche(p), flaeche(p + 1)) << p;
    }
}

// The lines of a BIDS table.
QStringList tsv(const QString& pfad)
{
    QStringList z = QString::fromUtf8(lesen(pfad)).split(QLatin1Char('\n'));
    if (!z.isEmpty() && z.last().isEmpty())
        z.removeLast();
    return z;
}

// A run of S1 evening's kind, interrupted in the morning after one of three trials: the sheet
// names it for P05, but it is never paired, neither in the tables nor in BIDS.
TEST_F(Bogenstudie, AnInterruptedRunInTheSheetHasNoGainAndIsInNoGroupFigure)
{
    const Ablauf vorher = AuswertungAusfuehren(optionen());
    ASSERT_EQ(vorher.rueckgabe, 0);
    const QStringList gruppenVorher = ausgabe(QStringLiteral("Gruppen.csv"));
    QDir(ziel()).removeRecursively();

    virtuellerLauf(ordner(), QStringLiteral("P05 Abend"), 10, 5, korrekte({2, 4, 5, 3}),
                   um(21, 22));
    unterbrochenerLauf(ordner(), QStringLiteral("P05 Morgen"), 10, 5, korrekte({9, 9, 9}), 1,
                       um(22, 10));
    schreiben(bogen(), bogenText + "P05 Abend;P05;Abend;Schlaf;\r\n"
                                   "P05 Morgen (unterbrochen);P05;Morgen;Schlaf;\r\n");
    Optionen o = optionen();
    o.bids = tmp.filePath(QStringLiteral("bids"));
    const Ablauf ab = AuswertungAusfuehren(o);
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(ab.fehler.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("„P05 Morgen (unterbrochen)“ (Proband „P05“, "
                                             "Sitzung „Morgen“) bleibt eine Sitzung des Probanden "
                                             "ohne Stelle, ohne Offline-Gewinn")))
        << ab.fehler.join(QLatin1Char('\n')).toStdString();

    const QStringList p = ausgabe(QStringLiteral("Probanden.csv"));
    ASSERT_EQ(spalte(p, QStringLiteral("Proband")).last(), QStringLiteral("P05"));
    EXPECT_EQ(spalte(p, QStringLiteral("Sitzungen")).last(), QStringLiteral("1"));
    EXPECT_EQ(spalte(p, QStringLiteral("Offline-Gewinn 1-2 letzte N")).last(), QString());
    EXPECT_EQ(spalte(p, QStringLiteral("unterbrochen")), (QStringList{"0", "0", "0", "0", "1"}));
    EXPECT_EQ(spalte(p, QStringLiteral("Sitzungen ohne Stelle")).last(), QStringLiteral("1"));
    // The sleep group's gains as without P05: n = 2, the same figures.
    const QStringList g = ausgabe(QStringLiteral("Gruppen.csv"));
    EXPECT_EQ(zeilenVon(g, QStringLiteral("Schlaf;Offline-Gewinn")),
              zeilenVon(gruppenVorher, QStringLiteral("Schlaf;Offline-Gewinn")));
    EXPECT_EQ(zeilenVon(g, QStringLiteral("Schlaf;korrekte Sequenzen Mittelwert;2;")),
              zeilenVon(gruppenVorher, QStringLiteral("Schlaf;korrekte Sequenzen Mittelwert;2;")));
    // Its own row, its participant's, without a place, flagged.
    const QStringList s = ausgabe(QStringLiteral("Sitzungen.csv"));
    const qsizetype zeile = spalte(s, QStringLiteral("Name")).indexOf("P05 Morgen (unterbrochen)");
    ASSERT_GE(zeile, 0);
    const auto zelle = [&](const char* kopf) { return spalte(s, kopf).value(zeile); };
    EXPECT_EQ(zelle("Proband") + '|' + zelle("Sitzung") + '|' + zelle("Sitzung Nummer"),
              QStringLiteral("P05|Morgen|"));
    EXPECT_EQ(zelle("unterbrochen") + '|' + zelle("Durchgänge") + '|' +
                  zelle("geplante Durchgänge") + '|' + zelle("Abstand zur vorigen Sitzung [h]"),
              QStringLiteral("1|1|3|"));
    // BIDS: a session of P05, marked, with no interval.
    const QStringList sitzungen =
        tsv(QDir(o.bids).filePath(QStringLiteral("sub-P05/sub-P05_sessions.tsv")));
    ASSERT_EQ(sitzungen.size(), 3);
    const QStringList kopf = sitzungen[0].split(QLatin1Char('\t'));
    const QStringList morgen = sitzungen[2].split(QLatin1Char('\t'));
    EXPECT_EQ(morgen.value(0), QStringLiteral("ses-Morgen"));
    EXPECT_EQ(morgen.value(kopf.indexOf(QStringLiteral("interrupted"))), QStringLiteral("1"));
    EXPECT_EQ(morgen.value(kopf.indexOf(QStringLiteral("hours_since_previous"))),
              QStringLiteral("n/a"));
    EXPECT_EQ(sitzungen[1].split(QLatin1Char('\t')).value(kopf.indexOf("interrupted")),
              QStringLiteral("0"));
}

// S1's morning without its keystroke file has no start time: the sheet's rows, in either
// order, never give it its place; an order column does.
TEST_F(Bogenstudie, AReversedSheetGivesTheSameGains)
{
    ASSERT_TRUE(
        QFile::remove(QDir(ordner()).filePath(QStringLiteral("Tastenzeiten/S1 Morgen.csv"))));
    const auto umgekehrt = [](const QByteArray& text) {
        QList<QByteArray> zeilen = text.split('\n');
        zeilen.removeLast();
        std::reverse(zeilen.begin() + 1, zeilen.end());
        return zeilen.join('\n') + '\n';
    };
    const auto ausfuehren = [&](const QByteArray& text, const QString& wohin) {
        schreiben(bogen(), text);
        Optionen o = optionen();
        o.ziel = tmp.filePath(wohin);
        const Ablauf ab = AuswertungAusfuehren(o);
        EXPECT_EQ(ab.rueckgabe, 2) << ab.fehler.join(QLatin1Char('\n')).toStdString(); // the check
        std::map<QString, QStringList> t;
        for (const char* datei : {"Probanden.csv", "Gruppen.csv", "Sitzungen.csv"}) {
            t[datei] = tabelle(QDir(o.ziel).filePath(datei));
            std::sort(t[datei].begin() + 1, t[datei].end());
        }
        return std::pair{t, ab.fehler.join(QLatin1Char('\n'))};
    };
    const QStringList s1 = {"S1"};
    // Without an order: S1 has no gain, whichever row comes first; S2, W1 and W2 keep theirs.
    const auto [ohne, hinweise] = ausfuehren(bogenText, QStringLiteral("ohne"));
    EXPECT_EQ(ausfuehren(umgekehrt(bogenText), QStringLiteral("ohne2")).first, ohne);
    EXPECT_TRUE(hinweise.contains(QStringLiteral("die Sitzungen von Proband „S1“ eindeutig")))
        << hinweise.toStdString();
    const QStringList p = ohne.at("Probanden.csv");
    EXPECT_EQ(zeilenVon(p, QStringLiteral("S1;")).value(0).section(QLatin1Char(';'), 0, 4),
              QStringLiteral("S1;Schlaf;rechts;0;2"));
    EXPECT_EQ(spalte(p, QStringLiteral("Offline-Gewinn 1-2 letzte N")),
              (QStringList{"", "2,000000", "0,500000", "-0,500000"}));
    EXPECT_EQ(zeilenVon(ohne.at("Gruppen.csv"), QStringLiteral("Schlaf;Offline-Gewinn letzte N;"))
                  .value(0)
                  .section(QLatin1Char(';'), 4, 5),
              QStringLiteral("1;2,000"));

    // With an order column, in either row order, S1's gains as its start times give them.
    QByteArray geordnet;
    for (const QByteArray& z : bogenText.split('\n')) {
        if (z.isEmpty())
            continue;
        const QByteArray ohneCr = z.chopped(1);
        const char* nr = ohneCr.startsWith("Name")   ? "Reihenfolge"
                         : ohneCr.contains("Abend")  ? (ohneCr.startsWith('W') ? "2" : "1")
                         : ohneCr.contains("Morgen") ? (ohneCr.startsWith('W') ? "1" : "2")
                                                     : "3";
        geordnet += ohneCr + ';' + nr + "\r\n";
    }
    const auto mit = ausfuehren(geordnet, QStringLiteral("mit")).first;
    EXPECT_EQ(ausfuehren(umgekehrt(geordnet), QStringLiteral("mit2")).first, mit);
    const QStringList q = mit.at("Probanden.csv");
    EXPECT_EQ(spalte(q, QStringLiteral("Offline-Gewinn 1-2 letzte N")),
              (QStringList{"1,500000", "2,000000", "0,500000", "-0,500000"}));
    EXPECT_EQ(spalte(q, QStringLiteral("Offline-Gewinn 2-3 letzte N")),
              (QStringList{"1,500000", "", "", ""}));
    EXPECT_EQ(spalte(q, QStringLiteral("Sitzung 2 Name")),
              (QStringList{"S1 Morgen", "S2 Morgen", "W1 Abend", "W2 Abend"}));
}

// A run's end as the analysis computes it from the settings, against whole runs: typed at
// every 50 ms to the end and beyond, the last key recorded lies at most 50 ms before it.
struct Dauer {
    int test, pause, durchgaenge;
};

class Laufdauer : public testing::TestWithParam<Dauer> {};

TEST_P(Laufdauer, AsTheIntervalClockRunsIt)
{
    const Dauer& d = GetParam();
    QTemporaryDir tmp;
    const std::vector<std::vector<GeplanteTaste>> tasten(static_cast<std::size_t>(d.durchgaenge),
                                                         sequenzen(d.test * 4 + 8, 50));
    const Laufdaten lauf =
        virtuellerLauf(tmp.path(), QStringLiteral("X"), d.test, d.pause, tasten, um(21, 20));
    ASSERT_FALSE(lauf.tasten.back().empty());
    const long long letzte = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 lauf.tasten.back().back().ereignis.zeit - lauf.beginnMonoton)
                                 .count();
    const long long dauer = auswertung::LaufdauerMs(d.test, d.pause, d.durchgaenge);
    EXPECT_GE(dauer, letzte);
    EXPECT_LE(dauer, letzte + 50);
}

INSTANTIATE_TEST_SUITE_P(Einstellungen, Laufdauer,
                         testing::Values(Dauer{10, 5, 4}, Dauer{3, 7, 3}, Dauer{4, 4, 3},
                                         Dauer{2, 2, 3}, Dauer{1, 1, 4}, Dauer{30, 20, 2}),
                         [](const auto& info) {
                             return QStringLiteral("T%1P%2x%3")
                                 .arg(info.param.test)
                                 .arg(info.param.pause)
                                 .arg(info.param.durchgaenge)
                                 .toStdString();
                         });

// Settings, interrupted flag and the hours between the sessions in the tables; a column of the
// sheet with a value per session in Sitzungen.csv and BIDS; another setting named in a note.
TEST(Sitzungsangaben, SettingsHoursAndPerSessionColumns)
{
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
    const Laufdaten aAbend = virtuellerLauf(ordner, QStringLiteral("A Abend"), 10, 5,
                                            korrekte({2, 3, 4, 4}), um(21, 20));
    const Laufdaten aMorgen =
        virtuellerLauf(ordner, QStringLiteral("A Morgen"), 10, 5, korrekte({5, 5, 6}), um(22, 8));
    virtuellerLauf(ordner, QStringLiteral("B Abend"), 8, 5, korrekte({2, 2, 3, 3}), um(21, 21));
    virtuellerLauf(ordner, QStringLiteral("B Morgen"), 10, 5, korrekte({4, 4, 4}), um(22, 9));
    virtuellerLauf(ordner, QStringLiteral("C Abend"), 10, 5, korrekte({1, 2, 3, 3}), um(21, 22));
    virtuellerLauf(ordner, QStringLiteral("C Morgen"), 10, 5, korrekte({3, 3, 3}), um(22, 10));
    schreiben(tmp.filePath(QStringLiteral("Studie.csv")),
              "Name;Proband;Sitzung;Gruppe;Alter;M\xFC\x64igkeit;beginn\r\n"
              "A Abend;A;Abend;Schlaf;23;3;p\xFCnktlich\r\nA Morgen;A;Morgen;Schlaf;;5;sp\xE4t\r\n"
              "B Abend;B;Abend;Schlaf;31;2;\r\nB Morgen;B;Morgen;Schlaf;31;4;\r\n"
              "C Abend;C;Abend;Schlaf;27;6;\r\nC Morgen;C;Morgen;Schlaf;;6;\r\n");
    Optionen o;
    o.ordner = {ordner};
    o.ziel = tmp.filePath(QStringLiteral("Zusammenfassung"));
    o.studienbogen = tmp.filePath(QStringLiteral("Studie.csv"));
    o.bids = tmp.filePath(QStringLiteral("bids"));
    o.n = 2;
    o.ohneBilder = true;
    const Ablauf ab = AuswertungAusfuehren(o);
    ASSERT_EQ(ab.rueckgabe, 0) << ab.fehler.join(QLatin1Char('\n')).toStdString();
    const QString hinweise = ab.fehler.join(QLatin1Char('\n'));
    EXPECT_TRUE(hinweise.contains(
        QStringLiteral("Hinweis: Gruppe „Schlaf“, Sitzung 1: andere Einstellungen als die übrigen "
                       "2 Sitzungen (Testintervall 10 s, Pause 5 s, 4 Durchgänge geplant) haben "
                       "„B Abend“ (Testintervall 8 s, Pause 5 s, 4 Durchgänge geplant)")))
        << hinweise.toStdString();
    EXPECT_FALSE(hinweise.contains(QStringLiteral("Sitzung 2: andere"))) << hinweise.toStdString();
    EXPECT_TRUE(hinweise.contains(QStringLiteral("Die Spalte „Müdigkeit“ hat je Sitzung eigene "
                                                 "Werte (Proband „A“: Zeile 2 „3“, Zeile 3 „5“)")))
        << hinweise.toStdString();

    // The evening ends 50.8 s after its ENTER (10 s, then three times a pause of 3.7 s and a
    // test interval of 9.9 s); the morning's ENTER comes 12 h after the evening's.
    // As the tables write them with ";": a decimal comma.
    const auto rund = [](double h) {
        return QString::number(h, 'f', 3).replace(QLatin1Char('.'), QLatin1Char(','));
    };
    const double stunden =
        static_cast<double>(aAbend.beginn.addMSecs(50'800).msecsTo(aMorgen.beginn)) / 3.6e6;
    ASSERT_EQ(rund(stunden), QStringLiteral("11,986"));

    const QStringList s = tabelle(QDir(o.ziel).filePath(QStringLiteral("Sitzungen.csv")));
    const auto spalte = [](const QStringList& t, const QString& kopf) {
        const qsizetype i = t.value(0).split(QLatin1Char(';')).indexOf(kopf);
        EXPECT_GE(i, 0) << kopf.toStdString();
        QStringList werte;
        for (qsizetype z = 1; z < t.size(); ++z)
            werte.append(t[z].split(QLatin1Char(';')).value(i));
        return werte;
    };
    EXPECT_EQ(spalte(s, QStringLiteral("Name")),
              (QStringList{"A Abend", "A Morgen", "B Abend", "B Morgen", "C Abend", "C Morgen"}));
    EXPECT_EQ(spalte(s, QStringLiteral("Testintervall [s]")),
              (QStringList{"10", "10", "8", "10", "10", "10"}));
    EXPECT_EQ(spalte(s, QStringLiteral("Pause [s]")), QStringList(6, QStringLiteral("5")));
    EXPECT_EQ(spalte(s, QStringLiteral("geplante Durchgänge")),
              (QStringList{"4", "3", "4", "3", "4", "3"}));
    EXPECT_EQ(spalte(s, QStringLiteral("unterbrochen")), QStringList(6, QStringLiteral("0")));
    // B's evening of 8 s intervals ends after 42.8 s (8 s, three times 3.7 s and 7.9 s).
    EXPECT_EQ(spalte(s, QStringLiteral("Abstand zur vorigen Sitzung [h]")),
              (QStringList{"", rund(stunden), "", rund(12 - 42.8 / 3600), "", rund(stunden)}));
    EXPECT_EQ(spalte(s, QStringLiteral("Müdigkeit")), (QStringList{"3", "5", "2", "4", "6", "6"}));
    // A column named like one of the table's keeps to its own header.
    EXPECT_EQ(spalte(s, QStringLiteral("beginn (Studienbogen)")),
              (QStringList{"pünktlich", "spät", "", "", "", ""}));
    const QStringList p = tabelle(QDir(o.ziel).filePath(QStringLiteral("Probanden.csv")));
    EXPECT_EQ(spalte(p, QStringLiteral("Alter")), (QStringList{"23", "31", "27"}));
    EXPECT_FALSE(p.value(0).contains(QStringLiteral("Müdigkeit"))) << p.value(0).toStdString();
    EXPECT_EQ(spalte(p, QStringLiteral("Abstand 1-2 [h]")),
              (QStringList{rund(stunden), rund(12 - 42.8 / 3600), rund(stunden)}));

    const QDir bids(o.bids);
    EXPECT_EQ(tsv(bids.filePath(QStringLiteral("sub-A/sub-A_sessions.tsv"))),
              (QStringList{"session_id\tacq_time\tsource_name\tsequence\ttrials\ttest_interval\t"
                           "pause_interval\tinterrupted\thours_since_previous\tmuedigkeit\tbeginn",
                           "ses-Abend\t2026-12-21T20:00:01\tA Abend\t41324\t4\t10\t5\t0\tn/a\t3\t"
                           "pünktlich",
                           "ses-Morgen\t2026-12-22T08:00:01\tA Morgen\t41324\t3\t10\t5\t0\t" +
                               QString::number(stunden, 'f', 3) + "\t5\tspät"}));
    EXPECT_EQ(
        tsv(bids.filePath(QStringLiteral("sub-B/sub-B_sessions.tsv"))).value(1).section('\t', -2),
        QStringLiteral("2\tn/a"));
    const QJsonObject seitenwagen =
        QJsonDocument::fromJson(lesen(bids.filePath(QStringLiteral("sub-A/sub-A_sessions.json"))))
            .object();
    EXPECT_EQ(seitenwagen.value("hours_since_previous").toObject().value("Units"),
              QStringLiteral("h"));
    EXPECT_EQ(seitenwagen.value("muedigkeit").toObject().value("LongName"),
              QStringLiteral("Müdigkeit"));
    EXPECT_TRUE(seitenwagen.value("interrupted").toObject().contains("Levels"));
    const QString teilnehmer =
        QString::fromUtf8(lesen(bids.filePath(QStringLiteral("participants.tsv"))));
    EXPECT_FALSE(teilnehmer.contains(QStringLiteral("muedigkeit"))) << teilnehmer.toStdString();
}

TEST_F(Bogenstudie, ABadSheetIsRefusedWithEveryFaultAndNothingWritten)
{
    schreiben(bogen(), "Name;Proband;Sitzung\r\nS1 Abend;S1;Abend\r\nS1 Morgen;S1;Abend\r\n"
                       "S2 Abend;;Abend\r\n");
    Ablauf ab = AuswertungAusfuehren(optionen());
    EXPECT_EQ(ab.rueckgabe, 1);
    ASSERT_EQ(ab.fehler.size(), 1);
    // One fault a line.
    EXPECT_EQ(
        ab.fehler[0].split(QLatin1Char('\n')),
        (QStringList{
            QStringLiteral("Studienbogen „%1“, 2 Fehler:").arg(QDir::toNativeSeparators(bogen())),
            "  Zeile 3: Proband „S1“ hat die Sitzung „Abend“ schon in Zeile 2.",
            "  Zeile 4: leer ist Proband.", "Nichts wurde geschrieben."}));
    EXPECT_FALSE(QFileInfo::exists(ziel()));

    Optionen mitPaar = optionen();
    mitPaar.paare = {{QStringLiteral("S1 Abend"), QStringLiteral("S1 Morgen")}};
    ab = AuswertungAusfuehren(mitPaar);
    EXPECT_EQ(ab.rueckgabe, 1);
    EXPECT_TRUE(ab.fehler.join(QLatin1Char(' ')).contains(QStringLiteral("--studie")));
    Optionen fehlt = optionen();
    fehlt.studienbogen = tmp.filePath(QStringLiteral("gibtsnicht.csv"));
    ab = AuswertungAusfuehren(fehlt);
    EXPECT_EQ(ab.rueckgabe, 1);
    EXPECT_TRUE(ab.fehler.join(QLatin1Char(' ')).contains(QStringLiteral("gibt es nicht")));
    EXPECT_FALSE(QFileInfo::exists(ziel()));
}

} // namespace
} // namespace korvelin::test

int main(int argc, char** argv)
{
    // Drawing text into an image needs a QGuiApplication, so it has to exist before the first test
    // runs and live until the last has ended. It also takes Qt's own options out of the arguments
    // before GoogleTest reads them.
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
