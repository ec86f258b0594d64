#include "dienste/windows/Tastencodes.h"

#include <QKeyEvent>

#include <windows.h>

#include <array>
#include <utility>

namespace korvelin {

namespace {

constexpr std::int64_t hoechstensAlterMs = 60'000;
constexpr std::int64_t hoechstensVorausMs = 1'000;

// Codes Windows leaves unassigned, for keys it has no code for.
constexpr int ersatzErster = 0xC3;
constexpr int ersatzAnzahl = 0xD7 - 0xC3 + 1;

constexpr std::array qtTasten{
    std::pair{Qt::Key_Return, VK_RETURN},
    std::pair{Qt::Key_Enter, VK_RETURN},
    std::pair{Qt::Key_Escape, VK_ESCAPE},
    std::pair{Qt::Key_Tab, VK_TAB},
    std::pair{Qt::Key_Backtab, VK_TAB},
    std::pair{Qt::Key_Backspace, VK_BACK},
    std::pair{Qt::Key_Space, VK_SPACE},
    std::pair{Qt::Key_Insert, VK_INSERT},
    std::pair{Qt::Key_Delete, VK_DELETE},
    std::pair{Qt::Key_Pause, VK_PAUSE},
    std::pair{Qt::Key_Print, VK_SNAPSHOT},
    std::pair{Qt::Key_SysReq, VK_SNAPSHOT},
    std::pair{Qt::Key_Clear, VK_CLEAR},
    std::pair{Qt::Key_Home, VK_HOME},
    std::pair{Qt::Key_End, VK_END},
    std::pair{Qt::Key_Left, VK_LEFT},
    std::pair{Qt::Key_Up, VK_UP},
    std::pair{Qt::Key_Right, VK_RIGHT},
    std::pair{Qt::Key_Down, VK_DOWN},
    std::pair{Qt::Key_PageUp, VK_PRIOR},
    std::pair{Qt::Key_PageDown, VK_NEXT},
    std::pair{Qt::Key_Shift, VK_SHIFT},
    std::pair{Qt::Key_Control, VK_CONTROL},
    std::pair{Qt::Key_Alt, VK_MENU},
    // AltGr is reported by Windows as Alt (with a Control before it).
    std::pair{Qt::Key_AltGr, VK_MENU},
    std::pair{Qt::Key_Meta, VK_LWIN},
    std::pair{Qt::Key_Super_L, VK_LWIN},
    std::pair{Qt::Key_Super_R, VK_RWIN},
    std::pair{Qt::Key_Menu, VK_APPS},
    std::pair{Qt::Key_CapsLock, VK_CAPITAL},
    std::pair{Qt::Key_NumLock, VK_NUMLOCK},
    std::pair{Qt::Key_ScrollLock, VK_SCROLL},
    std::pair{Qt::Key_Help, VK_HELP},
};

constexpr std::array ziffernblockTasten{
    std::pair{Qt::Key_Plus, VK_ADD},          std::pair{Qt::Key_Minus, VK_SUBTRACT},
    std::pair{Qt::Key_Asterisk, VK_MULTIPLY}, std::pair{Qt::Key_Slash, VK_DIVIDE},
    std::pair{Qt::Key_Period, VK_DECIMAL},    std::pair{Qt::Key_Comma, VK_DECIMAL},
    std::pair{Qt::Key_Enter, VK_RETURN},
};

} // namespace

std::int16_t tastencodeAusQt(int qtTaste, bool ziffernblock)
{
    if (ziffernblock) {
        if (qtTaste >= Qt::Key_0 && qtTaste <= Qt::Key_9)
            return static_cast<std::int16_t>(VK_NUMPAD0 + (qtTaste - Qt::Key_0));
        for (const auto& [qt, vk] : ziffernblockTasten) {
            if (qt == qtTaste)
                return static_cast<std::int16_t>(vk);
        }
    }
    for (const auto& [qt, vk] : qtTasten) {
        if (qt == qtTaste)
            return static_cast<std::int16_t>(vk);
    }
    if (qtTaste >= Qt::Key_F1 && qtTaste <= Qt::Key_F24)
        return static_cast<std::int16_t>(VK_F1 + (qtTaste - Qt::Key_F1));
    // Digits and letters have their character's code; Qt's letter keys are the capitals.
    if ((qtTaste >= Qt::Key_0 && qtTaste <= Qt::Key_9) ||
        (qtTaste >= Qt::Key_A && qtTaste <= Qt::Key_Z))
        return static_cast<std::int16_t>(qtTaste);
    // Other characters: the key that types it in the present keyboard layout.
    if (qtTaste >= 0x20 && qtTaste <= 0xff) {
        const auto zeichen = QChar(static_cast<char16_t>(qtTaste)).toLower().unicode();
        const SHORT taste = VkKeyScanW(static_cast<wchar_t>(zeichen));
        if (taste != -1 && (taste & 0xff) != 0)
            return static_cast<std::int16_t>(taste & 0xff);
    }
    return static_cast<std::int16_t>(ersatzErster + static_cast<unsigned>(qtTaste) % ersatzAnzahl);
}

std::optional<Zeit> tickZeitAufMonoton(std::uint32_t stempel, std::uint32_t tickJetzt, Zeit jetzt)
{
    // The signed 32-bit distance undoes the wrap in both directions.
    const auto alter = static_cast<std::int32_t>(tickJetzt - stempel);
    if (alter > hoechstensAlterMs || alter < -hoechstensVorausMs)
        return std::nullopt;
    // A stamp ahead of the count only shows that the two were read a tick apart.
    return alter > 0 ? jetzt - Millisekunden(alter) : jetzt;
}

Tastenereignis tastenereignisAus(const QKeyEvent& ereignis, const Uhr& uhr)
{
    Tastenereignis t;
    t.wiederholung = ereignis.isAutoRepeat();
    const std::uint32_t tick = GetTickCount();
    const Zeit jetzt = uhr.jetzt();
    const quint32 vk = ereignis.nativeVirtualKey();
    if (vk == 0 || vk > 255) {
        t.code = tastencodeAusQt(ereignis.key(), ereignis.modifiers().testFlag(Qt::KeypadModifier));
        t.zeit = jetzt;
        return t;
    }
    // The code of the physical key as Windows gives it in the key message.
    t.code = static_cast<std::int16_t>(vk);
    t.zeit = tickZeitAufMonoton(static_cast<std::uint32_t>(ereignis.timestamp()), tick, jetzt)
                 .value_or(jetzt);
    return t;
}

Tastenereignis tastenereignisAus(const QKeyEvent& ereignis)
{
    static const SystemUhr uhr;
    return tastenereignisAus(ereignis, uhr);
}

// Windows itself sends AltGr as a Ctrl key-down followed by an Alt key-down, so a key message
// gives one each; an AltGr event without a message (synthesised) stands for both.
std::vector<Tastenereignis> tastenereignisseAus(const QKeyEvent& ereignis)
{
    const Tastenereignis taste = tastenereignisAus(ereignis);
    if (ereignis.nativeVirtualKey() != 0 || ereignis.key() != Qt::Key_AltGr)
        return {taste};
    Tastenereignis strg = taste;
    strg.code = VK_CONTROL;
    return {strg, taste};
}

} // namespace korvelin
