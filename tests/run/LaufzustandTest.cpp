#include "run/Laufzustand.h"
#include "tests/support/QtAusgabe.h"

#include <QString>
#include <gtest/gtest.h>
#include <ostream>
#include <utility>

namespace korvelin {
namespace {

TEST(Laufzustand, BeiErzeugungNullenLeerUndAlleSchalterAus)
{
    const Laufzustand z;
    EXPECT_EQ(z.Durchgang, 0);
    EXPECT_EQ(z.SequenzLaenge, 0);
    EXPECT_EQ(z.Restzeit, 0);
    EXPECT_TRUE(z.Eingabe.isEmpty());
    EXPECT_TRUE(z.Tastenprotokoll.empty());
    EXPECT_TRUE(z.Tastenzeiten.empty());
    EXPECT_FALSE(z.Testphase);
    EXPECT_FALSE(z.Beendet);
    EXPECT_FALSE(z.PunkteAufbau);
}

// A state as a run leaves it: the middle of an attempt, records of an earlier trial count.
Laufzustand nachEinemLauf(int alteWiederholungen)
{
    Laufzustand z;
    // Has to come first: it creates the entries for the trials that the loop below writes to.
    z.Zuruecksetzen(static_cast<std::uint8_t>(alteWiederholungen));
    for (int d = 1; d <= alteWiederholungen; ++d) {
        // protokoll counts trials from 1, while Tastenzeiten is a plain vector counted from 0,
        // hence d - 1 below.
        z.protokoll(d) = QStringLiteral("41324413");
        z.Tastenzeiten[static_cast<std::size_t>(d - 1)].push_back(
            ErfassteTaste{{52, false, {}}, 1, 1, {}});
    }
    z.Durchgang = 7;
    z.SequenzLaenge = 5;
    z.Restzeit = 13;
    z.Eingabe = QStringLiteral("413");
    // Testphase and PunkteAufbau get the opposite of what a reset sets. Beendet is already false
    // here, so its clearing is tested separately at the end.
    z.Testphase = true;
    z.Beendet = false;
    z.PunkteAufbau = false;
    return z;
}

struct Ruecksetzfall {
    const char* name;
    int vorher; // trials of the run before; 0 for a window that was never shown
    // Narrowed to std::uint8_t for the call, so 255 is the largest usable count; 256 would turn
    // into 0.
    int wiederholungen;
};

void PrintTo(const Ruecksetzfall& f, std::ostream* os)
{
    *os << f.name;
}

class Ruecksetzen : public ::testing::TestWithParam<Ruecksetzfall> {};

TEST_P(Ruecksetzen, LegtLeereProtokolleFuerJedenDurchgangAnUndSetztDieSchalter)
{
    const auto& f = GetParam();
    Laufzustand z = f.vorher > 0 ? nachEinemLauf(f.vorher) : Laufzustand{};
    const Laufzustand davor = z;

    z.Zuruecksetzen(static_cast<std::uint8_t>(f.wiederholungen));

    // Fatal on a wrong size, because the loop below would otherwise reach past the end.
    ASSERT_EQ(z.Tastenprotokoll.size(), static_cast<std::size_t>(f.wiederholungen));
    for (int d = 1; d <= f.wiederholungen; ++d)
        EXPECT_TRUE(z.protokoll(d).isEmpty()) << "trial " << d;
    ASSERT_EQ(z.Tastenzeiten.size(), static_cast<std::size_t>(f.wiederholungen));
    for (const auto& zeiten : z.Tastenzeiten)
        EXPECT_TRUE(zeiten.empty());
    EXPECT_FALSE(z.Testphase);
    EXPECT_FALSE(z.Beendet);
    EXPECT_TRUE(z.PunkteAufbau);
    // Left for the next start to set; the leftover keys count in its first attempt.
    EXPECT_EQ(z.Durchgang, davor.Durchgang);
    EXPECT_EQ(z.SequenzLaenge, davor.SequenzLaenge);
    EXPECT_EQ(z.Restzeit, davor.Restzeit);
    EXPECT_EQ(z.Eingabe, davor.Eingabe);
}

// With 12 trials before and after, the size alone proves nothing, so only the checks for emptiness
// can catch old records. The other cases shrink or grow the lists, up to the limit of 255.
INSTANTIATE_TEST_SUITE_P(Laufzustand, Ruecksetzen,
                         ::testing::Values(Ruecksetzfall{"ErstesZeigenEinDurchgang", 0, 1},
                                           Ruecksetzfall{"ErstesZeigenZwoelf", 0, 12},
                                           Ruecksetzfall{"ErstesZeigen255", 0, 255},
                                           Ruecksetzfall{"NachLaufGleicheZahl", 12, 12},
                                           Ruecksetzfall{"NachLaufWeniger", 12, 1},
                                           Ruecksetzfall{"NachLaufMehr", 3, 255},
                                           Ruecksetzfall{"Nach255Auf12", 255, 12}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Laufzustand, ProtokollZaehltDurchgaengeAbEins)
{
    Laufzustand z;
    z.Zuruecksetzen(3);
    // Only the first and the last trial are written; the empty middle one would reveal an index
    // that is off by one.
    z.protokoll(1) = QStringLiteral("a");
    z.protokoll(3) = QStringLiteral("c");
    EXPECT_EQ(z.Tastenprotokoll.front(), QStringLiteral("a"));
    EXPECT_TRUE(z.Tastenprotokoll.at(1).isEmpty());
    EXPECT_EQ(z.Tastenprotokoll.back(), QStringLiteral("c"));
    // as_const selects the const access, which must count from 1 as well.
    EXPECT_EQ(std::as_const(z).protokoll(3), QStringLiteral("c"));
}

TEST(Laufzustand, RuecksetzenNachBeendetemLaufVerwirftAlleProtokolle)
{
    Laufzustand z = nachEinemLauf(12);
    z.Testphase = false;
    z.Beendet = true;
    // The trial number survives the reset, even that of a finished run.
    z.Durchgang = 12;
    z.Zuruecksetzen(12);
    EXPECT_FALSE(z.Beendet);
    EXPECT_FALSE(z.Testphase);
    EXPECT_EQ(z.Durchgang, 12);
    for (int d = 1; d <= 12; ++d)
        EXPECT_TRUE(z.protokoll(d).isEmpty()) << "trial " << d;
}

TEST(Laufzustand, RuecksetzenVergisstGehalteneTasten)
{
    Laufzustand z = nachEinemLauf(2);
    z.Gehalten[52] = {0, 0};
    z.Losgelassen[53] = {1, 0};
    z.Punkte = {2, 3};
    z.Zuruecksetzen(2);
    EXPECT_TRUE(z.Gehalten.empty());
    EXPECT_TRUE(z.Losgelassen.empty());
    // The start screen empties the dot row, not the reset.
    EXPECT_EQ(z.Punkte, (Punktreihe{2, 3}));
}

struct Reihenfall {
    const char* name;
    Punktreihe vorher;
    bool aufbau;
    bool ersteTaste;
    const char* nachher;
};

void PrintTo(const Reihenfall& f, std::ostream* os)
{
    *os << f.name;
}

class Punktreihen : public ::testing::TestWithParam<Reihenfall> {};

// Blanks, then dots: a shrinking key puts a blank in front and drops the last place.
TEST_P(Punktreihen, EineTaste)
{
    const auto& f = GetParam();
    Punktreihe p = f.vorher;
    if (f.aufbau)
        p.aufbauen(f.ersteTaste);
    else
        p.abbauen();
    EXPECT_EQ(p.text(), QString::fromLatin1(f.nachher));
}

INSTANTIATE_TEST_SUITE_P(
    Laufzustand, Punktreihen,
    ::testing::Values(Reihenfall{"ErsteTasteAufLeererReihe", {}, true, true, "."},
                      Reihenfall{"ErsteTasteErsetztDieLeerstellen", {5, 0}, true, true, "."},
                      Reihenfall{"Waechst", {0, 3}, true, false, "...."},
                      Reihenfall{"Schrumpft", {1, 4}, false, false, "  ..."},
                      Reihenfall{"LetzterPunkt", {4, 1}, false, false, "     "},
                      Reihenfall{"NurLeerstellenBleiben", {3, 0}, false, false, "   "},
                      Reihenfall{"LeereReiheBekommtEineLeerstelle", {}, false, false, " "}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvelin
