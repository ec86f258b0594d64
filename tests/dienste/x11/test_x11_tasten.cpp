// Key codes from real X key events under Xvfb, for the US and the German layout and with
// NumLock on and off: the physical key must give the code it gives on Windows.
#include "TestFenster.h"
#include "XTestHilfe.h"

#include "platform/Uhr.h"

#include <gtest/gtest.h>

using namespace korvelin;

namespace {

// Keycodes of the evdev set, which Xvfb uses.
enum Keycode : unsigned {
    KcEsc = 9,
    Kc1 = 10,
    Kc2 = 11,
    Kc0 = 19,
    KcAe11 = 20, // US "-", German "ß"
    KcAe12 = 21, // US "=", German "´"
    KcBackspace = 22,
    KcTab = 23,
    KcQ = 24,
    KcAd06 = 29, // US "y", German "z"
    KcAd11 = 34, // US "[", German "ü"
    KcAd12 = 35, // US "]", German "+"
    KcReturn = 36,
    KcCtrlL = 37,
    KcA = 38,
    KcAc10 = 47, // US ";", German "ö"
    KcAc11 = 48, // US "'", German "ä"
    KcTlde = 49, // US "`", German "^"
    KcShiftL = 50,
    KcBksl = 51, // US "\", German "#"
    KcAb01 = 52, // US "z", German "y"
    KcAb08 = 59, // ","
    KcAb09 = 60, // "."
    KcAb10 = 61, // US "/", German "-"
    KcShiftR = 62,
    KcKpMul = 63,
    KcAltL = 64,
    KcSpace = 65,
    KcF1 = 67,
    KcKp7 = 79,
    KcKp8 = 80,
    KcKp9 = 81,
    KcKpSub = 82,
    KcKp4 = 83,
    KcKp5 = 84,
    KcKp6 = 85,
    KcKpAdd = 86,
    KcKp1 = 87,
    KcKp2 = 88,
    KcKp3 = 89,
    KcKp0 = 90,
    KcKpDec = 91,
    KcLsgt = 94, // "<"
    KcF11 = 95,
    KcF12 = 96,
    KcKpEnter = 104,
    KcCtrlR = 105,
    KcKpDiv = 106,
    KcAltR = 108, // US Alt, German AltGr
    KcHome = 110,
    KcUp = 111,
    KcPgUp = 112,
    KcLeft = 113,
    KcRight = 114,
    KcEnd = 115,
    KcDown = 116,
    KcPgDn = 117,
    KcInsert = 118,
    KcDelete = 119,
};

struct EchterFall {
    const char* name;
    const char* layout;
    unsigned keycode;
    bool shift;
    bool numLock;
    std::int16_t code;
};

std::ostream& operator<<(std::ostream& os, const EchterFall& f)
{
    return os << f.name;
}

class EchteTasten : public ::testing::TestWithParam<EchterFall> {
protected:
    static void SetUpTestSuite()
    {
        fenster = new TestFenster;
        fensterDa = fenster->zeigen();
    }
    static void TearDownTestSuite()
    {
        delete fenster;
        fenster = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(fensterDa) << "Fenster nicht aktiv";
        ASSERT_TRUE(x.verbunden());
        if (aktivesLayout != GetParam().layout) {
            ASSERT_TRUE(XTestHilfe::layout(QString::fromLatin1(GetParam().layout)));
            aktivesLayout = GetParam().layout;
            // Qt reloads its keymap when the server announces the new one.
            QTest::qWait(150);
        }
        x.numLock(GetParam().numLock);
        ASSERT_EQ(x.numLockAn(), GetParam().numLock);
        QTest::qWait(30);
        fenster->tasten.clear();
    }

