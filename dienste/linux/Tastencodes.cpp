/*
 * Turns key presses as X or Qt report them into Windows virtual-key codes with a time on the
 * monotonic clock. An event with native data fills an XTastendaten and goes through
 * virtuellerTastencode, a chain of lookups in which the first hit wins, so their order decides the
 * result. An event without native data is first translated from Qt's key to a keysym by
 * tastencodeAusQt and then takes the same chain. What no lookup knows ends in ersatzcode, so a
 * code comes out in every case. AltGr alone yields two events, Control and then Alt.
 */
#include "dienste/linux/Tastencodes.h"

#include "dienste/linux/XAnzeige.h"
#include "dienste/linux/Zeitabgleich.h"

#include <QKeyEvent>

#include <X11/X.h>
#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace korvelin {

namespace {

// Windows virtual-key codes used below.
enum Vk : std::int16_t {
    VkBack = 8,
    VkTab = 9,
    VkClear = 12,
    VkReturn = 13,
    VkShift = 16,
    VkControl = 17,
    VkMenu = 18,
    VkPause = 19,
    VkCapital = 20,
    VkEscape = 27,
    VkSpace = 32,
    VkPrior = 33,
    VkNext = 34,
    VkEnd = 35,
    VkHome = 36,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkSelect = 41,
    VkExecute = 43,
    VkSnapshot = 44,
    VkInsert = 45,
    VkDelete = 46,
    VkHelp = 47,
    VkLwin = 91,
    VkRwin = 92,
    VkApps = 93,
    VkSleep = 95,
    // Stands for the whole row: ziffernblock adds the digit, so 96 to 105 are in use.
    VkNumpad0 = 96,
    VkMultiply = 106,
    VkAdd = 107,
    VkSubtract = 109,
    VkDecimal = 110,
    VkDivide = 111,
    // The other function keys are computed from this one, up to F24 at 135.
    VkF1 = 112,
    VkNumlock = 144,
    VkScroll = 145,
    VkVolumeMute = 173,
    VkVolumeDown = 174,
    VkVolumeUp = 175,
    VkMediaNext = 176,
    VkMediaPrev = 177,
    VkMediaStop = 178,
    VkMediaPlayPause = 179,
    // The Oem codes belong to no fixed character: 186 is the "ü" key on the German layout and ";"
    // on the US one.
    VkOem1 = 186,
    VkOemPlus = 187,
    VkOemComma = 188,
    VkOemMinus = 189,
    VkOemPeriod = 190,
    VkOem2 = 191,
    VkOem3 = 192,
    VkOem4 = 219,
    VkOem5 = 220,
    VkOem6 = 221,
    VkOem7 = 222,
    VkOem102 = 226,
};

// Codes Windows leaves unassigned, for keys it has no code for.
constexpr std::uint32_t ersatzErster = 0xC3;
// Both ends count, which makes 21 codes, 195 to 215.
constexpr std::uint32_t ersatzAnzahl = 0xD7 - 0xC3 + 1;

using Paar = std::pair<std::uint32_t, std::int16_t>;

// Keys whose code follows from their keysym with the modifiers applied: this is where NumLock
// decides between a keypad digit and a navigation key, as it does on Windows.
constexpr std::array sonderTasten{
    Paar{XK_BackSpace, VkBack},
    Paar{XK_Tab, VkTab},
    Paar{XK_ISO_Left_Tab, VkTab},
    Paar{XK_KP_Tab, VkTab},
    Paar{XK_Return, VkReturn},
    Paar{XK_KP_Enter, VkReturn},
    Paar{XK_Escape, VkEscape},
    Paar{XK_space, VkSpace},
    Paar{XK_KP_Space, VkSpace},
    Paar{XK_Shift_L, VkShift},
    Paar{XK_Shift_R, VkShift},
    Paar{XK_Control_L, VkControl},
    Paar{XK_Control_R, VkControl},
    Paar{XK_Alt_L, VkMenu},
    Paar{XK_Alt_R, VkMenu},
    Paar{XK_Meta_L, VkMenu},
    Paar{XK_Meta_R, VkMenu},
    // AltGr is reported by Windows as Alt (with a Control before it).
    Paar{XK_ISO_Level3_Shift, VkMenu},
    Paar{XK_Mode_switch, VkMenu},
    Paar{XK_Pause, VkPause},
    Paar{XK_Break, VkPause},
    Paar{XK_Caps_Lock, VkCapital},
    Paar{XK_Prior, VkPrior},
    Paar{XK_Next, VkNext},
    Paar{XK_End, VkEnd},
    Paar{XK_Home, VkHome},
    Paar{XK_Left, VkLeft},
    Paar{XK_Up, VkUp},
    Paar{XK_Right, VkRight},
    Paar{XK_Down, VkDown},
    Paar{XK_Select, VkSelect},
    Paar{XK_Execute, VkExecute},
    Paar{XK_Print, VkSnapshot},
    Paar{XK_Sys_Req, VkSnapshot},
    Paar{XK_Insert, VkInsert},
    Paar{XK_Delete, VkDelete},
    Paar{XK_Help, VkHelp},
    Paar{XK_Clear, VkClear},
    Paar{XK_Super_L, VkLwin},
    Paar{XK_Super_R, VkRwin},
    Paar{XK_Menu, VkApps},
    Paar{XK_Num_Lock, VkNumlock},
    Paar{XK_Scroll_Lock, VkScroll},
    Paar{XK_KP_Home, VkHome},
    Paar{XK_KP_Left, VkLeft},
    Paar{XK_KP_Up, VkUp},
    Paar{XK_KP_Right, VkRight},
    Paar{XK_KP_Down, VkDown},
    Paar{XK_KP_Prior, VkPrior},
    Paar{XK_KP_Next, VkNext},
    Paar{XK_KP_End, VkEnd},
    Paar{XK_KP_Begin, VkClear},
    Paar{XK_KP_Insert, VkInsert},
    Paar{XK_KP_Delete, VkDelete},
    Paar{XK_KP_Multiply, VkMultiply},
    Paar{XK_KP_Add, VkAdd},
    Paar{XK_KP_Subtract, VkSubtract},
    Paar{XK_KP_Decimal, VkDecimal},
    // The German keypad's decimal key gives a comma, but Windows still calls it VK_DECIMAL.
    Paar{XK_KP_Separator, VkDecimal},
    Paar{XK_KP_Divide, VkDivide},
    Paar{XF86XK_Sleep, VkSleep},
    Paar{XF86XK_AudioMute, VkVolumeMute},
    Paar{XF86XK_AudioLowerVolume, VkVolumeDown},
    Paar{XF86XK_AudioRaiseVolume, VkVolumeUp},
    Paar{XF86XK_AudioNext, VkMediaNext},
    Paar{XF86XK_AudioPrev, VkMediaPrev},
    Paar{XF86XK_AudioStop, VkMediaStop},
    Paar{XF86XK_AudioPlay, VkMediaPlayPause},
    Paar{XF86XK_AudioPause, VkMediaPlayPause},
};

// The punctuation keys of the German and the US layout by their first-level keysym. The two
// layouts agree where they share a keysym (the German "+" and the US "=" key are both 187).
constexpr std::array satzzeichenTasten{
    // German
    Paar{XK_plus, VkOemPlus},
    Paar{XK_udiaeresis, VkOem1},
    Paar{XK_odiaeresis, VkOem3},
    Paar{XK_adiaeresis, VkOem7},
    Paar{XK_numbersign, VkOem2},
    Paar{XK_ssharp, VkOem4},
    Paar{XK_less, VkOem102},
    Paar{XK_dead_circumflex, VkOem5},
    Paar{XK_asciicircum, VkOem5},
    Paar{XK_dead_acute, VkOem6},
    Paar{XK_acute, VkOem6},
    // US
    Paar{XK_semicolon, VkOem1},
    Paar{XK_equal, VkOemPlus},
    Paar{XK_slash, VkOem2},
    Paar{XK_grave, VkOem3},
    Paar{XK_dead_grave, VkOem3},
    Paar{XK_bracketleft, VkOem4},
    Paar{XK_backslash, VkOem5},
    Paar{XK_bracketright, VkOem6},
    Paar{XK_apostrophe, VkOem7},
    // both
    Paar{XK_comma, VkOemComma},
    Paar{XK_minus, VkOemMinus},
    Paar{XK_period, VkOemPeriod},
};

template <std::size_t N>
std::optional<std::int16_t> nachschlagen(const std::array<Paar, N>& tabelle, std::uint32_t keysym)
{
    // XTastendaten uses 0 for a keysym it does not have, so that value must not match anything.
    if (keysym == NoSymbol)
        return std::nullopt;
    for (const auto& [sym, code] : tabelle) {
        if (sym == keysym)
            return code;
    }
    return std::nullopt;
}

// Lower case of a Latin-1 keysym (they equal their Latin-1 characters).
std::uint32_t klein(std::uint32_t keysym)
{
    // Capital and small letters lie 32 apart in both ranges, so "Ü" (0xDC) becomes "ü" (0xFC).
    if (keysym >= XK_A && keysym <= XK_Z)
        return keysym + (XK_a - XK_A);
    // The multiplication sign sits among the capitals at 0xD7 and has no small form; shifted by 32
    // it would turn into the division sign.
    if (keysym >= XK_Agrave && keysym <= XK_Thorn && keysym != XK_multiply)
        return keysym + (XK_agrave - XK_Agrave);
    return keysym;
}

std::optional<std::int16_t> buchstabe(std::uint32_t keysym)
{
    const std::uint32_t k = klein(keysym);
    // Windows uses the capital's ASCII code for a letter key, whether or not Shift is held: "q"
    // and "Q" both give 81.
    if (k >= XK_a && k <= XK_z)
        return static_cast<std::int16_t>('A' + (k - XK_a));
    return std::nullopt;
}

std::optional<std::int16_t> ziffer(std::uint32_t keysym)
{
    if (keysym >= XK_0 && keysym <= XK_9)
        return static_cast<std::int16_t>('0' + (keysym - XK_0));
    return std::nullopt;
}

std::optional<std::int16_t> ziffernblock(std::uint32_t keysym)
{
    // The keypad digits have consecutive keysyms, so XK_KP_7 gives 96 + 7 = 103.
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
        return static_cast<std::int16_t>(VkNumpad0 + (keysym - XK_KP_0));
    return std::nullopt;
}

std::optional<std::int16_t> funktionstaste(std::uint32_t keysym)
{
    // F5 gives 112 + 4 = 116.
    if (keysym >= XK_F1 && keysym <= XK_F24)
        return static_cast<std::int16_t>(VkF1 + (keysym - XK_F1));
    return std::nullopt;
}

std::optional<std::int16_t> nachKeysym(std::uint32_t keysym)
{
    // The ranges and the table do not overlap, so the order here is free, unlike in
    // virtuellerTastencode.
    if (auto c = ziffernblock(keysym))
        return c;
    if (auto c = funktionstaste(keysym))
        return c;
    return nachschlagen(sonderTasten, keysym);
}

// Keycodes of the evdev and the older xfree86 keycode sets, which agree on these rows.
constexpr std::uint32_t zifferErster = 10; // "1" .. "9", "0"
constexpr std::uint32_t zifferLetzter = 19;

// Letter keys by position, for layouts without Latin letters (Windows then uses the US places).
std::optional<std::int16_t> buchstabeNachLage(std::uint32_t keycode)
{
    constexpr const char* reihen[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
    constexpr std::uint32_t anfang[] = {24, 38, 52};
    for (int r = 0; r < 3; ++r) {
        const std::string_view reihe = reihen[r];
        // The end is exclusive, so keycodes between the rows, such as 34, match none. Keycode 40
        // lies in the second row at index 2 and gives "D".
        if (keycode >= anfang[r] && keycode < anfang[r] + reihe.size())
            return static_cast<std::int16_t>(reihe[keycode - anfang[r]]);
    }
    return std::nullopt;
}

// The keypad's first-level keysyms are the navigation keys; NumLock turns them into digits.
std::optional<std::int16_t> ziffernblockOhneKeysym(std::uint32_t grund, bool numLock)
{
    // The index in this array is the digit on the key, so the order must stay: XK_KP_Home at index
    // 7 gives 103.
    constexpr std::array<std::uint32_t, 10> navigation{
        XK_KP_Insert, XK_KP_End,   XK_KP_Down, XK_KP_Next, XK_KP_Left,
        XK_KP_Begin,  XK_KP_Right, XK_KP_Home, XK_KP_Up,   XK_KP_Prior};
    // Without NumLock the key keeps its navigation meaning, which virtuellerTastencode later finds
    // through the base keysym.
    if (!numLock)
        return std::nullopt;
    for (std::size_t i = 0; i < navigation.size(); ++i) {
        if (navigation[i] == grund)
            return static_cast<std::int16_t>(VkNumpad0 + i);
    }
    if (grund == XK_KP_Delete)
        return VkDecimal;
    return std::nullopt;
}

std::int16_t ersatzcode(const XTastendaten& t)
{
    // The base keysym comes first so that a key keeps its code whatever modifiers are held. With
    // no keysym at all, keycode 200 gives 195 + 200 % 21 = 206.
    const std::uint32_t grundlage =
        t.grundKeysym != NoSymbol ? t.grundKeysym : (t.keysym != NoSymbol ? t.keysym : t.keycode);
    return static_cast<std::int16_t>(ersatzErster + grundlage % ersatzAnzahl);
}

} // namespace

std::int16_t virtuellerTastencode(const XTastendaten& t)
{
    // Without a modified keysym the NumLock effect is missing from the data and has to be worked
    // out from the key's first level.
    if (t.keysym == NoSymbol) {
        if (auto c = ziffernblockOhneKeysym(t.grundKeysym, t.numLock))
            return *c;
    }
    // The modified keysym goes before the base one, because the base of a keypad key is its
    // navigation key and would hide the digit that NumLock selects.
    if (auto c = nachKeysym(t.keysym))
        return *c;
    // Digits of the main row by the key's place, so that Shift or a layout whose first level is
    // not a digit (French) still gives the digit, as on Windows.
    if (t.keycode >= zifferErster && t.keycode <= zifferLetzter)
        return static_cast<std::int16_t>(
            t.keycode == zifferLetzter ? '0' : '1' + (t.keycode - zifferErster));
    // Reached by digits without a known place, such as those from tastencodeAusQt, which leaves
    // the keycode at 0.
    if (auto c = ziffer(t.grundKeysym))
        return *c;
    // The base keysym lets a letter key keep its code when AltGr makes another character of it:
    // AltGr+Q on a German keyboard gives "@" but still counts as Q.
    if (auto c = buchstabe(t.grundKeysym))
        return *c;
    if (auto c = buchstabe(t.keysym))
        return *c;
    // The base must be asked before the modified keysym: Shift and comma give ";" on a German
    // keyboard, which would otherwise be taken for the US semicolon key, 186 instead of 188.
    if (auto c = nachschlagen(satzzeichenTasten, klein(t.grundKeysym)))
        return *c;
    if (auto c = nachschlagen(satzzeichenTasten, klein(t.keysym)))
        return *c;
    // Catches special keys whose modified keysym is unknown, for example a function key that
    // Ctrl+Alt turns into a console switch.
    if (auto c = nachKeysym(t.grundKeysym))
        return *c;
    // Place comes after all keysym lookups, since on a layout with Latin letters it could
    // contradict them: the German "Z" key sits where the US layout has "Y".
    if (auto c = buchstabeNachLage(t.keycode))
        return *c;
    return ersatzcode(t);
}

std::int16_t tastencodeAusQt(int qtTaste, bool ausZiffernblock)
{
    std::uint32_t keysym = NoSymbol;
    // Keypad keys not listed here, such as Home or Enter, go on to the general table, which leads
    // to the same code as their keypad keysym.
    if (ausZiffernblock) {
        if (qtTaste >= Qt::Key_0 && qtTaste <= Qt::Key_9)
            keysym = XK_KP_0 + static_cast<std::uint32_t>(qtTaste - Qt::Key_0);
        else if (qtTaste == Qt::Key_Plus)
            keysym = XK_KP_Add;
        else if (qtTaste == Qt::Key_Minus)
            keysym = XK_KP_Subtract;
        else if (qtTaste == Qt::Key_Asterisk)
            keysym = XK_KP_Multiply;
        else if (qtTaste == Qt::Key_Slash)
            keysym = XK_KP_Divide;
        else if (qtTaste == Qt::Key_Period || qtTaste == Qt::Key_Comma)
            keysym = XK_KP_Decimal;
    }
    if (keysym == NoSymbol) {
        constexpr std::array qtTasten{
            std::pair{Qt::Key_Return, XK_Return},
            std::pair{Qt::Key_Enter, XK_KP_Enter},
            std::pair{Qt::Key_Escape, XK_Escape},
            std::pair{Qt::Key_Tab, XK_Tab},
            std::pair{Qt::Key_Backtab, XK_ISO_Left_Tab},
            std::pair{Qt::Key_Backspace, XK_BackSpace},
            std::pair{Qt::Key_Insert, XK_Insert},
            std::pair{Qt::Key_Delete, XK_Delete},
            std::pair{Qt::Key_Pause, XK_Pause},
            std::pair{Qt::Key_Print, XK_Print},
            std::pair{Qt::Key_SysReq, XK_Sys_Req},
            std::pair{Qt::Key_Clear, XK_Clear},
            std::pair{Qt::Key_Home, XK_Home},
            std::pair{Qt::Key_End, XK_End},
            std::pair{Qt::Key_Left, XK_Left},
            std::pair{Qt::Key_Up, XK_Up},
            std::pair{Qt::Key_Right, XK_Right},
            std::pair{Qt::Key_Down, XK_Down},
            std::pair{Qt::Key_PageUp, XK_Prior},
            std::pair{Qt::Key_PageDown, XK_Next},
            std::pair{Qt::Key_Shift, XK_Shift_L},
            std::pair{Qt::Key_Control, XK_Control_L},
            std::pair{Qt::Key_Alt, XK_Alt_L},
            std::pair{Qt::Key_AltGr, XK_ISO_Level3_Shift},
            std::pair{Qt::Key_Meta, XK_Super_L},
            std::pair{Qt::Key_Super_L, XK_Super_L},
            std::pair{Qt::Key_Super_R, XK_Super_R},
            std::pair{Qt::Key_Menu, XK_Menu},
            std::pair{Qt::Key_CapsLock, XK_Caps_Lock},
            std::pair{Qt::Key_NumLock, XK_Num_Lock},
            std::pair{Qt::Key_ScrollLock, XK_Scroll_Lock},
            std::pair{Qt::Key_Help, XK_Help},
            std::pair{Qt::Key_Dead_Circumflex, XK_dead_circumflex},
            std::pair{Qt::Key_Dead_Acute, XK_dead_acute},
            std::pair{Qt::Key_Dead_Grave, XK_dead_grave},
        };
        // The loop runs on after a hit, so if a Qt key were entered twice the later entry would
        // win.
        for (const auto& [qt, sym] : qtTasten) {
            if (qt == qtTaste)
                keysym = sym;
        }
    }
    if (keysym == NoSymbol && qtTaste >= Qt::Key_F1 && qtTaste <= Qt::Key_F24)
        keysym = XK_F1 + static_cast<std::uint32_t>(qtTaste - Qt::Key_F1);
    // Qt's keys of Latin-1 characters carry the character's code, as the keysyms do.
    if (keysym == NoSymbol && qtTaste >= 0x20 && qtTaste <= 0xff)
        keysym = static_cast<std::uint32_t>(qtTaste);
    // Qt's own number is passed on for a key still unknown, so that ersatzcode has something to
    // derive a code from. A key of 0 stays NoSymbol and ends at 195.
    if (keysym == NoSymbol)
        keysym = static_cast<std::uint32_t>(qtTaste);
    XTastendaten daten;
    daten.keysym = keysym;
    // Qt's key stands in for both levels, and the keycode stays 0, so the rules that go by place
    // do not apply.
    daten.grundKeysym = keysym;
    return virtuellerTastencode(daten);
}

Tastenereignis tastenereignisAus(const QKeyEvent& ereignis, const Uhr& uhr)
{
    Tastenereignis t;
    t.wiederholung = ereignis.isAutoRepeat();
    // Read once, so that the same moment serves as reference for converting the X time stamp and
    // as its replacement.
    const Zeit jetzt = uhr.jetzt();
    // One of the two values is enough, because the lookups can work from a keysym or a keycode
    // alone.
    const bool mitXDaten = ereignis.nativeScanCode() != 0 || ereignis.nativeVirtualKey() != 0;
    if (!mitXDaten) {
        t.code = tastencodeAusQt(ereignis.key(), ereignis.modifiers().testFlag(Qt::KeypadModifier));
        t.zeit = jetzt;
        return t;
    }
    XTastendaten daten;
    daten.keysym = ereignis.nativeVirtualKey();
    daten.keycode = ereignis.nativeScanCode();
    daten.numLock = (ereignis.nativeModifiers() & numLockMaske) != 0;
    daten.grundKeysym = xGrundKeysym(daten.keycode, ereignis.nativeModifiers(), daten.keysym);
    t.code = virtuellerTastencode(daten);
    t.zeit = xZeitAufMonoton(ereignis.timestamp(), jetzt).value_or(jetzt);
    return t;
}

Tastenereignis tastenereignisAus(const QKeyEvent& ereignis)
{
    // Created at the first call and shared by the later ones.
    static const SystemUhr uhr;
    return tastenereignisAus(ereignis, uhr);
}

std::vector<Tastenereignis> tastenereignisseAus(const QKeyEvent& ereignis)
{
    const Tastenereignis taste = tastenereignisAus(ereignis);
    const bool mitXDaten = ereignis.nativeScanCode() != 0 || ereignis.nativeVirtualKey() != 0;
    bool altGr = ereignis.key() == Qt::Key_AltGr;
    if (mitXDaten) {
        // With X data the first-level keysym replaces the answer from Qt's key, so AltGr is
        // recognised under either of its two keysyms.
        const std::uint32_t grund = xGrundKeysym(
            ereignis.nativeScanCode(), ereignis.nativeModifiers(), ereignis.nativeVirtualKey());
        altGr = grund == XK_ISO_Level3_Shift || grund == XK_Mode_switch;
    }
    if (!altGr)
        return {taste};
    // The copy carries over time and repeat flag, so both events share one moment. Control must
    // come first, as Windows reports it; the key itself follows with VkMenu.
    Tastenereignis strg = taste;
    strg.code = VkControl;
    return {strg, taste};
}

} // namespace korvelin
