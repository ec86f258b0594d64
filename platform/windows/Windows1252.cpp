#include "platform/Windows1252.h"

#include <windows.h>

#include <array>

namespace korvelin {

namespace {

constexpr UINT codepage = 1252;

} // namespace

QByteArray nachWindows1252(const QString& text, bool* ok)
{
    bool gut = true;
    QByteArray aus;
    if (!text.isEmpty()) {
        const auto* ein = reinterpret_cast<const wchar_t*>(text.utf16());
        const int laenge = static_cast<int>(text.size());
        // Without best-fit mappings a character outside the set is reported, not replaced by a
        // look-alike ("ą" would silently become "a").
        aus.resize(laenge);
        BOOL ersetzt = FALSE;
        const int n = WideCharToMultiByte(codepage, WC_NO_BEST_FIT_CHARS, ein, laenge, aus.data(),
                                          laenge, nullptr, &ersetzt);
        gut = n == laenge && !ersetzt;
    }
    if (ok)
        *ok = gut;
    return gut ? aus : QByteArray();
}

bool inWindows1252Darstellbar(const QString& text)
{
    bool ok = false;
    nachWindows1252(text, &ok);
    return ok;
}

QChar zeichenAusWindows1252(unsigned char byte)
{
    static const std::array<QChar, 256> tabelle = [] {
        std::array<QChar, 256> t{};
        for (int b = 0; b < 256; ++b) {
            const char ein = static_cast<char>(b);
            wchar_t zeichen = 0;
            // The five bytes the set leaves undefined give the control characters of the same
            // number here, as the table of the other platforms has them.
            if (MultiByteToWideChar(codepage, 0, &ein, 1, &zeichen, 1) == 1)
                t[static_cast<std::size_t>(b)] = QChar(static_cast<char16_t>(zeichen));
            else
                t[static_cast<std::size_t>(b)] = QChar(static_cast<char16_t>(b));
        }
        return t;
    }();
    return tabelle[byte];
}

} // namespace korvelin
