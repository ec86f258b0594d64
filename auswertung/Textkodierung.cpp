#include "auswertung/Textkodierung.h"

#include "platform/Windows1252.h"

#include <QStringDecoder>
#include <algorithm>

namespace korvelin::auswertung {

namespace {

constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";

QString ausWindows1252(std::string_view bytes)
{
    QString text = QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= 0x80 && c <= 0x9f)
            text[i] = zeichenAusWindows1252(static_cast<unsigned char>(c));
    }
    return text;
}

// UTF-16 without a mark, as a text of Latin letters is: of the first code units, at least half
// have a zero byte on the same side, and none has it on the other. The program's files and a
// study sheet never hold a zero byte otherwise.
bool utf16OhneBom(std::string_view bytes)
{
    const std::size_t einheiten = std::min<std::size_t>(bytes.size() / 2, 256);
    if (einheiten == 0)
        return false;
    std::size_t hintenNull = 0; // little-endian: the high byte second
    std::size_t vorneNull = 0;  // big-endian
    for (std::size_t i = 0; i < einheiten; ++i) {
        const bool erste = bytes[2 * i] == '\0';
        const bool zweite = bytes[2 * i + 1] == '\0';
        if (zweite && !erste)
            ++hintenNull;
        else if (erste && !zweite)
            ++vorneNull;
    }
    return (hintenNull * 2 >= einheiten && vorneNull == 0) ||
           (vorneNull * 2 >= einheiten && hintenNull == 0);
}

} // namespace

QString Textkodierung::text(std::string_view teil) const
{
    if (!utf8())
        return ausWindows1252(teil);
    return QString::fromUtf8(teil.data(), static_cast<qsizetype>(teil.size()));
}

Textkodierung KodierungErkennen(std::string_view bytes)
{
    Textkodierung k;
    k.inhalt = bytes;
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF" ||
        utf16OhneBom(bytes)) {
        k.zeichensatz = Zeichensatz::Utf16;
        return k;
    }
    if (bytes.substr(0, utf8Bom.size()) == utf8Bom) {
        k.inhalt.remove_prefix(utf8Bom.size());
        k.zeichensatz = Zeichensatz::Utf8MitBom;
        return k;
    }
    if (std::all_of(bytes.begin(), bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return k;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    k.zeichensatz = utf8.hasError() ? Zeichensatz::Windows1252 : Zeichensatz::Utf8;
    return k;
}

} // namespace korvelin::auswertung