    static inline TestFenster* fenster = nullptr;
    static inline bool fensterDa = false;
    static inline std::string aktivesLayout;
    XTestHilfe x;
};

TEST_P(EchteTasten, GibtDenWindowsCode)
{
    const EchterFall& f = GetParam();
    const Zeit vorher = SystemUhr().jetzt();
    if (f.shift)
        x.druecken(KcShiftL);
    x.tippen(f.keycode);
    if (f.shift)
        x.loslassen(KcShiftL);
    const std::size_t erwartet = f.shift ? 2 : 1;
    ASSERT_TRUE(fenster->warteAufTasten(erwartet)) << "Taste kam nicht an";
    const Zeit nachher = SystemUhr().jetzt();
    ASSERT_EQ(fenster->tasten.size(), erwartet);
    if (f.shift) {
        EXPECT_EQ(fenster->tasten.front().code, 16);
    }
    const Tastenereignis& t = fenster->tasten.back();
    EXPECT_EQ(t.code, f.code);
    EXPECT_FALSE(t.wiederholung);
    // The X stamp is in whole milliseconds of the same monotonic clock.
    EXPECT_GE(t.zeit, vorher - std::chrono::milliseconds(1));
    EXPECT_LE(t.zeit, nachher);
}

#define US(name, kc, shift, nl, code)                                                              \
    EchterFall                                                                                     \
    {                                                                                              \
        "Us" #name, "us", kc, shift, nl, code                                                      \
    }
#define DE(name, kc, shift, nl, code)                                                              \
    EchterFall                                                                                     \
    {                                                                                              \
        "De" #name, "de", kc, shift, nl, code                                                      \
    }

INSTANTIATE_TEST_SUITE_P(
    Zeilenklassen, EchteTasten,
    ::testing::Values(
        // letters by the layout's letter
        US(A, KcA, false, false, 65), US(ShiftA, KcA, true, false, 65),
        US(YAufAd06, KcAd06, false, false, 89), US(ZAufAb01, KcAb01, false, false, 90),
        DE(ZAufAd06, KcAd06, false, false, 90), DE(YAufAb01, KcAb01, false, false, 89),
        DE(ShiftZ, KcAd06, true, false, 90), DE(Q, KcQ, false, false, 81),
        // main-row digits whatever Shift gives
        US(Ziffer1, Kc1, false, false, 49), US(Shift1, Kc1, true, false, 49),
        US(Ziffer0, Kc0, false, false, 48), DE(Shift1, Kc1, true, false, 49),
        DE(Shift2, Kc2, true, false, 50), DE(Ziffer0, Kc0, false, true, 48),
        // keypad with NumLock on
        US(Kp0An, KcKp0, false, true, 96), US(Kp1An, KcKp1, false, true, 97),
        US(Kp5An, KcKp5, false, true, 101), US(Kp9An, KcKp9, false, true, 105),
        DE(Kp4An, KcKp4, false, true, 100), US(KpDecAn, KcKpDec, false, true, 110),
        DE(KpDecAn, KcKpDec, false, true, 110),
        // keypad with NumLock off
        US(Kp4Aus, KcKp4, false, false, 37), US(Kp5Aus, KcKp5, false, false, 12),
        US(Kp8Aus, KcKp8, false, false, 38), US(Kp0Aus, KcKp0, false, false, 45),
        US(KpDecAus, KcKpDec, false, false, 46), US(Kp7Aus, KcKp7, false, false, 36),
        US(Kp1Aus, KcKp1, false, false, 35), US(Kp3Aus, KcKp3, false, false, 34),
        US(Kp9Aus, KcKp9, false, false, 33), US(Kp2Aus, KcKp2, false, false, 40),
        DE(Kp6Aus, KcKp6, false, false, 39), DE(KpDecAus, KcKpDec, false, false, 46),
        // keypad operators either way
        US(KpPlusAn, KcKpAdd, false, true, 107), US(KpPlusAus, KcKpAdd, false, false, 107),
        DE(KpPlusAn, KcKpAdd, false, true, 107), DE(KpPlusAus, KcKpAdd, false, false, 107),
        US(KpMinus, KcKpSub, false, true, 109), US(KpMal, KcKpMul, false, false, 106),
        DE(KpGeteilt, KcKpDiv, false, true, 111),
        // Enter, space and the other control keys
        US(Enter, KcReturn, false, false, 13), US(KpEnter, KcKpEnter, false, true, 13),
        DE(KpEnterAus, KcKpEnter, false, false, 13), US(Leertaste, KcSpace, false, false, 32),
        US(Ruecktaste, KcBackspace, false, false, 8), US(Tab, KcTab, false, false, 9),
        US(Escape, KcEsc, false, false, 27), US(ShiftL, KcShiftL, false, false, 16),
        US(ShiftR, KcShiftR, false, false, 16), US(StrgL, KcCtrlL, false, false, 17),
        US(StrgR, KcCtrlR, false, false, 17), US(AltL, KcAltL, false, false, 18),
        US(AltR, KcAltR, false, false, 18),
        // arrows and the navigation block
        US(Links, KcLeft, false, true, 37), US(Hoch, KcUp, false, true, 38),
        US(Rechts, KcRight, false, false, 39), US(Runter, KcDown, false, false, 40),
        US(Einfg, KcInsert, false, false, 45), US(Entf, KcDelete, false, false, 46),
        US(Pos1, KcHome, false, false, 36), US(Ende, KcEnd, false, false, 35),
        US(BildHoch, KcPgUp, false, false, 33), US(BildRunter, KcPgDn, false, false, 34),
        // function keys
        US(F1, KcF1, false, false, 112), US(F11, KcF11, false, false, 122),
        DE(F12, KcF12, false, false, 123),
        // German punctuation
        DE(Plus, KcAd12, false, false, 187), DE(ShiftPlus, KcAd12, true, false, 187),
        DE(Ue, KcAd11, false, false, 186), DE(Oe, KcAc10, false, false, 192),
        DE(Ae, KcAc11, false, false, 222), DE(Raute, KcBksl, false, false, 191),
        DE(Sz, KcAe11, false, false, 219), DE(Kleiner, KcLsgt, false, false, 226),
        DE(Zirkumflex, KcTlde, false, false, 220), DE(Akut, KcAe12, false, false, 221),
        DE(Komma, KcAb08, false, false, 188), DE(Minus, KcAb10, false, false, 189),
        DE(Punkt, KcAb09, false, false, 190),
        // US punctuation
        US(Semikolon, KcAc10, false, false, 186), US(Gleich, KcAe12, false, false, 187),
        US(ShiftGleich, KcAe12, true, false, 187), US(Komma, KcAb08, false, false, 188),
        US(Minus, KcAe11, false, false, 189), US(Punkt, KcAb09, false, false, 190),
        US(Schraegstrich, KcAb10, false, false, 191), US(Gravis, KcTlde, false, false, 192),
        US(EckigAuf, KcAd11, false, false, 219), US(Rueckstrich, KcBksl, false, false, 220),
        US(EckigZu, KcAd12, false, false, 221), US(Apostroph, KcAc11, false, false, 222),
        // back to US after German: the layout change must reach both Qt and our lookup
        US(ZNachDeutsch, KcAb01, false, false, 90)),
    [](const auto& info) { return std::string(info.param.name); });

struct AltGrFall {
    const char* name;
    const char* layout;
    std::vector<unsigned> tasten;
    std::vector<std::int16_t> codes;
};

class AltGr : public ::testing::TestWithParam<AltGrFall> {};

// Windows reports AltGr as Ctrl and then Alt; a trial typed with AltGr scores the same here.
TEST_P(AltGr, GibtStrgUndAltWieWindows)
{
    TestFenster fenster;
    ASSERT_TRUE(fenster.zeigen());
    ASSERT_TRUE(XTestHilfe::layout(QString::fromLatin1(GetParam().layout)));
    QTest::qWait(150);
    XTestHilfe x;
    ASSERT_TRUE(x.verbunden());
    for (const unsigned kc : GetParam().tasten)
        x.druecken(kc);
    for (auto kc = GetParam().tasten.rbegin(); kc != GetParam().tasten.rend(); ++kc)
        x.loslassen(*kc);
    ASSERT_TRUE(fenster.warteAufTasten(GetParam().codes.size()));
    QTest::qWait(50);
    std::vector<std::int16_t> codes;
    for (const Tastenereignis& t : fenster.tasten)
        codes.push_back(t.code);
    EXPECT_EQ(codes, GetParam().codes);
    // Both key-downs of AltGr carry the key's own time.
    if (codes.size() >= 2 && codes[0] == 17 && codes[1] == 18) {
        EXPECT_EQ(fenster.tasten[0].zeit, fenster.tasten[1].zeit);
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, AltGr,
                         ::testing::Values(AltGrFall{"DeAltGr", "de", {KcAltR}, {17, 18}},
                                           AltGrFall{"DeAltGrQ", "de", {KcAltR, KcQ}, {17, 18, 81}},
                                           // On the US layout the right Alt key is a plain Alt.
                                           AltGrFall{"UsAltRechts", "us", {KcAltR}, {18}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EchteTastenXdotool, BuchstabenUndZiffernDurchXdotool)
{
    TestFenster fenster;
    ASSERT_TRUE(fenster.zeigen());
    ASSERT_TRUE(XTestHilfe::layout(QStringLiteral("de")));
    QTest::qWait(150);
    // xdotool types by keysym: "z" finds the German Z key, "exclam" presses Shift+1.
    ASSERT_EQ(XTestHilfe::xdotool({QStringLiteral("key"), QStringLiteral("z"),
                                   QStringLiteral("exclam"), QStringLiteral("KP_Add")}),
              0);
    ASSERT_TRUE(fenster.warteAufTasten(4));
    std::vector<std::int16_t> codes;
    for (const Tastenereignis& t : fenster.tasten)
        codes.push_back(t.code);
    // Shift comes as a key of its own before the "1".
    EXPECT_EQ(codes, (std::vector<std::int16_t>{90, 16, 49, 107}));
}

} // namespace
