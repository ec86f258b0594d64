/*
 * Converts between QString and Windows-1252. Characters that equal their byte are copied, the five
 * bytes without a character map to the control code of the same number in both directions, and the
 * rest goes through iconv in umwandeln. Encoding is all or nothing; decoding reads a table filled
 * on first use.
 */
#include "platform/Windows1252.h"

#include <array>
#include <cerrno>
#include <iconv.h>

namespace korvelin {

namespace {

// One conversion with iconv; false when a character cannot be converted.
bool umwandeln(const char* von, const char* nach, const QByteArray& ein, QByteArray& aus)
{
    iconv_t cd = iconv_open(nach, von);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    // Ample for either direction, so iconv does not run out of room: the euro sign's 3 UTF-8 bytes
    // get 16, one is written, 15 remain, and the final resize leaves 1.
    aus.resize(ein.size() * 4 + 4);
    char* eingabe = const_cast<char*>(ein.constData());
    std::size_t eingabeRest = static_cast<std::size_t>(ein.size());
    char* ausgabe = aus.data();
    std::size_t ausgabeRest = static_cast<std::size_t>(aus.size());
    const std::size_t r = iconv(cd, &eingabe, &eingabeRest, &ausgabe, &ausgabeRest);
    // Closed before the result is checked, so the failure path releases it too.
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1))
        return false;
    aus.resize(aus.size() - static_cast<qsizetype>(ausgabeRest));
    return true;
}

bool undefiniert(unsigned char byte)
{
    return byte == 129 || byte == 141 || byte == 143 || byte == 144 || byte == 157;
}

} // namespace

QByteArray nachWindows1252(const QString& text, bool* ok)
{
    QByteArray aus;
    QByteArray stueck;
    bool gut = true;
    // The undefined bytes map to C1 control characters; iconv knows no mapping for them.
    for (qsizetype i = 0; i < text.size() && gut; ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            aus.append(static_cast<char>(c));
        } else if (c <= 0xFF && undefiniert(static_cast<unsigned char>(c))) {
            aus.append(static_cast<char>(c));
        } else if (QChar::isSurrogate(c)) {
            // No character beyond the BMP is in the set, and toUtf8 would turn an unpaired
            // surrogate into a '?' that iconv then accepts.
            gut = false;
        } else {
            gut = umwandeln("UTF-8", "WINDOWS-1252", text.mid(i, 1).toUtf8(), stueck);
            // A failed conversion can leave filler in stueck, but the loop then ends and the
            // result is dropped.
            aus.append(stueck);
        }
    }
    if (ok)
        *ok = gut;
    // An empty array is also the answer for empty text; ok tells the two apart.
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
            const auto byteWert = static_cast<unsigned char>(b);
            QByteArray ein(1, static_cast<char>(byteWert));
            QByteArray aus;
            if (!undefiniert(byteWert) && umwandeln("WINDOWS-1252", "UTF-8", ein, aus))
                t[static_cast<std::size_t>(b)] = QString::fromUtf8(aus).at(0);
            else
                t[static_cast<std::size_t>(b)] = QChar(static_cast<char16_t>(b));
        }
        return t;
    }();
    return tabelle[byte];
}

} // namespace korvelin
