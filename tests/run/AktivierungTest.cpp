/*
 * Checks what aktivieren() puts on the screen: where the labels go, which of them show, and what
 * it keeps from a finished run. LaufUmgebung supplies the logic together with a display, timer and
 * lock that can be inspected. The tests therefore set the settings and window size first, call
 * aktivieren(), and then read the labels, the state and the journal of display calls.
 */
#include "tests/support/LaufUmgebung.h"

#include <gtest/gtest.h>

namespace korvelin::test {
namespace {

// A window size and the label positions expected for it, in twips. The dot row has no left edge
// here, since it shares the sequence's.
struct Anordnung {
    const char* name;
    float breite, hoehe;
    const char* sequenz;
    float sequenzLinks, sequenzOben, punkteOben, endeLinks, endeOben;
};

class Layout : public ::testing::TestWithParam<Anordnung> {};

TEST_P(Layout, LabelsArePlacedFromTheirSizesUnrounded)
{
    const Anordnung a = GetParam();
    LaufUmgebung u;
    u.einstellungen.Sequenz = QString::fromLatin1(a.sequenz);
    u.anzeige.setzeFenstergroesse(a.breite, a.hoehe);
    u.logik.aktivieren();
    const auto& sequenz = u.anzeige.label(Beschriftung::Sequenz);
    const auto& punkte = u.anzeige.label(Beschriftung::Punkte);
    const auto& ende = u.anzeige.label(Beschriftung::Ende);
    // Exact comparison works on these floats: the expected values are multiples of a quarter,
    // which a float holds without error, so a rounded position shows.
    EXPECT_EQ(sequenz.links, a.sequenzLinks);
    EXPECT_EQ(sequenz.oben, a.sequenzOben);
    EXPECT_EQ(punkte.links, a.sequenzLinks);
    EXPECT_EQ(punkte.oben, a.punkteOben);
    EXPECT_EQ(ende.links, a.endeLinks);
    EXPECT_EQ(ende.oben, a.endeOben);
    const auto& start = u.anzeige.label(Beschriftung::Start);
    EXPECT_EQ(start.links, 120.0f);
    EXPECT_EQ(start.oben, 120.0f);
}

// Each character is 720 twips wide and the text is centred: five give (15360 - 3600) / 2 = 5880,
// thirty give (15360 - 21600) / 2 = -3120.
INSTANTIATE_TEST_SUITE_P(
    Tabelle, Layout,
    ::testing::Values(
        // 1024 x 768 pixels at 15 twips per pixel.
        Anordnung{"Standard", 15360, 11520, "41324", 5880, 2205, 5085, 3780, 5587.5f},
        // Odd sizes give quarter and half twips, which must not be rounded away.
        Anordnung{"Bruchteile", 15375, 11535, "ABC", 6607.5f, 2208.75f, 5092.5f, 3787.5f, 5595},
        // Wider than the screen: cut off on both sides, nothing wraps.
        Anordnung{"ZuBreit", 15360, 11520, "123456789012345678901234567890", -3120, 2205, 5085,
                  3780, 5587.5f},
        Anordnung{"EinZeichen", 28800, 16201, "7", 14040, 3375.25f, 7425.5f, 10500, 7928}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Aktivierung, ShowsTheStartScreenWithTheCurrentSequence)
{
    LaufUmgebung u;
    u.logik.aktivieren();
    const auto& a = u.anzeige;
    EXPECT_EQ(a.text(Beschriftung::Sequenz), QStringLiteral("41324"));
    EXPECT_TRUE(a.text(Beschriftung::Punkte).isEmpty());
    EXPECT_FALSE(a.label(Beschriftung::Sequenz).sichtbar);
    EXPECT_FALSE(a.label(Beschriftung::Punkte).sichtbar);
    EXPECT_TRUE(a.label(Beschriftung::Start).sichtbar);
    EXPECT_FALSE(a.label(Beschriftung::Ende).sichtbar);
    EXPECT_EQ(a.label(Beschriftung::Sequenz).farbe, 0xFFFFFFu);
    EXPECT_EQ(u.zustand().Tastenprotokoll, std::vector<QString>(12));
    EXPECT_TRUE(u.zustand().PunkteAufbau);
    EXPECT_FALSE(u.zustand().Testphase);
    EXPECT_FALSE(u.zustand().Beendet);
    // The sequence and the dot row are laid out after the captions were set.
    const Journal erwartet{"Text SequenzLabel '41324'", "Verbergen SequenzLabel",
                           "Verbergen PunkteLabel",     "Zeigen StartLabel",
                           "Verbergen EndeLabel",       "Text PunkteLabel ''",
                           "Farbe SequenzLabel ffffff"};
    // Compares the whole list, so an extra, missing or reordered display call fails too.
    EXPECT_EQ(u.journal, erwartet);
}

TEST(Aktivierung, AfterAFinishedRunRestoresTheStartScreenButKeepsTheTimersPeriod)
{
    LaufUmgebung u;
    u.einstellungen.TestIntervall = 2;
    u.einstellungen.Wiederholungen = 1;
    u.zeigenUndStarten(ms(0));
    u.bisRuhe();
    ASSERT_TRUE(u.zustand().Beendet);
    ASSERT_EQ(u.anzeige.label(Beschriftung::Sequenz).farbe, 0x404040u);
    u.taste(107);
    // Taken before aktivieren(), to show below that it leaves the lock alone.
    const std::size_t sperrwechsel = u.sperre.wechsel().size();

    // Differs from the finished run so that old and new values can be told apart: seven characters
    // instead of five, three trials instead of one.
    u.einstellungen.Sequenz = QStringLiteral("ABCDEFG");
    u.einstellungen.Wiederholungen = 3;
    u.anzeige.zeigen();
    u.logik.aktivieren();
    const auto& a = u.anzeige;
    EXPECT_EQ(a.text(Beschriftung::Sequenz), QStringLiteral("ABCDEFG"));
    EXPECT_EQ(a.label(Beschriftung::Sequenz).farbe, 0xFFFFFFu);
    EXPECT_TRUE(a.text(Beschriftung::Punkte).isEmpty());
    EXPECT_TRUE(a.label(Beschriftung::Start).sichtbar);
    EXPECT_FALSE(a.label(Beschriftung::Ende).sichtbar);
    EXPECT_EQ(a.label(Beschriftung::Sequenz).links, (15360.0f - 7 * 720) / 2);
    EXPECT_EQ(u.zustand().Tastenprotokoll, std::vector<QString>(3));
    EXPECT_FALSE(u.timer.aktiv());
    EXPECT_EQ(u.timer.periode(), 100);
    EXPECT_EQ(u.sperre.wechsel().size(), sperrwechsel);
    // Left from the last run until the next start.
    EXPECT_EQ(u.zustand().Durchgang, 1);
    // Still the length of "41324", although the screen already shows the seven characters of the
    // new sequence.
    EXPECT_EQ(u.zustand().SequenzLaenge, 5);
}

} // namespace
} // namespace korvelin::test
