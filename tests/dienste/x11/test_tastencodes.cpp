// The mapping from X key data to Windows virtual-key codes, without an X server.
#include "dienste/linux/Tastencodes.h"

#include <QKeyEvent>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <set>

using namespace korvelin;

namespace {

// One row of the table. `name` becomes part of the test's name, so it must be unique within the
// table and consist of letters, digits or underscores only.
struct Fall {
    const char* name;
    // Holds the keysym that the press produced and the one the key has without modifiers. Shift+1
    // on a US layout is XK_exclam with XK_1, and AltGr+Q on a German one is XK_at with XK_q.
    XTastendaten taste;
    std::int16_t code;
};

// Lets GoogleTest name the row in a failure message instead of dumping its bytes.
std::ostream& operator<<(std::ostream& os, const Fall& f)
{
    return os << f.name;
}

// Keycode 0 stands for a key whose position is unknown. The row `ZifferOhneKeycode` relies on it:
// XK_7 must give 55 from the keysym alone.
XTastendaten taste(std::uint32_t keysym, std::uint32_t grund, std::uint32_t keycode = 0,
                   bool numLock = false)
{
    return {keysym, grund, keycode, numLock};
}

// Letters follow the layout, not the position: XK_z gives 90 on keycode 52 and also on 29, where a
// US keyboard has its "y". Position decides only where the keysym names no Latin letter or digit
// of its own: Cyrillic ef on keycode 38 gives 65, the code of "A", and the French e acute on
// keycode 11 gives 50, the code of "2".
class XZuWindows : public ::testing::TestWithParam<Fall> {};

// For punctuation the keysym without modifiers decides, so a shifted sign keeps its key's code:
// the asterisk above plus gives 187 just as plus does. Position alone would not be enough: keycode
// 34 is 186 with the German u umlaut but 219 with the US bracket, and minus is 189 on keycode 61
// as well as on 20.
TEST_P(XZuWindows, GibtDenCodeDerPhysischenTaste)
{
    // On the keypad NumLock chooses between digit and navigation. Keycode 87 gives 35 (End)
    // without it and 97 (96 + 1) with it, even when the press brought no keysym. Keypad plus is
    // 107 while plus in the main block is 187, and the two must not be mixed up; Enter is 13 in
    // both places.
    EXPECT_EQ(virtuellerTastencode(GetParam().taste), GetParam().code);
}

// keycodes are those of the evdev set: 10 = "1", 29 = US "y", 52 = US "z", 87 = keypad 1
INSTANTIATE_TEST_SUITE_P(
    Tastenklassen, XZuWindows,
    ::testing::Values(
        Fall{"BuchstabeKlein", taste(XK_a, XK_a, 38), 65},
        Fall{"BuchstabeMitShift", taste(XK_A, XK_a, 38), 65},
        Fall{"BuchstabeZ", taste(XK_z, XK_z, 52), 90},
        Fall{"DeutschesZAufUsY", taste(XK_z, XK_z, 29), 90},
        Fall{"DeutschesYAufUsZ", taste(XK_y, XK_y, 52), 89},
        Fall{"AltGrQIstQ", taste(XK_at, XK_q, 24), 81},
        Fall{"KyrillischNachLage", taste(XK_Cyrillic_ef, XK_Cyrillic_ef, 38), 65},
        Fall{"Ziffer1", taste(XK_1, XK_1, 10), 49}, Fall{"Ziffer0", taste(XK_0, XK_0, 19), 48},
        Fall{"UsShift1Ausrufezeichen", taste(XK_exclam, XK_1, 10), 49},
        Fall{"DeShift2Anfuehrung", taste(XK_quotedbl, XK_2, 11), 50},
        Fall{"FranzoesischErsteEbeneKeinZiffer", taste(XK_eacute, XK_eacute, 11), 50},
        Fall{"ZifferOhneKeycode", taste(XK_7, XK_7), 55},
        Fall{"NumLockAnKp0", taste(XK_KP_0, XK_KP_Insert, 90, true), 96},
        Fall{"NumLockAnKp5", taste(XK_KP_5, XK_KP_Begin, 84, true), 101},
        Fall{"NumLockAnKp9", taste(XK_KP_9, XK_KP_Prior, 81, true), 105},
        Fall{"NumLockAusKp4", taste(XK_KP_Left, XK_KP_Left, 83), 37},
        Fall{"NumLockAusKp5", taste(XK_KP_Begin, XK_KP_Begin, 84), 12},
        Fall{"NumLockAusKp8", taste(XK_KP_Up, XK_KP_Up, 80), 38},
        Fall{"NumLockAusKp0", taste(XK_KP_Insert, XK_KP_Insert, 90), 45},
        Fall{"NumLockAusKp7", taste(XK_KP_Home, XK_KP_Home, 79), 36},
        Fall{"NumLockAusKp1", taste(XK_KP_End, XK_KP_End, 87), 35},
        Fall{"NumLockAusKp3", taste(XK_KP_Next, XK_KP_Next, 89), 34},
        Fall{"NumLockAusKp9", taste(XK_KP_Prior, XK_KP_Prior, 81), 33},
        Fall{"NumLockAusKpKomma", taste(XK_KP_Delete, XK_KP_Delete, 91), 46},
        Fall{"NumLockAnKpKomma", taste(XK_KP_Decimal, XK_KP_Delete, 91, true), 110},
        Fall{"DeutschesKpKomma", taste(XK_KP_Separator, XK_KP_Delete, 91, true), 110},
        Fall{"KpOhneKeysymMitNumLock", taste(0u, XK_KP_End, 87, true), 97},
        Fall{"KpPlus", taste(XK_KP_Add, XK_KP_Add, 86), 107},
        Fall{"KpMinus", taste(XK_KP_Subtract, XK_KP_Subtract, 82), 109},
        Fall{"KpMal", taste(XK_KP_Multiply, XK_KP_Multiply, 63), 106},
        Fall{"KpGeteilt", taste(XK_KP_Divide, XK_KP_Divide, 106), 111},
        Fall{"Enter", taste(XK_Return, XK_Return, 36), 13},
        Fall{"KpEnter", taste(XK_KP_Enter, XK_KP_Enter, 104), 13},
        Fall{"Leertaste", taste(XK_space, XK_space, 65), 32},
        Fall{"Ruecktaste", taste(XK_BackSpace, XK_BackSpace, 22), 8},
        Fall{"Tab", taste(XK_Tab, XK_Tab, 23), 9},
        Fall{"ShiftTab", taste(XK_ISO_Left_Tab, XK_Tab, 23), 9},
        Fall{"Escape", taste(XK_Escape, XK_Escape, 9), 27},
        Fall{"ShiftLinks", taste(XK_Shift_L, XK_Shift_L, 50), 16},
        Fall{"ShiftRechts", taste(XK_Shift_R, XK_Shift_R, 62), 16},
        Fall{"StrgLinks", taste(XK_Control_L, XK_Control_L, 37), 17},
        Fall{"StrgRechts", taste(XK_Control_R, XK_Control_R, 105), 17},
        Fall{"Alt", taste(XK_Alt_L, XK_Alt_L, 64), 18},
        Fall{"AltGr", taste(XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, 108), 18},
        Fall{"Links", taste(XK_Left, XK_Left, 113), 37}, Fall{"Hoch", taste(XK_Up, XK_Up, 111), 38},
        Fall{"Rechts", taste(XK_Right, XK_Right, 114), 39},
        Fall{"Runter", taste(XK_Down, XK_Down, 116), 40},
        Fall{"Einfg", taste(XK_Insert, XK_Insert, 118), 45},
        Fall{"Entf", taste(XK_Delete, XK_Delete, 119), 46},
        Fall{"Pos1", taste(XK_Home, XK_Home, 110), 36},
        Fall{"Ende", taste(XK_End, XK_End, 115), 35},
        Fall{"BildHoch", taste(XK_Prior, XK_Prior, 112), 33},
        Fall{"BildRunter", taste(XK_Next, XK_Next, 117), 34},
        Fall{"F1", taste(XK_F1, XK_F1, 67), 112}, Fall{"F12", taste(XK_F12, XK_F12, 96), 123},
        Fall{"DePlus", taste(XK_plus, XK_plus, 35), 187},
        Fall{"DeSternAufPlustaste", taste(XK_asterisk, XK_plus, 35), 187},
        Fall{"DeUe", taste(XK_udiaeresis, XK_udiaeresis, 34), 186},
        Fall{"DeUeGross", taste(XK_Udiaeresis, XK_udiaeresis, 34), 186},
        Fall{"DeOe", taste(XK_odiaeresis, XK_odiaeresis, 47), 192},
        Fall{"DeAe", taste(XK_adiaeresis, XK_adiaeresis, 48), 222},
        Fall{"DeRaute", taste(XK_numbersign, XK_numbersign, 51), 191},
        Fall{"DeSz", taste(XK_ssharp, XK_ssharp, 20), 219},
        Fall{"DeFragezeichenAufSz", taste(XK_question, XK_ssharp, 20), 219},
        Fall{"DeKleiner", taste(XK_less, XK_less, 94), 226},
        Fall{"DeGroesserAufKleiner", taste(XK_greater, XK_less, 94), 226},
        Fall{"DeZirkumflex", taste(XK_dead_circumflex, XK_dead_circumflex, 49), 220},
        Fall{"DeAkut", taste(XK_dead_acute, XK_dead_acute, 21), 221},
        Fall{"DeKomma", taste(XK_comma, XK_comma, 59), 188},
        Fall{"DeMinus", taste(XK_minus, XK_minus, 61), 189},
        Fall{"DePunkt", taste(XK_period, XK_period, 60), 190},
        Fall{"UsSemikolon", taste(XK_semicolon, XK_semicolon, 47), 186},
        Fall{"UsGleich", taste(XK_equal, XK_equal, 21), 187},
        Fall{"UsPlusAufGleich", taste(XK_plus, XK_equal, 21), 187},
        Fall{"UsMinus", taste(XK_minus, XK_minus, 20), 189},
        Fall{"UsSchraegstrich", taste(XK_slash, XK_slash, 61), 191},
        Fall{"UsGravis", taste(XK_grave, XK_grave, 49), 192},
        Fall{"UsTildeAufGravis", taste(XK_asciitilde, XK_grave, 49), 192},
        Fall{"UsEckigAuf", taste(XK_bracketleft, XK_bracketleft, 34), 219},
        Fall{"UsRueckstrich", taste(XK_backslash, XK_backslash, 51), 220},
        Fall{"UsEckigZu", taste(XK_bracketright, XK_bracketright, 35), 221},
        Fall{"UsApostroph", taste(XK_apostrophe, XK_apostrophe, 48), 222},
        Fall{"Lautlos", taste(XF86XK_AudioMute, XF86XK_AudioMute, 121), 173}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UnbekannteTaste, BekommtEinenFestenCodeUnter256)
{
    const XTastendaten fremd = taste(XF86XK_Launch5, XF86XK_Launch5, 200);
    const std::int16_t code = virtuellerTastencode(fremd);
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 256);
    // The same key must give the same code on each press, so the code may depend on nothing but
    // the key's data.
    EXPECT_EQ(virtuellerTastencode(fremd), code);
    // Never one of the codes that start or leave a run.
    EXPECT_NE(code, 13);
    EXPECT_NE(code, 107);
}

TEST(UnbekannteTaste, VerschiedeneTastenTreffenNichtEnterOderKpPlus)
{
    std::set<std::int16_t> gesehen;
    // The loop includes its upper bound and runs through 16 consecutive keysyms. With keycode 0
    // throughout, only the keysym can tell them apart.
    for (std::uint32_t keysym = XF86XK_Launch0; keysym <= XF86XK_LaunchF; ++keysym) {
        const std::int16_t code = virtuellerTastencode(taste(keysym, keysym, 0));
        EXPECT_NE(code, 13);
        EXPECT_NE(code, 107);
        EXPECT_GT(code, 0);
        EXPECT_LT(code, 256);
        gesehen.insert(code);
    }
    // Different keys may share a code, since the range below 256 is small. More than half of the
    // 16 must still differ, which rules out one catch-all code for unknown keys.
    EXPECT_GT(gesehen.size(), 8u);
}

// With both keysyms 0 only the keycode is left to derive a code from: neighbouring keycodes 200
// and 201 must differ, and 200 must give its code again.
TEST(UnbekannteTaste, OhneKeysymNachKeycode)
{
    const std::int16_t a = virtuellerTastencode(taste(0u, 0u, 200));
    const std::int16_t b = virtuellerTastencode(taste(0u, 0u, 201));
    EXPECT_NE(a, b);
    EXPECT_EQ(a, virtuellerTastencode(taste(0u, 0u, 200)));
}

// Qt has one key value for both places of a digit or sign, so `ziffernblock` has to tell them
// apart: Qt::Key_4 is 52 in the main block and 100 on the keypad.
struct QtFall {
    const char* name;
    int taste;
    bool ziffernblock;
    std::int16_t code;
};

std::ostream& operator<<(std::ostream& os, const QtFall& f)
{
    return os << f.name;
}

// The way for events without X data, where neither keysym nor keycode is known.
class QtZuWindows : public ::testing::TestWithParam<QtFall> {};

TEST_P(QtZuWindows, OhneXDatenNachQtTaste)
{
    EXPECT_EQ(tastencodeAusQt(GetParam().taste, GetParam().ziffernblock), GetParam().code);
}

// Codes agree with those of the X table for the same keys, such as 186 for the u umlaut and 219
// for the sharp s. The keypad flag matters only where the key exists twice with different codes:
// Left stays 37 with it, and Enter stays 13.
INSTANTIATE_TEST_SUITE_P(
    Tastenklassen, QtZuWindows,
    ::testing::Values(
        QtFall{"Buchstabe", Qt::Key_Q, false, 81}, QtFall{"Ziffer", Qt::Key_4, false, 52},
        QtFall{"KpZiffer", Qt::Key_4, true, 100}, QtFall{"KpPlus", Qt::Key_Plus, true, 107},
        QtFall{"PlusHaupttastatur", Qt::Key_Plus, false, 187},
        QtFall{"KpMinus", Qt::Key_Minus, true, 109}, QtFall{"KpMal", Qt::Key_Asterisk, true, 106},
        QtFall{"KpGeteilt", Qt::Key_Slash, true, 111}, QtFall{"KpKomma", Qt::Key_Comma, true, 110},
        QtFall{"Return", Qt::Key_Return, false, 13}, QtFall{"KpEnter", Qt::Key_Enter, true, 13},
        QtFall{"Leertaste", Qt::Key_Space, false, 32}, QtFall{"Escape", Qt::Key_Escape, false, 27},
        QtFall{"Shift", Qt::Key_Shift, false, 16},
        QtFall{"KpNavigationLinks", Qt::Key_Left, true, 37},
        QtFall{"KpFuenfOhneNumLock", Qt::Key_Clear, true, 12}, QtFall{"F5", Qt::Key_F5, false, 116},
        QtFall{"Ue", Qt::Key_Udiaeresis, false, 186}, QtFall{"Sz", Qt::Key_ssharp, false, 219},
        QtFall{"Zirkumflex", Qt::Key_Dead_Circumflex, false, 220}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TastenereignisAus, SynthetischesEreignisNimmtQtTasteUndJetzt)
{
    struct FesteUhr final : Uhr {
        Zeit jetzt() const override { return Zeit(123'456'789); }
        QDateTime ortszeit() const override { return {}; }
    } uhr;
    // Built without native data or a stamp, so the code must come from the Qt key with its keypad
    // modifier, and the time from the clock.
    const QKeyEvent kpPlus(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
    const Tastenereignis e = tastenereignisAus(kpPlus, uhr);
    EXPECT_EQ(e.code, 107);
    EXPECT_FALSE(e.wiederholung);
    EXPECT_EQ(e.zeit, Zeit(123'456'789));

    // The last argument marks the event as an auto-repeat, which must come through in
    // `wiederholung`.
    const QKeyEvent wiederholt(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"),
                               true);
    EXPECT_TRUE(tastenereignisAus(wiederholt, uhr).wiederholung);
}

TEST(TastenereignisAus, XDatenOhneAnzeigeUndZeitAusStempel)
{
    struct FesteUhr final : Uhr {
        // Chosen above 2^32, so that the 32-bit stamp of an X event has already wrapped once and
        // cannot simply be taken as the time.
        Zeit jetzt() const override { return std::chrono::milliseconds(5'000'000'000LL); }
        QDateTime ortszeit() const override { return {}; }
    } uhr;
    // Shift+1 with native data: keysym "!", keycode 10, state Shift; pressed 40 ms before now.
    const auto jetzt32 = static_cast<std::uint32_t>(5'000'000'000LL);
    QKeyEvent ereignis(QEvent::KeyPress, Qt::Key_Exclam, Qt::ShiftModifier, 10, XK_exclam, 0x1,
                       QStringLiteral("!"));
    // 5,000,000,000 modulo 2^32 is 705,032,704, so the stamp is 705,032,664. The distance of 40 ms
    // to the clock's low 32 bits gives the full time back: 4,999,999,960 ms.
    ereignis.setTimestamp(jetzt32 - 40);
    const Tastenereignis e = tastenereignisAus(ereignis, uhr);
    // 49 is the code of the "1" key, although the event's keysym is the exclamation mark.
    EXPECT_EQ(e.code, 49);
    EXPECT_EQ(e.zeit, std::chrono::milliseconds(5'000'000'000LL - 40));
}

} // namespace
