/*
 * Cuts delimited text into lines, fields and records as views into the caller's text, which must
 * outlive them. TrennzeichenErkennen tries delimiters on a header line with Teilen. Datensatzleser
 * then walks the text once: naechster picks angefuehrt or unangefuehrt for each field, and both
 * move m_pos on to the delimiter or line end that naechster judges next. Text that does not stand
 * in one piece in the source is put together in m_speicher, which lasts until the next record. A
 * fault recorded by scheitern ends the reading for good.
 */
#include "auswertung/Datensaetze.h"

#include <algorithm>

namespace korvelin::auswertung {

// A line end closes a line and opens none: "a\r\nb\n" gives "a" and "b", "a\n\n" gives "a" and an
// empty line, an empty text gives nothing.
std::vector<std::string_view> ZeilenVon(std::string_view text)
{
    std::vector<std::string_view> zeilen;
    std::size_t ab = 0;
    while (ab < text.size()) {
        std::size_t ende = text.find('\n', ab);
        if (ende == std::string_view::npos)
            ende = text.size();
        std::string_view zeile = text.substr(ab, ende - ab);
        if (!zeile.empty() && zeile.back() == '\r')
            zeile.remove_suffix(1);
        zeilen.push_back(zeile);
        ab = ende + 1;
    }
    return zeilen;
}

// Gives one field more than there are delimiters: "a;" yields "a" and an empty field, an empty
// line one empty field.
std::vector<std::string_view> Teilen(std::string_view zeile, char trennzeichen)
{
    std::vector<std::string_view> felder;
    std::size_t ab = 0;
    while (true) {
        const std::size_t ende = zeile.find(trennzeichen, ab);
        if (ende == std::string_view::npos) {
            felder.push_back(zeile.substr(ab));
            return felder;
        }
        felder.push_back(zeile.substr(ab, ende - ab));
        ab = ende + 1;
    }
}

std::optional<char>
TrennzeichenErkennen(std::string_view kopfzeile, std::string_view kandidaten,
                     const std::function<bool(const std::vector<std::string_view>&)>& passt,
                     std::optional<char> sonst)
{
    for (const char t : kandidaten) {
        if (passt(Teilen(kopfzeile, t)))
            return t;
    }
    if (!sonst)
        return std::nullopt;
    char bester = *sonst;
    std::ptrdiff_t meiste = 0;
    for (const char t : kandidaten) {
        const std::ptrdiff_t n = std::count(kopfzeile.begin(), kopfzeile.end(), t);
        // Strictly more, so on a tie the earlier candidate wins: "a;b,c" with ";," gives ";".
        if (n > meiste) {
            meiste = n;
            bester = t;
        }
    }
    return bester;
}

Datensatzleser::Datensatzleser(std::string_view text, char trennzeichen, Lesart lesart)
    : m_text(text), m_trenner(trennzeichen), m_lesart(lesart)
{
}

// Returns false so that a caller can record the fault and leave in one statement.
bool Datensatzleser::scheitern(Fehler fehler, std::size_t zeile)
{
    m_fehler = fehler;
    m_fehlerZeile = zeile;
    return false;
}

// A line feed, or a carriage return before one or at the end of the text.
bool Datensatzleser::zeilenende(std::size_t pos) const
{
    if (m_text[pos] == '\n')
        return true;
    return m_text[pos] == '\r' && (pos + 1 >= m_text.size() || m_text[pos + 1] == '\n');
}

// An unquoted field, or with `ziel` the text after a closing quote, up to the delimiter or the
// line end. The loop is the reader's hot path: a keystroke file has a million fields.
bool Datensatzleser::unangefuehrt(Datensatz& satz, std::string* ziel)
{
    const char* const text = m_text.data();
    const std::size_t groesse = m_text.size();
    // Stays null while the field can be a plain view; only a dropped carriage return or text after
    // a closing quote needs a copy.
    std::string* feld = ziel;
    std::size_t ab = m_pos;
    std::size_t pos = m_pos;
    while (pos < groesse) {
        const char c = text[pos];
        if (c == m_trenner || c == '\n')
            break;
        if (c == '\r') {
            if (pos + 1 >= groesse || text[pos + 1] == '\n')
                break;
            if (m_lesart == Lesart::Streng) {
                m_pos = pos;
                return scheitern(Fehler::EinzelnerWagenruecklauf, m_zeile);
            }
            // A deque keeps its elements in place when it grows, so the views of earlier fields
            // into m_speicher stay valid; a vector would move the strings.
            if (!feld)
                feld = &m_speicher.emplace_back();
            // "ab\rcd" is put together as "ab" here and "cd" after the loop, giving "abcd".
            feld->append(text + ab, pos - ab);
            ab = pos + 1;
        }
        ++pos;
    }
    m_pos = pos;
    if (!feld) {
        satz.felder.push_back(m_text.substr(ab, pos - ab));
        return true;
    }
    feld->append(text + ab, pos - ab);
    // With `ziel` the caller adds the field itself, once the text is complete.
    if (!ziel)
        satz.felder.emplace_back(*feld);
    return true;
}

bool Datensatzleser::angefuehrt(Datensatz& satz)
{
    // Kept because m_zeile moves on with line breaks inside the quotes, while an unclosed quote is
    // reported where it opened.
    const std::size_t oeffnung = m_zeile;
    std::string& feld = m_speicher.emplace_back();
    satz.begonnen = true;
    ++m_pos;
    while (true) {
        const std::size_t q = m_text.find('"', m_pos);
        if (q == std::string_view::npos)
            return scheitern(Fehler::OffeneAnfuehrung, oeffnung);
        const std::string_view stueck = m_text.substr(m_pos, q - m_pos);
        m_zeile += static_cast<std::size_t>(std::count(stueck.begin(), stueck.end(), '\n'));
        feld.append(stueck);
        m_pos = q + 1;
        // A doubled quote stands for one and the field goes on: "a""b" between quotes becomes a"b.
        if (m_pos < m_text.size() && m_text[m_pos] == '"') {
            feld.push_back('"');
            ++m_pos;
            continue;
        }
        break;
    }
    if (m_pos < m_text.size() && m_text[m_pos] != m_trenner && !zeilenende(m_pos)) {
        if (m_lesart == Lesart::Streng)
            return scheitern(Fehler::TextNachAnfuehrung, m_zeile);
        unangefuehrt(satz, &feld);
    }
    // The view is taken only after the last append, since growing the string can move its
    // characters.
    satz.felder.emplace_back(feld);
    return true;
}

bool Datensatzleser::naechster(Datensatz& satz)
{
    satz.felder.clear();
    satz.roh = {};
    satz.begonnen = false;
    m_speicher.clear();
    // A fault is final: m_pos may stand in the middle of a record, where no new one can begin.
    if (m_fehler != Fehler::Keiner || m_pos >= m_text.size())
        return false;
    const std::size_t anfang = m_pos;
    satz.zeile = m_zeile;
    while (true) {
        if (m_lesart == Lesart::Nachsichtig) {
            // Blanks before an opening quote, as a spreadsheet reads them.
            std::size_t p = m_pos;
            while (
                p < m_text.size() && m_text[p] != m_trenner &&
                (m_text[p] == ' ' || m_text[p] == '\t' || m_text[p] == '\v' || m_text[p] == '\f'))
                ++p;
            // Blanks are skipped only when a quote follows; otherwise they belong to the unquoted
            // field.
            if (p < m_text.size() && m_text[p] == '"')
                m_pos = p;
        }
        const bool gelesen = m_pos < m_text.size() && m_text[m_pos] == '"'
                                 ? angefuehrt(satz)
                                 : unangefuehrt(satz, nullptr);
        if (!gelesen)
            return false;
        if (m_pos < m_text.size() && m_text[m_pos] == m_trenner) {
            satz.begonnen = true;
            ++m_pos;
            // Another field follows even at the end of the text, so "a;" has two fields.
            continue;
        }
        satz.roh = m_text.substr(anfang, m_pos - anfang);
        if (m_pos < m_text.size() && m_text[m_pos] == '\r')
            ++m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '\n') {
            ++m_pos;
            // Counted by line feeds, as inside quotes, so satz.zeile stays right after a field of
            // several lines.
            ++m_zeile;
        }
        return true;
    }
}

} // namespace korvelin::auswertung
