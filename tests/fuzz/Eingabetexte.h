#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvelin::fuzz {

// Splits fuzz bytes into texts. In UTF-8 mode the byte 0xFF (never part of UTF-8) separates
// the texts and invalid sequences become U+FFFD; in UTF-16 mode the bytes are little-endian
// code units, unpaired surrogates included, and the unit U+FFFF separates the texts.
inline std::vector<QString> TexteAus(const std::uint8_t* daten, std::size_t groesse, bool utf16,
                                     std::size_t anzahl)
{
    std::vector<QString> texte(anzahl);
    std::size_t feld = 0;
    if (utf16) {
        for (std::size_t i = 0; i + 1 < groesse && feld < anzahl; i += 2) {
            const auto einheit = static_cast<char16_t>(daten[i] | (daten[i + 1] << 8));
            if (einheit == 0xFFFF && feld + 1 < anzahl)
                ++feld;
            else
                texte[feld].append(QChar(einheit));
        }
        return texte;
    }
    std::size_t beginn = 0;
    for (std::size_t i = 0; i <= groesse && feld < anzahl; ++i) {
        if (i == groesse || (daten[i] == 0xFF && feld + 1 < anzahl)) {
            texte[feld] = QString::fromUtf8(reinterpret_cast<const char*>(daten + beginn),
                                            static_cast<qsizetype>(i - beginn));
            ++feld;
            beginn = i + 1;
        }
    }
    return texte;
}

inline bool HatSurrogat(const QString& text)
{
    for (const QChar c : text)
        if (c.isSurrogate())
            return true;
    return false;
}

// Windows-1252 written out: ASCII, Latin-1 from A0, and the 27 characters of 80..9F.
inline bool InWindows1252(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return true;
    static constexpr char16_t kZusatz[] = {0x20AC, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x017D, 0x2018,
                                           0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC,
                                           0x2122, 0x0161, 0x203A, 0x0153, 0x017E, 0x0178};
    for (const char16_t z : kZusatz)
        if (z == u)
            return true;
    return false;
}

inline bool InWindows1252(const QString& text)
{
    for (const QChar c : text)
        if (!InWindows1252(c))
            return false;
    return true;
}

} // namespace korvelin::fuzz
