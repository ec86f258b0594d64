/*
 * Checks how the five texts and two separator options of the setup window become a settings
 * record, or are refused with a message. Most cases are rows of a table: an input built from valid
 * defaults with one or a few fields changed, passed with a locale to the conversion, which reports
 * a result and fills the target record in place. The target starts with recognisable old values,
 * so an acceptance must overwrite them and a refusal must leave them alone. Smaller groups call
 * the upper-casing, the number reading and the name length check directly, the last with file
 * system limits of their own.
 */
#include "settings/Einstellungen.h"
#include "tests/support/QtAusgabe.h"

#include <QLocale>
#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace korvelin {
namespace {

// The two locales differ in the decimal sign, comma against point, and in the thousands sign,
// which are swapped. The number cases rely on exactly this.
const QLocale kDeutsch(QLocale::German, QLocale::Germany);
const QLocale kEnglisch(QLocale::English, QLocale::UnitedStates);

// What the setup window hands over on a Start click.
struct Eingabe {
    // The defaults are accepted as they stand. A case that changes one field is therefore refused
    // or altered because of that field alone.
    QString proband = QStringLiteral("bitte Namen eingeben");
    QString sequenz = QStringLiteral("41324");
    QString test = QStringLiteral("30");
    QString pause = QStringLiteral("20");
    QString wiederholungen = QStringLiteral("12");
    bool komma = false;
    bool semikolon = true;
};

// The result tells whether the input was accepted; the record itself goes into ziel, which the
// caller must have filled beforehand if it wants to see that nothing changed.
Uebernahme uebernehmen(const Eingabe& e, const QLocale& locale, Schnittstelle& ziel)
{
    return EinstellungenUebernehmen(e.proband, e.sequenz, e.test, e.pause, e.wiederholungen,
                                    e.komma, e.semikolon, locale, ziel);
}

// A record as an earlier accepted start left it, to see that a refusal changes nothing.
Schnittstelle frueherAngenommen()
{
    // Each value differs from what the defaults of Eingabe lead to, so a field that was skipped on
    // acceptance, or written before a refusal, shows up in the comparison.
    Schnittstelle s;
    s.Proband = QStringLiteral("Vorher");
    s.Sequenz = QStringLiteral("ABC");
    s.TestIntervall = 7;
    s.PausenIntervall = 8;
    s.Wiederholungen = 9;
    s.Trennzeichen = QStringLiteral(",");
    return s;
}

// Uses EXPECT and not ASSERT, so that one run reports every differing field. A field added to the
// record has to be added here, or the refusal tests will not notice that it changed.
void erwarteGleich(const Schnittstelle& ist, const Schnittstelle& soll)
{
    EXPECT_EQ(ist.Proband, soll.Proband);
    EXPECT_EQ(ist.Sequenz, soll.Sequenz);
    EXPECT_EQ(ist.TestIntervall, soll.TestIntervall);
    EXPECT_EQ(ist.PausenIntervall, soll.PausenIntervall);
    EXPECT_EQ(ist.Wiederholungen, soll.Wiederholungen);
    EXPECT_EQ(ist.Trennzeichen, soll.Trennzeichen);
}

// Starts from fresh defaults on each call, so cases cannot influence each other. The parameter is
// a plain function pointer, which a lambda converts to only if it captures nothing; a case
// therefore has to spell its values out in the lambda or use globals.
Eingabe mit(void (*aendern)(Eingabe&))
{
    Eingabe e;
    aendern(e);
    return e;
}

// The texts are decoded as UTF-8 into strings of their own, so a caller may pass the data of a
// temporary byte array. The numbers must lie within 0 to 255, or the casts would wrap and the
// expectation would silently be a different one.
Schnittstelle erwartet(const char* proband, const char* sequenz, int test, int pause, int wdh,
                       const char* trenner)
{
    Schnittstelle s;
    s.Proband = QString::fromUtf8(proband);
    s.Sequenz = QString::fromUtf8(sequenz);
    s.TestIntervall = static_cast<std::uint8_t>(test);
    s.PausenIntervall = static_cast<std::uint8_t>(pause);
    s.Wiederholungen = static_cast<std::uint8_t>(wdh);
    s.Trennzeichen = QString::fromUtf8(trenner);
    return s;
}

TEST(Schnittstelle, BeginntLeerUndMitNullen)
{
    // Zero is below the smallest accepted value of 1, and empty texts are refused, so a fresh
    // record cannot be mistaken for one that an accepted start has filled.
    const Schnittstelle s;
    EXPECT_TRUE(s.Proband.isEmpty());
    EXPECT_TRUE(s.Sequenz.isEmpty());
    EXPECT_EQ(s.TestIntervall, 0);
    EXPECT_EQ(s.PausenIntervall, 0);
    EXPECT_EQ(s.Wiederholungen, 0);
    EXPECT_TRUE(s.Trennzeichen.isEmpty());
}

// ---- Accepted starts: what lands in the record ----

struct Annahmefall {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique within its instantiation.
    const char* name;
    Eingabe eingabe;
    QLocale locale;
    // The whole record and not just the changed field, so a case also notices side effects on the
    // other fields.
    Schnittstelle soll;
};

// GoogleTest finds this overload through the namespace of the type and calls it to describe the
// parameter. Without it a failure would show the raw bytes of the struct. It has to stay in the
// same namespace as the type; the other case types below have theirs for the same reason.
void PrintTo(const Annahmefall& f, std::ostream* os)
{
    *os << f.name;
}

class Annahme : public ::testing::TestWithParam<Annahmefall> {};

TEST_P(Annahme, FuelltAlleSechsFelder)
{
    // Begins with the old record and not an empty one, so that the old values have to be replaced.
    Schnittstelle ziel = frueherAngenommen();
    const Uebernahme u = uebernehmen(GetParam().eingabe, GetParam().locale, ziel);
    // Stops here on a refusal and prints its message, since the comparisons after it would only
    // add noise.
    ASSERT_TRUE(u) << u.meldung().toStdString();
    EXPECT_FALSE(u.ablehnung.has_value());
    EXPECT_TRUE(u.meldung().isEmpty());
    erwarteGleich(ziel, GetParam().soll);
}

// The longest sequence that is accepted. Being lower case, it also shows that the conversion to
// upper case does not push a text at the limit over it.
const QString k255Zeichen = QString(255, u'x');

// With both separator options set the semicolon wins, and with none set it is the semicolon too,
// although the old record holds a comma. Names are taken over unchanged, with outer spaces and
// case, while the sequence is upper-cased. A single space counts as a filled field. Formula signs
// and device names are harmless to acceptance when they are not at the start or not the whole
// name. The name of 225 bytes is 112 letters of two bytes and one of one byte.
INSTANTIATE_TEST_SUITE_P(
    Einstellungen, Annahme,
    ::testing::Values(
        Annahmefall{"VorgabenDeutsch", Eingabe{}, kDeutsch,
                    erwartet("bitte Namen eingeben", "41324", 30, 20, 12, ";")},
        Annahmefall{"VorgabenEnglisch", Eingabe{}, kEnglisch,
                    erwartet("bitte Namen eingeben", "41324", 30, 20, 12, ";")},
        Annahmefall{"Komma", mit([](Eingabe& e) { e.komma = true, e.semikolon = false; }), kDeutsch,
                    erwartet("bitte Namen eingeben", "41324", 30, 20, 12, ",")},
        Annahmefall{"BeideOptionenSemikolonZuletzt",
                    mit([](Eingabe& e) { e.komma = true, e.semikolon = true; }), kDeutsch,
                    erwartet("bitte Namen eingeben", "41324", 30, 20, 12, ";")},
        Annahmefall{"KeineOptionBleibtImBereich",
                    mit([](Eingabe& e) { e.komma = false, e.semikolon = false; }), kDeutsch,
                    erwartet("bitte Namen eingeben", "41324", 30, 20, 12, ";")},
        Annahmefall{"KleinbuchstabenWerdenGross", mit([](Eingabe& e) { e.sequenz = "abc12xyz"; }),
                    kDeutsch, erwartet("bitte Namen eingeben", "ABC12XYZ", 30, 20, 12, ";")},
        Annahmefall{"UmlauteUndAkzenteWerdenGross",
                    mit([](Eingabe& e) { e.sequenz = QStringLiteral("äöüéàçñšœžÿ"); }), kDeutsch,
                    erwartet("bitte Namen eingeben", "ÄÖÜÉÀÇÑŠŒŽŸ", 30, 20, 12, ";")},
        Annahmefall{"EszettUndMikroBleiben",
                    mit([](Eingabe& e) { e.sequenz = QStringLiteral("straße µ"); }), kDeutsch,
                    erwartet("bitte Namen eingeben", "STRAßE µ", 30, 20, 12, ";")},
        Annahmefall{"SonderzeichenBleiben",
                    mit([](Eingabe& e) { e.sequenz = QStringLiteral("4;1,3 -+"); }), kDeutsch,
                    erwartet("bitte Namen eingeben", "4;1,3 -+", 30, 20, 12, ";")},
        Annahmefall{"NameUnveraendert",
                    mit([](Eingabe& e) { e.proband = QStringLiteral("  anna MÜLLER-Groß"); }),
                    kDeutsch, erwartet("  anna MÜLLER-Groß", "41324", 30, 20, 12, ";")},
        Annahmefall{"NameMitTrennzeichenUndPunktInDerMitte",
                    mit([](Eingabe& e) { e.proband = QStringLiteral("Anna;B. Beispiel"); }),
                    kDeutsch, erwartet("Anna;B. Beispiel", "41324", 30, 20, 12, ";")},
        Annahmefall{"NamenDieNurAnGeraeteErinnern",
                    mit([](Eingabe& e) { e.proband = QStringLiteral("CONrad COM10 LPT NULL"); }),
                    kDeutsch, erwartet("CONrad COM10 LPT NULL", "41324", 30, 20, 12, ";")},
        Annahmefall{"FormelzeichenNichtAmAnfang",
                    mit([](Eingabe& e) { e.proband = QStringLiteral("Anna-Lena =1+2 @B"); }),
                    kDeutsch, erwartet("Anna-Lena =1+2 @B", "41324", 30, 20, 12, ";")},
        Annahmefall{"NameMitEuroZeichen", mit([](Eingabe& e) { e.proband = QStringLiteral("€"); }),
                    kDeutsch, erwartet("€", "41324", 30, 20, 12, ";")},
        Annahmefall{"NurEinLeerzeichenAlsName",
                    mit([](Eingabe& e) { e.proband = QStringLiteral(" "); }), kDeutsch,
                    erwartet(" ", "41324", 30, 20, 12, ";")},
        Annahmefall{"LeerzeichenAmEndeDesNamens",
                    mit([](Eingabe& e) { e.proband = QStringLiteral("Anna "); }), kDeutsch,
                    erwartet("Anna ", "41324", 30, 20, 12, ";")},
        Annahmefall{"LeerzeichenImSequenzfeldIstGefuellt",
                    mit([](Eingabe& e) { e.sequenz = QStringLiteral(" "); }), kDeutsch,
                    erwartet("bitte Namen eingeben", " ", 30, 20, 12, ";")},
        Annahmefall{"LeerzeichenUmZahlen", mit([](Eingabe& e) {
                        // Spaces before and after a number are ignored, though in the two text
                        // fields they are kept.
                        e.test = " 30 ", e.pause = "  20", e.wiederholungen = "12  ";
                    }),
                    kDeutsch, erwartet("bitte Namen eingeben", "41324", 30, 20, 12, ";")},
        Annahmefall{"HalbeZurGeradenDeutsch", mit([](Eingabe& e) {
                        // Exact halves go to the even neighbour: 12.5 becomes 12, 13.5 becomes 14
                        // and 2.5 becomes 2. Rounding halves up would give 13, 14 and 3.
                        e.test = "12,5", e.pause = "13,5", e.wiederholungen = "2,5";
                    }),
                    kDeutsch, erwartet("bitte Namen eingeben", "41324", 12, 14, 2, ";")},
        Annahmefall{"HalbeZurGeradenEnglisch", mit([](Eingabe& e) {
                        // The same rule with the decimal point; 3.5 becomes 4, where the 2.5 of
                        // the German case went down to 2.
                        e.test = "12.5", e.pause = "13.5", e.wiederholungen = "3.5";
                    }),
                    kEnglisch, erwartet("bitte Namen eingeben", "41324", 12, 14, 4, ";")},
        Annahmefall{"RundenAnDenGrenzen", mit([](Eingabe& e) {
                        // The range applies to the rounded value: 0.6 becomes 1 and 255.4 becomes
                        // 255, both just inside. 254.5 goes to the even 254, not to 255.
                        e.test = "0,6", e.pause = "255,4", e.wiederholungen = "254,5";
                    }),
                    kDeutsch, erwartet("bitte Namen eingeben", "41324", 1, 255, 254, ";")},
        Annahmefall{"GrenzwerteGanz",
                    mit([](Eingabe& e) { e.test = "1", e.pause = "255", e.wiederholungen = "+1"; }),
                    kDeutsch, erwartet("bitte Namen eingeben", "41324", 1, 255, 1, ";")},
        Annahmefall{"Sequenz255Zeichen", mit([](Eingabe& e) { e.sequenz = k255Zeichen; }), kDeutsch,
                    erwartet("bitte Namen eingeben", QString(255, u'X').toUtf8().constData(), 30,
                             20, 12, ";")},
        // 225 bytes: the earlier file in Ersetzt, " JJJJ-MM-TT HH-MM-SS (999).csv" longer,
        // still fits in 255.
        Annahmefall{
            "Name225BytesPasstAuchInErsetzt",
            mit([](Eingabe& e) { e.proband = QString(112, u'ä') + u'a'; }), kDeutsch,
            erwartet((QString(112, u'ä') + u'a').toUtf8().constData(), "41324", 30, 20, 12, ";")},
        // "Anna M..csv" is a file name on every system.
        Annahmefall{"NameMitPunktAmEnde",
                    mit([](Eingabe& e) { e.proband = QStringLiteral("Anna M."); }), kDeutsch,
                    erwartet("Anna M.", "41324", 30, 20, 12, ";")},
        Annahmefall{"NameAusEinemPunkt", mit([](Eingabe& e) { e.proband = QStringLiteral("."); }),
                    kDeutsch, erwartet(".", "41324", 30, 20, 12, ";")},
        Annahmefall{"NameAusZweiPunkten", mit([](Eingabe& e) { e.proband = QStringLiteral(".."); }),
                    kDeutsch, erwartet("..", "41324", 30, 20, 12, ";")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Einstellungen, GrossSchreibungAendertDieLaengeNie)
{
    // In full Unicode upper-casing the sharp s becomes SS and the fi ligature FI, which would
    // lengthen the text, so both stay as they are. The micro sign would turn into the Greek
    // capital mu, which Windows-1252 lacks, and stays too. The digraph has a capital of the same
    // length and is converted.
    const QString text = QStringLiteral("aßäµﬁǆ1");
    EXPECT_EQ(GrossSchreiben(text).size(), text.size());
    EXPECT_EQ(GrossSchreiben(text), QStringLiteral("AßÄµﬁǄ1"));
}

// ---- Refused for an empty text ----

struct Leerfall {
    const char* name;
    Eingabe eingabe;
};

void PrintTo(const Leerfall& f, std::ostream* os)
{
    *os << f.name;
}

class LeeresFeld : public ::testing::TestWithParam<Leerfall> {};

// An empty field is a refusal of its own kind: there is no ablehnung and so no field named, only
// the general message. The result is false in both kinds, so callers have to ask leeresFeld to
// tell them apart.
TEST_P(LeeresFeld, WirdAbgelehntUndLaesstDieEinstellungen)
{
    Schnittstelle ziel = frueherAngenommen();
    const Uebernahme u = uebernehmen(GetParam().eingabe, kDeutsch, ziel);
    EXPECT_FALSE(u);
    EXPECT_FALSE(u.angenommen);
    EXPECT_TRUE(u.leeresFeld());
    EXPECT_FALSE(u.ablehnung.has_value());
    EXPECT_EQ(u.meldung(), QStringLiteral("Bitte alle Felder ausfüllen!"));
    erwarteGleich(ziel, frueherAngenommen());
}

INSTANTIATE_TEST_SUITE_P(
    Einstellungen, LeeresFeld,
    ::testing::Values(Leerfall{"Proband", mit([](Eingabe& e) { e.proband.clear(); })},
                      Leerfall{"Sequenz", mit([](Eingabe& e) { e.sequenz.clear(); })},
                      Leerfall{"TestIntervall", mit([](Eingabe& e) { e.test.clear(); })},
                      Leerfall{"PausenIntervall", mit([](Eingabe& e) { e.pause.clear(); })},
                      Leerfall{"Wiederholungen", mit([](Eingabe& e) { e.wiederholungen.clear(); })},
                      Leerfall{"LeerUndUngueltigZugleich", mit([](Eingabe& e) {
                                   // The slash in the name would be refused by itself, but the
                                   // empty last field wins. Emptiness is thus checked over all the
                                   // fields before any value is judged.
                                   e.proband = "a/b", e.wiederholungen.clear();
                               })},
                      Leerfall{"AlleFuenf", mit([](Eingabe& e) {
                                   // The comma option is set here, which differs from the
                                   // defaults, but the refusal must not depend on the options.
                                   e = Eingabe{QString(), QString(), QString(), QString(),
                                               QString(), true,      false};
                               })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Einstellungen, AblehnungNachAnnahmeBehaeltAuchDasTrennzeichen)
{
    // Two calls on one record: the first stores a comma, the second selects the semicolon but
    // fails on the empty pause. The separator needs no check of its own, so it would be easy to
    // store it too early; it must wait until all fields have passed.
    Schnittstelle ziel;
    Eingabe e;
    e.komma = true;
    e.semikolon = false;
    ASSERT_TRUE(uebernehmen(e, kDeutsch, ziel));
    const Schnittstelle danach = ziel;
    e.pause.clear();
    e.komma = false;
    e.semikolon = true;
    EXPECT_FALSE(uebernehmen(e, kDeutsch, ziel));
    erwarteGleich(ziel, danach);
    // Compares with a literal as well, because danach alone would not show that the first call had
    // stored the comma.
    EXPECT_EQ(ziel.Trennzeichen, QStringLiteral(","));
}

// ---- Refused for a value outside its field's domain ----

struct Ablehnungsfall {
    const char* name;
    Eingabe eingabe;
    QLocale locale;
    // The field that the refusal must name. When several fields are wrong, it is the first in the
    // order of checking.
    Feld feld;
    const char* meldung;
};

void PrintTo(const Ablehnungsfall& f, std::ostream* os)
{
    *os << f.name;
}

class Bereich : public ::testing::TestWithParam<Ablehnungsfall> {};

// The counterpart of the empty field test: leeresFeld is false, ablehnung is set, and meldung()
// passes on the text stored in it. The message is compared in full, so any change of wording in
// the settings code has to be repeated in the constants below.
TEST_P(Bereich, LehntMitFeldUndMeldungAbUndLaesstDieEinstellungen)
{
    Schnittstelle ziel = frueherAngenommen();
    const Uebernahme u = uebernehmen(GetParam().eingabe, GetParam().locale, ziel);
    EXPECT_FALSE(u);
    EXPECT_FALSE(u.leeresFeld());
    ASSERT_TRUE(u.ablehnung.has_value());
    EXPECT_EQ(u.ablehnung->feld, GetParam().feld);
    EXPECT_EQ(u.ablehnung->meldung, QString::fromUtf8(GetParam().meldung));
    EXPECT_EQ(u.meldung(), u.ablehnung->meldung);
    erwarteGleich(ziel, frueherAngenommen());
}

constexpr const char* kTrenner =
    "„Proband“ darf weder \\ noch / enthalten, denn der Name benennt die Ergebnisdatei.";
constexpr const char* kDateizeichen = "„Proband“ darf keines der Zeichen : * ? \" < > | "
                                      "enthalten, denn der Name benennt die Ergebnisdatei.";
constexpr const char* kNameSteuer = "„Proband“ darf keine Steuerzeichen enthalten.";
// Works by joining neighbouring string literals, so z must itself be a literal and not a variable.
#define FORMEL(z)                                                                                  \
    "„Proband“ darf nicht mit „" z "“ beginnen, denn eine Tabellenkalkulation läse den Namen "  \
    "sonst als Formel."
constexpr const char* kGeraet =
    "„Proband“ ist unter Windows ein reservierter Gerätename (CON, PRN, AUX, NUL, COM0 bis COM9, "
    "LPT0 bis LPT9) und kann die Ergebnisdatei nicht benennen.";
constexpr const char* kNameZeichensatz = "„Proband“ enthält ein Zeichen, das die Ergebnisdatei "
                                         "nicht darstellen kann (Zeichensatz Windows-1252).";
// The numbers follow from the 30 bytes that the name gains in the folder: 226 + 30 = 256, one over
// the limit, and 255 - 30 = 225 is the longest name that fits.
constexpr const char* kNameLang =
    "„Proband“ ist zu lang: Eine frühere Datei dieses Namens wird im Ordner „Ersetzt“ mit Datum, "
    "Uhrzeit und Zähler aufbewahrt; ihr Dateiname hätte 256 Bytes (UTF-8), Linux erlaubt "
    "höchstens 255 Bytes (UTF-8) je Dateiname. Der Name darf höchstens 225 Bytes (UTF-8) haben, "
    "dieser hat 226.";
constexpr const char* kSequenzSteuer = "„Sequenz“ darf keine Steuerzeichen enthalten.";
constexpr const char* kSequenzZeichensatz = "„Sequenz“ enthält ein Zeichen, das die "
                                            "Ergebnisdatei nicht darstellen kann (Zeichensatz "
                                            "Windows-1252).";
constexpr const char* kSequenzLang = "„Sequenz“ darf höchstens 255 Zeichen lang sein.";
// Each number field has three messages: not a number, too small and too large. The two durations
// speak of seconds, the number of repetitions has no unit.
constexpr const char* kTestKeineZahl =
    "„Dauer eines Testintervalls“ ist keine Zahl. Erlaubt sind 1 bis 255 Sekunden.";
constexpr const char* kTestKlein =
    "„Dauer eines Testintervalls“ muss gerundet mindestens 1 Sekunde betragen.";
constexpr const char* kTestGross =
    "„Dauer eines Testintervalls“ darf gerundet höchstens 255 Sekunden betragen.";
constexpr const char* kPauseKeineZahl =
    "„Dauer eines Pausenintervalls“ ist keine Zahl. Erlaubt sind 1 bis 255 Sekunden.";
constexpr const char* kPauseKlein =
    "„Dauer eines Pausenintervalls“ muss gerundet mindestens 1 Sekunde betragen.";
constexpr const char* kPauseGross =
    "„Dauer eines Pausenintervalls“ darf gerundet höchstens 255 Sekunden betragen.";
constexpr const char* kWdhKeineZahl =
    "„Anzahl der Wiederholungen“ ist keine Zahl. Erlaubt sind 1 bis 255.";
constexpr const char* kWdhKlein = "„Anzahl der Wiederholungen“ muss gerundet mindestens 1 sein.";
constexpr const char* kWdhGross = "„Anzahl der Wiederholungen“ darf gerundet höchstens 255 sein.";

// A macro and not a function, because QStringLiteral needs a literal at compile time and the
// lambda must not capture anything. It fixes the locale and the field, so cases with another
// locale or field are written out in full.
#define NAME(fall, text, meldung)                                                                  \
    Ablehnungsfall                                                                                 \
    {                                                                                              \
        fall, mit([](Eingabe& e) { e.proband = QStringLiteral(text); }), kDeutsch, Feld::Name,     \
            meldung                                                                                \
    }

// The device names are matched without regard to case, on the part before the first dot and
// without spaces at its end: both "CON .txt" and "nul.tar.gz" are refused, and a superscript digit
// counts like a plain one. Control characters are reported before a leading formula sign, as the
// tab in front of "=1" shows. 113 letters of two bytes make the 226 bytes of the length case.
INSTANTIATE_TEST_SUITE_P(
    Name, Bereich,
    ::testing::Values(
        NAME("Schraegstrich", "a/b", kTrenner), NAME("Rueckstrich", "..\\a", kTrenner),
        NAME("NurSchraegstrich", "/", kTrenner), NAME("Doppelpunkt", "C:", kDateizeichen),
        NAME("Stern", "a*", kDateizeichen), NAME("Fragezeichen", "wer?", kDateizeichen),
        NAME("Anfuehrung", "\"x\"", kDateizeichen), NAME("Kleiner", "a<b", kDateizeichen),
        NAME("Groesser", "a>b", kDateizeichen), NAME("Senkrecht", "a|b", kDateizeichen),
        NAME("Tabulator", "Anna\tB", kNameSteuer), NAME("Zeilenende", "Anna\r\nB", kNameSteuer),
        NAME("Loeschzeichen", "a\x7f", kNameSteuer),
        NAME("C1Steuerzeichen", "a\u0081", kNameSteuer), NAME("Con", "CON", kGeraet),
        NAME("ConKlein", "con", kGeraet), NAME("ConMitEndung", "Con.txt", kGeraet),
        NAME("ConLeerVorEndung", "CON .txt", kGeraet), NAME("Prn", "prn", kGeraet),
        NAME("Aux", "Aux", kGeraet), NAME("NulZweiEndungen", "nul.tar.gz", kGeraet),
        NAME("Com1", "COM1", kGeraet), NAME("Com9Klein", "com9.csv", kGeraet),
        NAME("ComHochgestellt", "COM¹", kGeraet), NAME("Lpt1", "LPT1", kGeraet),
        NAME("Lpt9", "lPt9.x", kGeraet), NAME("Polnisch", "Łukasz", kNameZeichensatz),
        NAME("Griechisch", "Ελένη", kNameZeichensatz), NAME("Chinesisch", "名前", kNameZeichensatz),
        NAME("Emoji", "Anna 😀 B", kNameZeichensatz),
        NAME("FormelGleich", "=CHAR(72)&CHAR(73)&1+1", FORMEL("=")),
        NAME("FormelPlus", "+1", FORMEL("+")), NAME("FormelMinus", "-2+3", FORMEL("-")),
        NAME("FormelAt", "@SUMME(1)", FORMEL("@")),
        NAME("SteuerzeichenVorFormel", "\t=1", kNameSteuer),
        Ablehnungsfall{"Name226Bytes", mit([](Eingabe& e) { e.proband = QString(113, u'ä'); }),
                       kDeutsch, Feld::Name, kNameLang},
        Ablehnungsfall{"NameVorDenAnderenFeldern", mit([](Eingabe& e) {
                           // Name, sequence and test duration are all wrong at once; the name has
                           // to be the one reported.
                           e.proband = "a/b", e.sequenz = QString(300, u'1'), e.test = "x";
                       }),
                       kDeutsch, Feld::Name, kTrenner}),
    [](const auto& info) { return std::string(info.param.name); });

#undef NAME
#undef FORMEL

// ---- Lengths on Linux and on Windows ----

struct Laengenfall {
    const char* name;
    QString proband;
    // The limits of the system and the folder to check against. Passing them in lets the Windows
    // rules be tested on Linux and the other way round.
    Dateiablage ablage;
    // What the refusal must name; nothing when the name is accepted.
    std::vector<const char*> meldung;
};

void PrintTo(const Laengenfall& f, std::ostream* os)
{
    *os << f.name;
}

class Laenge : public ::testing::TestWithParam<Laengenfall> {};

// Calls the check directly, since the conversion used elsewhere is called without any limits. The
// check returns nothing for an accepted input and otherwise the refusal.
TEST_P(Laenge, NurWasEineDateiDerAblageSprengtWirdAbgelehnt)
{
    const Laengenfall& f = GetParam();
    const auto a = EinstellungenPruefen({f.proband, QStringLiteral("41324"), QStringLiteral("30"),
                                         QStringLiteral("20"), QStringLiteral("12")},
                                        kDeutsch, f.ablage);
    if (f.meldung.empty()) {
        EXPECT_FALSE(a.has_value()) << a->meldung.toStdString();
        return;
    }
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->feld, Feld::Name);
    // Only the telling parts of the message are compared, namely the system, the limit and the
    // computed lengths, each of which must occur somewhere in it.
    for (const char* teil : f.meldung)
        EXPECT_TRUE(a->meldung.contains(QString::fromUtf8(teil)))
            << a->meldung.toStdString() << " ohne " << teil;
}

// Sets only the folder and leaves the rest at the defaults, so the Linux cases also pin those:
// names and paths are counted in UTF-8 bytes, at most 255 and 4096.
Dateiablage linux(const QString& ordner = {})
{
    Dateiablage a;
    a.tiefsterOrdner = ordner;
    return a;
}

// Lengths are counted in UTF-16 units here. The path limit of 260 includes the closing NUL; a case
// with long paths switched on passes 32767 instead.
Dateiablage windows(const QString& ordner = {}, int pfad = 260)
{
    Dateiablage a;
    a.system = QStringLiteral("Windows");
    a.utf16 = true;
    a.hoechstensPfad = pfad;
    a.tiefsterOrdner = ordner;
    return a;
}

// 42 units: with a separator, the name, 30 more and the NUL, a name of 186 fills 260.
const QString kWinOrdner = QStringLiteral("C:\\Labor\\Auswertungen\\Tastenzeiten\\Ersetzt");
// Linux: 3000 bytes of folder leave 4096 - 1 - 3001 - 30 = 1064 bytes, more than one name.
const QString kTieferOrdner = QStringLiteral("/") + QString(2999, u'o');

// Each limit is met exactly and then exceeded by one character. 75 euro signs are 225 bytes and
// fit on Linux, 76 are 228 and give 258 with the 30 added, while on Windows 225 of them are just
// 225 units. In the Windows folder 42 + 1 + 186 + 30 + 1 = 260 still fits. With long paths the
// name limit of 225 applies again. The Linux folder of 4001 bytes leaves 4096 - 1 - 4002 - 30 = 63
// bytes for a name.
INSTANTIATE_TEST_SUITE_P(
    Systeme, Laenge,
    ::testing::Values(
        Laengenfall{"Linux225Ascii", QString(225, u'a'), linux(), {}},
        Laengenfall{"Linux226Ascii", QString(226, u'a'), linux(), {"Linux", "255 Bytes (UTF-8)"}},
        // The euro sign takes three bytes in UTF-8 but one unit in UTF-16.
        Laengenfall{"Linux75Euro", QString(75, u'€'), linux(), {}},
        Laengenfall{
            "Linux76Euro", QString(76, u'€'), linux(), {"dieser hat 228", "hätte 258 Bytes"}},
        Laengenfall{"Windows225Euro", QString(225, u'€'), windows(), {}},
        Laengenfall{"Windows226Euro",
                    QString(226, u'€'),
                    windows(),
                    {"Windows", "255 UTF-16-Zeichen je Dateiname"}},
        Laengenfall{"WindowsPfad186", QString(186, u'a'), windows(kWinOrdner), {}},
        Laengenfall{
            "WindowsPfad187",
            QString(187, u'a'),
            windows(kWinOrdner),
            {"ohne eingeschaltete lange Pfade", "260 UTF-16-Zeichen je Pfad", "höchstens 186"}},
        Laengenfall{"WindowsLangePfade", QString(225, u'a'), windows(kWinOrdner, 32767), {}},
        Laengenfall{"LinuxTieferOrdner", QString(225, u'a'), linux(kTieferOrdner), {}},
        Laengenfall{"LinuxZuTieferOrdner",
                    QString(100, u'a'),
                    linux(QStringLiteral("/") + QString(4000, u'o')),
                    {"4096 Bytes (UTF-8) je Pfad", "höchstens 63"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A second instantiation of the same test; its prefix keeps the case names apart, so "Zeilenende"
// may occur in both. The last case has a wrong test duration as well and shows that the sequence
// is judged before the numbers.
INSTANTIATE_TEST_SUITE_P(
    Sequenz, Bereich,
    ::testing::Values(
        Ablehnungsfall{"256Zeichen", mit([](Eingabe& e) { e.sequenz = QString(256, u'1'); }),
                       kDeutsch, Feld::Sequenz, kSequenzLang},
        Ablehnungsfall{"ZeichenAusserhalbWindows1252",
                       mit([](Eingabe& e) { e.sequenz = QStringLiteral("41ł24"); }), kDeutsch,
                       Feld::Sequenz, kSequenzZeichensatz},
        Ablehnungsfall{"Zeilenende", mit([](Eingabe& e) { e.sequenz = QStringLiteral("41\n324"); }),
                       kDeutsch, Feld::Sequenz, kSequenzSteuer},
        Ablehnungsfall{"SequenzVorDenZahlen",
                       mit([](Eingabe& e) { e.sequenz = QString(256, u'1'), e.test = "0"; }),
                       kDeutsch, Feld::Sequenz, kSequenzLang}),
    [](const auto& info) { return std::string(info.param.name); });

struct Zahlfall {
    const char* name;
    const char* text;
    QLocale locale;
    // The values 0, 1 and 2 serve as the column index into the message table of the test, so their
    // order must match it.
    enum { KeineZahl, UnterEins, Ueber255 } art;
};

void PrintTo(const Zahlfall& f, std::ostream* os)
{
    *os << f.name;
}

// Every number rule against every number field.
class Zahlbereich : public ::testing::TestWithParam<std::tuple<Zahlfall, Feld>> {};

TEST_P(Zahlbereich, LehntMitFeldUndMeldungAb)
{
    const auto& [fall, feld] = GetParam();
    Eingabe e;
    // Picks the one text to overwrite; the other two numbers keep their valid defaults, so the
    // refusal can only come from this field. Any field other than the two named ends up at the
    // repetitions.
    QString* text = feld == Feld::TestIntervall     ? &e.test
                    : feld == Feld::PausenIntervall ? &e.pause
                                                    : &e.wiederholungen;
    *text = QString::fromUtf8(fall.text);
    // Rows are the fields and columns the kinds of error in the order of the enum. For example
    // "256" as the pause is row 1, column 2, which is kPauseGross.
    const char* meldungen[3][3] = {{kTestKeineZahl, kTestKlein, kTestGross},
                                   {kPauseKeineZahl, kPauseKlein, kPauseGross},
                                   {kWdhKeineZahl, kWdhKlein, kWdhGross}};
    const int zeile = feld == Feld::TestIntervall ? 0 : feld == Feld::PausenIntervall ? 1 : 2;

    Schnittstelle ziel = frueherAngenommen();
    const Uebernahme u = uebernehmen(e, fall.locale, ziel);
    EXPECT_FALSE(u);
    EXPECT_FALSE(u.leeresFeld());
    ASSERT_TRUE(u.ablehnung.has_value());
    EXPECT_EQ(u.ablehnung->feld, feld);
    EXPECT_EQ(u.ablehnung->meldung, QString::fromUtf8(meldungen[zeile][fall.art]));
    erwarteGleich(ziel, frueherAngenommen());
}

// Combines 17 texts with three fields into 51 tests. A lone space is filled but not a number.
// Thousands signs are refused, so "1.000" is read neither as 1000 nor as 1. 0.5 rounds to the even
// 0 and is too small, 255.5 rounds to 256 and is too large. Values such as 1e300 require the range
// check to come before the conversion to a small integer, since converting an out-of-range
// floating-point value is undefined in C++.
INSTANTIATE_TEST_SUITE_P(
    Zahlen, Zahlbereich,
    ::testing::Combine(
        ::testing::Values(
            Zahlfall{"NurLeerzeichen", " ", kDeutsch, Zahlfall::KeineZahl},
            Zahlfall{"Buchstaben", "abc", kDeutsch, Zahlfall::KeineZahl},
            Zahlfall{"ZifferMitBuchstabe", "12a", kDeutsch, Zahlfall::KeineZahl},
            Zahlfall{"EnglischerPunktImDeutschen", "12.5", kDeutsch, Zahlfall::KeineZahl},
            Zahlfall{"DeutschesKommaImEnglischen", "12,5", kEnglisch, Zahlfall::KeineZahl},
            Zahlfall{"Tausenderpunkt", "1.000", kDeutsch, Zahlfall::KeineZahl},
            Zahlfall{"Tausenderkomma", "1,000", kEnglisch, Zahlfall::KeineZahl},
            Zahlfall{"KeinWert", "nan", kEnglisch, Zahlfall::KeineZahl},
            Zahlfall{"Unendlich", "inf", kEnglisch, Zahlfall::KeineZahl},
            Zahlfall{"Null", "0", kDeutsch, Zahlfall::UnterEins},
            Zahlfall{"RundetAufNull", "0,4", kDeutsch, Zahlfall::UnterEins},
            Zahlfall{"HalbRundetAufNull", "0.5", kEnglisch, Zahlfall::UnterEins},
            Zahlfall{"Negativ", "-1", kDeutsch, Zahlfall::UnterEins},
            Zahlfall{"GrossNegativ", "-1e30", kEnglisch, Zahlfall::UnterEins},
            Zahlfall{"Zweihundertsechsundfuenfzig", "256", kDeutsch, Zahlfall::Ueber255},
            Zahlfall{"HalbRundetAuf256", "255,5", kDeutsch, Zahlfall::Ueber255},
            Zahlfall{"Riesig", "1e300", kEnglisch, Zahlfall::Ueber255}),
        ::testing::Values(Feld::TestIntervall, Feld::PausenIntervall, Feld::Wiederholungen)),
    [](const auto& info) {
        // The text's name alone would occur three times, once for each field, and GoogleTest
        // demands unique names. The field goes in front, as in "Pause_Null".
        const Feld feld = std::get<1>(info.param);
        const char* f = feld == Feld::TestIntervall     ? "Test"
                        : feld == Feld::PausenIntervall ? "Pause"
                                                        : "Wiederholungen";
        return std::string(f) + "_" + std::get<0>(info.param).name;
    });

TEST(Einstellungen, ZahlFelderInFensterReihenfolge)
{
    Eingabe e;
    // Both texts are wrong in different ways. The pause must be reported because it is checked
    // before the repetitions, not because one kind of error outranks the other.
    e.pause = QStringLiteral("x");
    e.wiederholungen = QStringLiteral("0");
    Schnittstelle ziel;
    const Uebernahme u = uebernehmen(e, kDeutsch, ziel);
    ASSERT_TRUE(u.ablehnung.has_value());
    EXPECT_EQ(u.ablehnung->feld, Feld::PausenIntervall);
}

// ---- Reading numbers ----

struct Lesefall {
    const char* name;
    const char* text;
    QLocale locale;
    // Whole numbers after rounding, which a double holds exactly, so the test may compare with
    // EXPECT_EQ and needs no tolerance.
    double wert;
};

void PrintTo(const Lesefall& f, std::ostream* os)
{
    *os << f.name;
}

class Zahllesen : public ::testing::TestWithParam<Lesefall> {};

// Reading only parses and rounds. It does not apply the range of 1 to 255: 0 and -2 come back as
// values here and are refused later by the check of the fields.
TEST_P(Zahllesen, RundetHalbeZurGeraden)
{
    const auto zahl = ZahlLesen(QString::fromUtf8(GetParam().text), GetParam().locale);
    ASSERT_TRUE(zahl.has_value());
    EXPECT_EQ(*zahl, GetParam().wert);
}

// 12,5000001 gives 13 and 13,4999999 gives 13 as well, so only an exact half goes to the even side
// and anything else to the nearest number. Halves are exact in binary, so they are recognised
// reliably. The rule holds below zero too, where -2.5 becomes -2.
INSTANTIATE_TEST_SUITE_P(
    Einstellungen, Zahllesen,
    ::testing::Values(Lesefall{"DeutschZwoelfEinhalb", "12,5", kDeutsch, 12},
                      Lesefall{"DeutschDreizehnEinhalb", "13,5", kDeutsch, 14},
                      Lesefall{"DeutschKnappUeberHalb", "12,5000001", kDeutsch, 13},
                      Lesefall{"DeutschKnappUnterHalb", "13,4999999", kDeutsch, 13},
                      Lesefall{"DeutschLeerzeichen", "  7,5  ", kDeutsch, 8},
                      Lesefall{"EnglischZwoelfEinhalb", "12.5", kEnglisch, 12},
                      Lesefall{"EnglischDreizehnEinhalb", "13.5", kEnglisch, 14},
                      Lesefall{"EnglischNullKommaFuenf", "0.5", kEnglisch, 0},
                      Lesefall{"EnglischEinsKommaFuenf", "1.5", kEnglisch, 2},
                      Lesefall{"NegativeHalbe", "-2.5", kEnglisch, -2},
                      Lesefall{"Exponent", "1e2", kEnglisch, 100}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvelin
