// A study with a study sheet: participants with two or three sessions in two groups, from whole
// runs in virtual time, through the tables and plots of korvelin-auswertung.
#include "auswertung/Auswertung.h"
#include "auswertung/Kennwerte.h"
#include "tests/auswertung/Studienlauf.h"
#include "tests/auswertung/Tabellenlesen.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace korvelin::test {
namespace {

using auswertung::Ablauf;
using auswertung::AuswertungAusfuehren;
using auswertung::Optionen;

std::vector<std::vector<GeplanteTaste>> korrekte(std::initializer_list<int> k)
{
    std::vector<std::vector<GeplanteTaste>> d;
    for (const int anzahl : k)
        d.push_back(sequenzen(anzahl));
    return d;
}

QDateTime um(int tag, int stunde)
{
    return QDateTime(QDate(2026, 12, tag), QTime(stunde, 0, 0));
}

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
        schreiben(bogen(), "Name;Proband;Sitzung;Gruppe;H\xE4ndigkeit\r\n"
                           "S1 Nachmittag;S1;Nachmittag;Schlaf;\r\n"
                           "S1 Morgen;S1;Morgen;Schlaf;rechts\r\n"
                           "S1 Abend;S1;Abend;Schlaf;\r\n"
                           "S2 Abend;S2;Abend;Schlaf;links\r\n"
                           "S2 Morgen;S2;Morgen;Schlaf;links\r\n"
                           "W1 Morgen;W1;Morgen;Wach;rechts\r\n"
                           "W1 Abend;W1;Abend;Wach;rechts\r\n"
                           "W2 Abend;W2;Abend;Wach;rechts\r\n"
                           "W2 Morgen;W2;Morgen;Wach;rechts\r\n"
                           "S3 Abend;S3;Abend;Schlaf;links\r\n");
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
                                         "95 %-KI oben"));
    // Sleep: gains 1.5 and 2.0: SD 0.354, SE 0.25, t(0.975; 1) = 12.706. Wake: 0.5 and -0.5.
    // The third session only S1 has: n = 1, no spread.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Schlaf;Offline-Gewinn letzte N;")),
              (QStringList{"Schlaf;Offline-Gewinn letzte N;1-2;Abend-Morgen;2;1,750;0,354;0,250;"
                           "-1,427;4,927",
                           "Schlaf;Offline-Gewinn letzte N;2-3;Morgen-Nachmittag;1;1,500;;;;"}));
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Wach;Offline-Gewinn letzte N;")),
              (QStringList{"Wach;Offline-Gewinn letzte N;1-2;Morgen-Abend;2;0,000;0,707;0,500;"
                           "-6,353;6,353"}));
    // Each session's mean correct sequences: S1 3.5 and S2 3.5 in the evening; mornings 6.0
    // and 6.0.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Schlaf;korrekte Sequenzen Mittelwert;")),
              (QStringList{"Schlaf;korrekte Sequenzen Mittelwert;1;Abend;2;3,500;0,000;0,000;"
                           "3,500;3,500",
                           "Schlaf;korrekte Sequenzen Mittelwert;2;Morgen;2;6,000;0,000;0,000;"
                           "6,000;6,000",
                           "Schlaf;korrekte Sequenzen Mittelwert;3;Nachmittag;1;7,500;;;;"}));
    // Both groups, five figures each for the one step they share, three or two session rows.
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Wach;")).size(), 2 + 4);
    EXPECT_EQ(zeilenVon(t, QStringLiteral("Schlaf;")).size(), 3 + 2 * 4);
}

