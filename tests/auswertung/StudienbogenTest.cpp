// The study sheet's reader and the grouping of the sessions read into participants.
#include "auswertung/Studienaufbau.h"
#include "tests/support/QtAusgabe.h"

#include <gtest/gtest.h>

#include <string>

namespace korvelin::auswertung {
namespace {

// Name|Proband|Sitzung|Gruppe|further columns|per-session columns of each row, as the reader
// gave them.
std::vector<std::string> zeilenText(const Studienbogen& b)
{
    // Further columns come before the per-session ones, whatever their order in the sheet, and an
    // empty value still takes up its field: B1 without a group gives "B1|B|Abend||30|4|1". The
    // text does not show where one list ends and the next begins, which is why the test compares
    // the names in weitereSpalten and sitzungsSpalten as well.
    std::vector<std::string> z;
    for (const Bogenzeile& r : b.zeilen) {
        QStringList felder = {r.name, r.proband, r.sitzung, r.gruppe};
        felder.append(r.weitere);
        felder.append(r.jeSitzung);
        z.push_back(felder.join(QLatin1Char('|')).toStdString());
    }
    return z;
}

// A sheet the reader must accept, with what it must make of it. The cases fill this by position,
// so a new field belongs at the end with a default, as sitzungsSpalten has; put in earlier, it
// would shift the values of the existing cases.
struct Gueltig {
    // Ends up in the test's name through the lambda of INSTANTIATE_TEST_SUITE_P, so it must be
    // unique within the suite and hold nothing but ASCII letters, digits and underscores.
    const char* fall;
    // Bytes and not a QString, because finding the encoding is part of what is tested. Built from
    // a plain literal, it would end at the first zero byte.
    QByteArray bytes;
    std::vector<std::string> zeilen;
    QStringList weitereSpalten;
    QString hinweis; // a note that must be given; empty: no note
    QStringList sitzungsSpalten = {};
};

// GoogleTest finds this overload through the type of its argument, so it has to stay in the
// namespace of Gueltig. Without it a failing case would be reported as a dump of the object's
// bytes instead of its name.
void PrintTo(const Gueltig& g, std::ostream* os)
{
    *os << g.fall;
}

// Carries no state; a suite of its own keeps these cases apart from those of the refused sheets,
// which have another parameter type and another test body.
class GueltigerBogen : public testing::TestWithParam<Gueltig> {};

TEST_P(GueltigerBogen, RowsAsWritten)
{
    const Gueltig& g = GetParam();
    const BogenGelesen r = StudienbogenLesen(g.bytes);
    // Ends the case when the sheet is refused and prints the reader's messages, which say more
    // than the mismatch of rows that would follow.
    ASSERT_TRUE(r.ok) << r.fehler.join('\n').toStdString();
    EXPECT_EQ(zeilenText(r.bogen), g.zeilen);
    EXPECT_EQ(r.bogen.weitereSpalten, g.weitereSpalten);
    EXPECT_EQ(r.bogen.sitzungsSpalten, g.sitzungsSpalten);
    // An empty hinweis is the strict case: a single note of whatever kind fails it. A hinweis that
    // is set only has to occur somewhere in the joined notes, so further notes pass unnoticed.
    if (g.hinweis.isEmpty())
        EXPECT_TRUE(r.hinweise.isEmpty()) << r.hinweise.join('\n').toStdString();
    else
        EXPECT_TRUE(r.hinweise.join('\n').contains(g.hinweis))
            << r.hinweise.join('\n').toStdString();
}

// Blank lines and lines of spaces yield no row, and header names match in lower case too. Inside
// quotes a delimiter and a line break belong to the value and a doubled quote stands for one. In
// Windows1252 the letters d and e after \xFC are written as \x64\x65 because both are hex digits
// and would otherwise be read as part of the escape; the r in "J\xFCrgen" needs no such care. In
// SpalteJeSitzung A has 3 and 5 on the Stanford-Skala, so that column goes per session, while 23
// and an empty Alter do not contradict each other.
INSTANTIATE_TEST_SUITE_P(
    Faelle, GueltigerBogen,
    testing::Values(Gueltig{"Semikolon",
                            "Name;Proband;Sitzung;Gruppe\r\nP01 Abend;P01;Abend;Schlaf\r\n"
                            "P01 Morgen;P01;Morgen;Schlaf\r\n",
                            {"P01 Abend|P01|Abend|Schlaf", "P01 Morgen|P01|Morgen|Schlaf"},
                            {},
                            {}},
                    Gueltig{"KommaOhneGruppeMitLeerzeilen",
                            "Proband,Sitzung,Name\n\nA,1,A eins\n  \nA,2,A zwei\n",
                            {"A eins|A|1|", "A zwei|A|2|"},
                            {},
                            {}},
                    Gueltig{"TabulatorWeitereSpaltenKopfInKleinbuchstaben",
                            "name\tproband\tsitzung\tAlter\tHand\nX1\tX\tAbend\t23\trechts\n",
                            {"X1|X|Abend||23|rechts"},
                            {"Alter", "Hand"},
                            {}},
                    Gueltig{
                        "AnfuehrungMitTrennzeichenUndZeilenumbruch",
                        "Name;Proband;Sitzung;Notiz\n\"M; 1\";M;1;\"zwei\nZeilen, \"\"so\"\"\"\n"
                        "M2;M;2;\n",
                        {"M; 1|M|1||zwei\nZeilen, \"so\"", "M2|M|2||"},
                        {"Notiz"},
                        {}},
                    Gueltig{"Utf8MitBom",
                            "\xEF\xBB\xBFName;Proband;Sitzung\nJ\xC3\xBCrgen A;J\xC3\xBCrgen;A\n",
                            {"J\u00fcrgen A|J\u00fcrgen|A|"},
                            {},
                            "UTF-8"},
                    Gueltig{"Windows1252",
                            "Name;Proband;Sitzung;Gruppe\nJ\xFCrgen A;J\xFCrgen;A;M\xFC\x64\x65\n",
                            {"J\u00fcrgen A|J\u00fcrgen|A|M\u00fcde"},
                            {},
                            "Windows-1252"},
                    // A sleepiness rating differs between a participant's sessions: per
                    // session; age given once holds for the participant.
                    Gueltig{"SpalteJeSitzung",
                            "Name;Proband;Sitzung;Alter;Stanford-Skala;Reihenfolge\n"
                            "A1;A;Abend;23;3;1\nA2;A;Morgen;;5;2\nB1;B;Abend;30;4;1\n",
                            {"A1|A|Abend||23|3|1", "A2|A|Morgen|||5|2", "B1|B|Abend||30|4|1"},
                            {"Alter"},
                            "Die Spalte „Reihenfolge“ hat je Sitzung eigene Werte (Proband „A“: "
                            "Zeile 2 „1“, Zeile 3 „2“)",
                            {"Stanford-Skala", "Reihenfolge"}}),
    [](const auto& info) { return std::string(info.param.fall); });

// A sheet the reader must refuse. A case may hold several faults at once, since the reader is
// expected to go on after the first and report them together.
struct Ungueltig {
    const char* fall;
    QByteArray bytes;
    QStringList meldungen; // each must be part of one message
};

void PrintTo(const Ungueltig& u, std::ostream* os)
{
    *os << u.fall;
}

class UngueltigerBogen : public testing::TestWithParam<Ungueltig> {};

TEST_P(UngueltigerBogen, RefusedWithEveryFault)
{
    const Ungueltig& u = GetParam();
    const BogenGelesen r = StudienbogenLesen(u.bytes);
    EXPECT_FALSE(r.ok);
    // A refused sheet hands over no rows, not even the faultless ones, so a caller cannot go on
    // with half a study by mistake.
    EXPECT_TRUE(r.bogen.zeilen.empty());
    // The count catches a message too many, such as a fault reported twice or one that only
    // follows from another; the loop below then looks for the wording. Joining with line breaks
    // keeps an expected piece from matching across two messages.
    EXPECT_EQ(r.fehler.size(), u.meldungen.size()) << r.fehler.join('\n').toStdString();
    for (const QString& m : u.meldungen)
        EXPECT_TRUE(r.fehler.join('\n').contains(m))
            << m.toStdString() << " fehlt in: " << r.fehler.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, UngueltigerBogen,
    testing::Values(
        Ungueltig{"Leer", "", {"ist leer"}},
        Ungueltig{"NurKopf", "Name;Proband;Sitzung\n", {"nennt keine Sitzung"}},
        Ungueltig{"SpaltenFehlen", "Name;Gruppe\nA;B\n", {"fehlt Proband, Sitzung"}},
        Ungueltig{"SpalteDoppelt",
                  "Name;Proband;Sitzung;Gruppe;gruppe\nA;A;1;x;y\n",
                  {"„gruppe“ steht zweimal"}},
        Ungueltig{"AlleFehlerDerZeilen",
                  "Name;Proband;Sitzung;Gruppe\n"
                  "A1;A;1;Schlaf\n"
                  "A1;B;1;Wach\n"   // line 3: name again
                  "A2;A;1;Schlaf\n" // line 4: A's session 1 again
                  "A3;A;2;Wach\n"   // line 5: A in another group
                  ";C;1;Wach\n"     // line 6: no name
                  "C2;C\n",         // line 7: too few fields
                  {"Zeile 3: der Name „A1“ steht schon in Zeile 2",
                   "Zeile 4: Proband „A“ hat die Sitzung „1“ schon in Zeile 2",
                   "Zeile 5: Proband „A“ steht in Zeile 2 in der Gruppe „Schlaf“, hier in „Wach“",
                   "Zeile 6: leer ist Name", "Zeile 7 hat 2 Felder, die Kopfzeile 4"}},
        Ungueltig{"WeitereSpalteWieEineDerProbandentabelle",
                  "Name;Proband;Sitzung;N;Sitzung 1;Alter\nA1;A;1;3;x;23\n",
                  {"„N“ ist eine Spalte der Probandentabelle",
                   "„Sitzung 1“ ist eine Spalte der Probandentabelle"}},
        Ungueltig{"ReihenfolgeUndTerminUnlesbar",
                  "Name;Proband;Sitzung;Reihenfolge;Datum\nA1;A;1;eins;2026-12-21\n"
                  "A2;A;2;2;22/12/2026\nA3;A;3;3;2026-02-30\nA4;A;4;4;21.12.2026 25:00\n",
                  {"Zeile 2: „eins“ in der Spalte „Reihenfolge“ ist keine ganze Zahl",
                   "Zeile 3: „22/12/2026“ ist kein Datum", "Zeile 4: „2026-02-30“ ist kein Datum",
                   "Zeile 5: „21.12.2026 25:00“ ist kein Datum"}},
        Ungueltig{"ZweiSpaltenDerReihenfolge",
                  "Name;Proband;Sitzung;Reihenfolge;Order;Uhrzeit\nA1;A;1;1;1;08:00\n",
                  {"die Spalten „Reihenfolge“ und „Order“ geben beide",
                   "„Uhrzeit“ gibt eine Uhrzeit, aber keine Spalte ein Datum"}},
        Ungueltig{"OffeneAnfuehrung",
                  "Name;Proband;Sitzung\nA1;A;1\n\"A2;A;2\n",
                  {"Zeile 3: das Anführungszeichen wird nicht geschlossen"}}),
    [](const auto& info) { return std::string(info.param.fall); });

// Builds a session with no more than the grouping needs in these tests: the name that links it to
// a row of the sheet, its start, and whether the run was interrupted.
Sitzung sitzung(const QString& name, const QString& beginn, bool unterbrochen = false)
{
    Sitzung s;
    s.name = name;
    s.unterbrochen = unterbrochen;
    // An empty beginn leaves s.tasten as it was constructed. This stands for a session without its
    // key times file, which is a different thing from key data holding an empty start.
    if (!beginn.isEmpty()) {
        Tastendaten t;
        t.beginn = beginn;
        s.tasten = t;
    }
    return s;
}

// code/group: label=session index, ... per participant; its sessions without a place after "|".
std::vector<std::string> aufbauText(const Studienaufbau& a)
{
    // The number after "=" is the session's index in the vector given to the grouping, not its row
    // in the sheet. Both lists keep the order the grouping gave them, so comparing the text checks
    // the order as well.
    std::vector<std::string> z;
    for (const Proband& p : a.probanden) {
        const auto text = [](const std::vector<Teilnahme>& liste) {
            QStringList teile;
            for (const Teilnahme& t : liste)
                teile.append(QStringLiteral("%1=%2").arg(t.label).arg(t.sitzung));
            return teile.join(", ");
        };
        // With no placed session the text after the colon is empty, and the blank of ": " meets
        // the one of " | ". That is why expected values such as "P2/W:  | Abend=5, Morgen=1" have
        // two spaces.
        QString zeile =
            p.code + QLatin1Char('/') + p.gruppe + QStringLiteral(": ") + text(p.sitzungen);
        if (!p.ohneStelle.empty())
            zeile += QStringLiteral(" | ") + text(p.ohneStelle);
        z.push_back(zeile.toStdString());
    }
    return z;
}

// One study with each kind of mismatch between sheet and files: rows out of time order, a row
// without a session ("Fehlt"), a session without a row ("Fremd") and a session without a start
// ("P2 a").
TEST(Studienaufbau, SessionsInTimeOrderNotSheetOrderAndEveryStrayNamed)
{
    const BogenGelesen b = StudienbogenLesen("Name;Proband;Sitzung;Gruppe;Alter\n"
                                             "P1 spaet;P1;Nachtrag;S;\n"
                                             "P1 frueh;P1;Abend;S;23\n"
                                             "P1 mitte;P1;Morgen;S;\n"
                                             "P2 a;P2;Abend;W;31\n"
                                             "P2 b;P2;Morgen;W;31\n"
                                             "Fehlt;P3;Abend;W;40\n");
    // A refused sheet has no rows, and the expectations below would then fail for a reason that
    // has nothing to do with the grouping.
    ASSERT_TRUE(b.ok);
    // The expected texts count positions in this list, so moving an entry changes them. P1 starts
    // on the 21st at index 2, on the 22nd at index 0 and on the 29th at index 4, hence "Abend=2,
    // Morgen=0, Nachtrag=4", although the sheet lists Nachtrag first.
    const std::vector<Sitzung> s = {
        sitzung("P1 mitte", "2026-12-22 08:00:00"), sitzung("P2 b", "2026-12-22 09:00:00"),
        sitzung("P1 frueh", "2026-12-21 20:00:00"), sitzung("Fremd", "2026-12-21 20:00:00"),
        sitzung("P1 spaet", "2026-12-29 08:00:00"), sitzung("P2 a", "")};
    // P3 gets no entry among the participants, since the only row naming it has no session; it
    // shows up in a note alone.
    const Studienaufbau a = AufbauNachBogen(b.bogen, s);
    // P2's session "a" has no start time and the sheet no order: neither has a place.
    EXPECT_EQ(aufbauText(a), (std::vector<std::string>{"P1/S: Abend=2, Morgen=0, Nachtrag=4",
                                                       "P2/W:  | Abend=5, Morgen=1"}));
    // A further column given on one of a participant's rows holds for the participant.
    EXPECT_EQ(a.weitereSpalten, QStringList{QStringLiteral("Alter")});
    // Only one of P1's three rows gives an age, and it is not the first, so the value has to be
    // gathered over all the rows. P2 gives 31 twice, which is no contradiction.
    EXPECT_EQ(a.probanden[0].weitere, QStringList{QStringLiteral("23")});
    EXPECT_EQ(a.probanden[1].weitere, QStringList{QStringLiteral("31")});
    const QString hinweise = a.hinweise.join('\n');
    EXPECT_TRUE(hinweise.contains(QStringLiteral("ohne Dateien: „Fehlt“")))
        << hinweise.toStdString();
    EXPECT_TRUE(hinweise.contains(QStringLiteral("ohne Zeile im Studienbogen")) &&
                hinweise.contains(QStringLiteral("„Fremd“")))
        << hinweise.toStdString();
    EXPECT_TRUE(hinweise.contains(QStringLiteral("Ohne Beginnzeit (keine Tastenzeiten-Datei) ist "
                                                 "„P2 a“, und keine Spalte des Studienbogens "
                                                 "ordnet die Sitzungen von Proband „P2“")))
        << hinweise.toStdString();
    // The lookup goes from a session's index to its participant, and through the optional second
    // argument to the session's place in the study. Each ASSERT_NE has to come before t is read,
    // as t starts out null.
    const Teilnahme* t = nullptr;
    ASSERT_NE(a.probandDer(4, &t), nullptr);
    EXPECT_EQ(a.probandDer(4)->code, QStringLiteral("P1"));
    EXPECT_EQ(t->label, QStringLiteral("Nachtrag"));
    // Session 5 has no place in the order but still belongs to P2, so the lookup must cover
    // ohneStelle too. Session 3, "Fremd", belongs to nobody and gives null.
    ASSERT_NE(a.probandDer(5, &t), nullptr);
    EXPECT_EQ(t->label, QStringLiteral("Abend"));
    EXPECT_EQ(a.probandDer(3), nullptr);
}

// A participant's sessions where one lacks a start time: by the sheet's order or date, or
// without a place; an interrupted run never has one. The rows' order never counts: every case
// gives the same with its rows reversed.
struct Ordnung {
    const char* fall;
    // Without its line break, which the test adds along with those of the rows.
    QByteArray kopf;
    // Kept apart from the header so that the test can turn the rows round while the header stays
    // on top.
    QList<QByteArray> zeilen;
    // Stays in the same order in both passes, so the indexes in aufbau hold for the reversed sheet
    // too.
    std::vector<Sitzung> sitzungen;
    // The text of the case's one participant; a second one in the result would fail the
    // comparison.
    std::string aufbau;
    QString hinweis;
};

void PrintTo(const Ordnung& o, std::ostream* os)
{
    *os << o.fall;
}

class Ordnen : public testing::TestWithParam<Ordnung> {};

TEST_P(Ordnen, ByTimeOrderOrDateNeverByRows)
{
    const Ordnung& o = GetParam();
    // The second pass writes the same rows from last to first: with three rows, i = 0 takes row 2
    // and i = 2 takes row 0. Since both passes expect the same text, the order within ohneStelle
    // must not depend on the rows either.
    for (const bool umgekehrt : {false, true}) {
        QByteArray bytes = o.kopf + '\n';
        for (qsizetype i = 0; i < o.zeilen.size(); ++i)
            bytes += o.zeilen[umgekehrt ? o.zeilen.size() - 1 - i : i] + '\n';
        const BogenGelesen b = StudienbogenLesen(bytes);
        // Leaves the whole test and not just this pass, so a sheet refused in the first pass is
        // not tried in reverse.
        ASSERT_TRUE(b.ok) << b.fehler.join('\n').toStdString();
        const Studienaufbau a = AufbauNachBogen(b.bogen, o.sitzungen);
        EXPECT_EQ(aufbauText(a), std::vector<std::string>{o.aufbau}) << "umgekehrt " << umgekehrt;
        const QString hinweise = a.hinweise.join('\n');
        if (o.hinweis.isEmpty())
            EXPECT_TRUE(hinweise.isEmpty()) << hinweise.toStdString();
        else
            EXPECT_TRUE(hinweise.contains(o.hinweis)) << hinweise.toStdString();
    }
}

// As long as each session has a start, the starts decide, and a column that disagrees only causes
// a note. In NachReihenfolge A2 has none, so the column's 1, 2, 3 give the indexes 2, 1, 0. Order
// numbers need not be consecutive: 10 and 20 serve as well. In NachDatumNebenBeginn A1 is placed
// by its start and A2 by "22.12.26", read as 2026. A time may stand in its own column or behind
// the date, as for A3. Equal order numbers settle nothing, and then both sessions lose their
// place, including the one with a start.
INSTANTIATE_TEST_SUITE_P(
    Faelle, Ordnen,
    testing::Values(
        Ordnung{"BeginnGiltVorDerSpalte",
                "Name;Proband;Sitzung;Reihenfolge",
                {"A1;A;Abend;2", "A2;A;Morgen;1"},
                {sitzung("A1", "2026-12-21 20:00:00"), sitzung("A2", "2026-12-22 08:00:00")},
                "A/: Abend=0, Morgen=1",
                "die Spalte „Reihenfolge“ ordnet die Sitzungen von Proband „A“ anders als ihr "
                "Beginn"},
        Ordnung{"NachReihenfolge",
                "Name;Proband;Sitzung;Reihenfolge",
                {"A1;A;Abend;1", "A2;A;Morgen;2", "A3;A;Nachmittag;3"},
                {sitzung("A3", "2026-12-22 15:00:00"), sitzung("A2", ""),
                 sitzung("A1", "2026-12-21 20:00:00")},
                "A/: Abend=2, Morgen=1, Nachmittag=0",
                "stehen in der Reihenfolge der Spalte „Reihenfolge“"},
        Ordnung{"NachEnglischerSpalte",
                "Name,Proband,Sitzung,Session number",
                {"A1,A,Abend,10", "A2,A,Morgen,20"},
                {sitzung("A2", ""), sitzung("A1", "")},
                "A/: Abend=1, Morgen=0",
                "Spalte „Session number“"},
        Ordnung{"NachDatumNebenBeginn",
                "Name;Proband;Sitzung;Datum",
                {"A1;A;Abend;21.12.2026", "A2;A;Morgen;22.12.26"},
                {sitzung("A2", ""), sitzung("A1", "2026-12-21 20:00:00")},
                "A/: Abend=1, Morgen=0",
                "stehen nach ihrem Beginn und dem Datum der Spalte „Datum“"},
        Ordnung{"NachDatumUndUhrzeit",
                "Name;Proband;Sitzung;Date;Time",
                {"A1;A;Morgen;2026-12-22;08:00", "A2;A;Nachmittag;2026-12-22;15:00",
                 "A3;A;Abend;2026-12-21 20:00;"},
                {sitzung("A1", ""), sitzung("A2", ""), sitzung("A3", "")},
                "A/: Abend=2, Morgen=0, Nachmittag=1",
                "Spalte „Date“"},
        // A day without a time against a start on that day: which came first is unknown.
        Ordnung{"DatumAmTagDesBeginnsOhneUhrzeit",
                "Name;Proband;Sitzung;Datum",
                {"A1;A;Morgen;2026-12-22", "A2;A;Nachmittag;2026-12-22"},
                {sitzung("A1", "2026-12-22 08:00:00"), sitzung("A2", "")},
                "A/:  | Morgen=0, Nachmittag=1",
                "bleiben ohne Stelle, ohne Offline-Gewinn"},
        Ordnung{"GleicheReihenfolgeOhneDatum",
                "Name;Proband;Sitzung;Nr.",
                {"A1;A;Abend;1", "A2;A;Morgen;1"},
                {sitzung("A1", ""), sitzung("A2", "2026-12-22 08:00:00")},
                "A/:  | Abend=0, Morgen=1",
                "Ohne Beginnzeit (keine Tastenzeiten-Datei) ist „A1“"},
        Ordnung{"Unterbrochen",
                "Name;Proband;Sitzung;Gruppe",
                {"P05 Abend;P05;Abend;Schlaf", "P05 Morgen (unterbrochen);P05;Morgen;Schlaf"},
                {sitzung("P05 Abend", "2026-12-21 20:00:00"),
                 sitzung("P05 Morgen (unterbrochen)", "2026-12-22 08:00:00", true)},
                "P05/Schlaf: Abend=0 | Morgen=1",
                "„P05 Morgen (unterbrochen)“ (Proband „P05“, Sitzung „Morgen“) bleibt eine "
                "Sitzung des Probanden ohne Stelle, ohne Offline-Gewinn"},
        // Its complete repeat takes its place.
        Ordnung{"UnterbrochenUndWiederholt",
                "Name;Proband;Sitzung",
                {"P05 Abend;P05;Abend", "P05 Morgen (unterbrochen);P05;Morgen abgebrochen",
                 "P05 Morgen;P05;Morgen"},
                {sitzung("P05 Morgen", "2026-12-22 08:30:00"),
                 sitzung("P05 Morgen (unterbrochen)", "2026-12-22 08:00:00", true),
                 sitzung("P05 Abend", "2026-12-21 20:00:00")},
                "P05/: Abend=2, Morgen=0 | Morgen abgebrochen=1",
                "unterbrochener Lauf steht in keinem Paar"}),
    [](const auto& info) { return std::string(info.param.fall); });

// The other way into the same structure: each pair becomes a participant whose labels are Training
// and Retest, and a session in no pair becomes a participant of its own.
TEST(Studienaufbau, WithoutASheetAPairIsOneParticipantOfTwoSessions)
{
    const std::vector<Sitzung> s = {sitzung("A Morgen", "2026-12-22 08:00:00"),
                                    sitzung("Allein", ""),
                                    sitzung("A Abend", "2026-12-21 20:00:00")};
    // The pair X and Y matches none of the sessions and must leave no participant behind. "Allein"
    // is in no pair, so its name serves as the code and its only session is labelled "1".
    const Studienaufbau a = AufbauNachPaaren({{"A Abend", "A Morgen"}, {"X", "Y"}}, s);
    EXPECT_EQ(aufbauText(a),
              (std::vector<std::string>{"A/: Training=2, Retest=0", "Allein/: 1=1"}));
    EXPECT_FALSE(a.mitBogen);
    // Two pairs of one beginning: the second keeps its training's name as its code.
    const std::vector<Sitzung> vier = {sitzung("A 1", ""), sitzung("A 2", ""), sitzung("A 3", ""),
                                       sitzung("A 4", "")};
    // None of the four has a start time, so Training before Retest follows from the pair alone.
    // Both pairs would be called "A"; the first one takes it.
    EXPECT_EQ(aufbauText(AufbauNachPaaren({{"A 1", "A 2"}, {"A 3", "A 4"}}, vier)),
              (std::vector<std::string>{"A/: Training=0, Retest=1", "A 3/: Training=2, Retest=3"}));
}

TEST(Studienaufbau, APairsCodeIsTheWholeWordsBothNamesBeginWith)
{
    // The names already taken by sessions. "P02" is one of them, which rules it out as the code of
    // the pair "P02 A" and "P02 B"; "P01 Abend" does not stand in the way of the shorter "P01".
    const std::vector<Sitzung> s = {sitzung("P02", ""), sitzung("P01 Abend", "")};
    // When no common beginning can be used, the code falls back on the training's whole name.
    // "Anna" and "Andreas" share the letters "An" but no word, so "Anna" comes from this fallback
    // and not from a shortening.
    const struct {
        Paar paar;
        QString code;
    } faelle[] = {{{"P01 Abend", "P01 Morgen"}, "P01"},
                  {{"Anna Maria 1", "Anna Maria 2"}, "Anna Maria"},
                  {{"Anna", "Andreas"}, "Anna"},           // no whole word in common
                  {{"Abend P7", "Morgen P7"}, "Abend P7"}, // only a common beginning counts
                  {{"P02 A", "P02 B"}, "P02 A"}};          // "P02" is a session of its own
    for (const auto& f : faelle)
        EXPECT_EQ(PaarCode(f.paar, s), f.code) << f.paar.training.toStdString();
}

} // namespace
} // namespace korvelin::auswertung