TEST(Gruppenstatistik, TQuantileAsTabulated)
{
    // Two-sided 95 %: the textbook table of Student's t.
    const struct {
        double df, t;
    } tafel[] = {{1, 12.7062}, {2, 4.3027}, {5, 2.5706}, {10, 2.2281}, {30, 2.0423}, {120, 1.9799}};
    for (const auto& z : tafel)
        EXPECT_NEAR(auswertung::TQuantil95(z.df), z.t, 5e-5) << z.df;
    const auto s = auswertung::StreuungBerechnen({1, 2, 3, 4});
    EXPECT_EQ(s.n, 4u);
    EXPECT_DOUBLE_EQ(*s.mittel, 2.5);
    EXPECT_NEAR(*s.sd, 1.290994, 1e-6);
    EXPECT_NEAR(*s.se, 0.645497, 1e-6);
    EXPECT_NEAR(*s.kiUnten, 2.5 - 3.182446 * 0.645497, 1e-5);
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
    EXPECT_EQ(spalte(s, QStringLiteral("Sitzung Nummer")),
              (QStringList{"1", "2", "3", "1", "2", "1", "2", "1", "2", ""}));
    const QStringList d = ausgabe(QStringLiteral("Durchgaenge.csv"));
    EXPECT_TRUE(d.value(0).endsWith(QStringLiteral(";Proband;Sitzung;Gruppe")));
    EXPECT_EQ(zeilenVon(d, QStringLiteral("W2 Abend;")).value(0).section(QLatin1Char(';'), -3),
              QStringLiteral("W2;Abend;Wach"));
    EXPECT_EQ(zeilenVon(d, QStringLiteral("Probelauf;")).value(0).section(QLatin1Char(';'), -3),
              QStringLiteral(";;"));
    const QStringList u = ausgabe(QStringLiteral("Uebergaenge.csv"));
    EXPECT_EQ(zeilenVon(u, QStringLiteral("S1 Morgen;")).value(0).section(QLatin1Char(';'), -3),
              QStringLiteral("S1;Morgen;Schlaf"));
    // The sheet's name without files and the files without a row are said.
    const QString hinweise = ab.fehler.join(QLatin1Char('\n'));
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
    for (const char* datei : {"Sitzungen.csv", "Probanden.csv", "Gruppen.csv", "Durchgaenge.csv",
                              "Uebergaenge.csv", "Pruefung.csv", "Spalten.csv"}) {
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
    int links = std::numeric_limits<int>::max(), rechts = -1;
    for (int y = ab; y < bild.height(); ++y) {
        for (int x = 0; x < bild.width(); ++x) {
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
}

// Enough participants that their plots are drawn by several threads: each plot is its own.
TEST(VieleProbanden, EveryParticipantsPlotIsWrittenAndShowsThatParticipant)
{
    QTemporaryDir tmp;
    const QString ordner = tmp.filePath(QStringLiteral("Auswertungen"));
    QByteArray bogen = "Name;Proband;Sitzung;Gruppe\r\n";
    constexpr int anzahl = 24; // three threads
    for (int p = 0; p < anzahl; ++p) {
        const QString code = QStringLiteral("V%1").arg(p, 2, 10, QLatin1Char('0'));
        // Participant p types p % 4 + 1 sequences in its first session and one more later.
        virtuellerLauf(ordner, code + QStringLiteral(" a"), 3, 2, {sequenzen(p % 4 + 1, 100)},
                       um(21, 20));
        virtuellerLauf(ordner, code + QStringLiteral(" b"), 3, 2, {sequenzen(p % 4 + 2, 100)},
                       um(22, 8));
        bogen += QStringLiteral("%1 a;%1;a;G%2\r\n%1 b;%1;b;G%2\r\n").arg(code).arg(p % 2).toUtf8();
    }
    schreiben(tmp.filePath(QStringLiteral("Studie.csv")), bogen);
    Optionen o;
    o.ordner = {ordner};
    o.ziel = tmp.filePath(QStringLiteral("Zusammenfassung"));
    o.studienbogen = tmp.filePath(QStringLiteral("Studie.csv"));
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
        return bild.copy(0, bild.height() / 5, bild.width(), bild.height() * 4 / 5);
    };
    for (int p = 0; p + 4 < anzahl; p += 3) {
        EXPECT_EQ(flaeche(p), flaeche(p + 4)) << p;
        EXPECT_NE(flaeche(p), flaeche(p + 1)) << p;
    }
}

TEST_F(Bogenstudie, ABadSheetIsRefusedWithEveryFaultAndNothingWritten)
{
    schreiben(bogen(), "Name;Proband;Sitzung\r\nS1 Abend;S1;Abend\r\nS1 Morgen;S1;Abend\r\n"
                       "S2 Abend;;Abend\r\n");
    Ablauf ab = AuswertungAusfuehren(optionen());
    EXPECT_EQ(ab.rueckgabe, 1);
    ASSERT_EQ(ab.fehler.size(), 1);
    EXPECT_TRUE(ab.fehler[0].contains(QStringLiteral("Zeile 3: Proband „S1“ hat die Sitzung "
                                                     "„Abend“ schon in Zeile 2")))
        << ab.fehler[0].toStdString();
    EXPECT_TRUE(ab.fehler[0].contains(QStringLiteral("Zeile 4: leer ist Proband")))
        << ab.fehler[0].toStdString();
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
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
