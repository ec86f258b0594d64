#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvelin::auswertung {

// The lines of a text, without their line ends (CRLF, or LF from an editor).
std::vector<std::string_view> ZeilenVon(std::string_view text);

// A line cut at every `trennzeichen`, quotes and all: how a header line is tried.
std::vector<std::string_view> Teilen(std::string_view zeile, char trennzeichen);

// The one delimiter rule: of `kandidaten`, in their order, the first at which the header line
// splits into fields that `passt` takes; else, with a fallback `sonst`, the one the line holds
// most (`sonst` when it holds none of them); else none.
std::optional<char>
TrennzeichenErkennen(std::string_view kopfzeile, std::string_view kandidaten,
                     const std::function<bool(const std::vector<std::string_view>&)>& passt,
                     std::optional<char> sonst = std::nullopt);

// How the record reader takes what RFC 4180 does not allow.
enum class Lesart {
    // The program's own files: a quote opens a field only as its first byte, and text after a
    // closing quote or a carriage return without a line feed is a fault.
    Streng,
    // A sheet made by hand or by a spreadsheet: blanks before an opening quote are dropped, text
    // after a closing quote joins the field, a carriage return without a line feed is dropped.
    Nachsichtig,
};

// One record: its fields, unquoted.
struct Datensatz {
    std::vector<std::string_view> felder; // into the text, or into the reader's store
    std::string_view roh;                 // the record's bytes without its line end
    std::size_t zeile = 0;                // the line it begins on, from 1
    bool begonnen = false;                // a quote or a delimiter met: no blank line
};

// The records of a delimited text with RFC 4180 quotes: a quoted field may hold the delimiter,
// line breaks and doubled quotes. Works on the bytes before decoding: quotes, delimiters and
// line ends are ASCII in Windows-1252 and in UTF-8 alike.
class Datensatzleser {
public:
    enum class Fehler {
        Keiner,
        OffeneAnfuehrung,        // a quote still open at the end of the text
        TextNachAnfuehrung,      // strict: text between a closing quote and the delimiter
        EinzelnerWagenruecklauf, // strict: a carriage return not before a line feed
    };

    Datensatzleser(std::string_view text, char trennzeichen, Lesart lesart);

    // The next record into `satz`, whose fields stay valid until the next call; false at the end
    // of the text or at a fault.
    bool naechster(Datensatz& satz);
    // Whether the text is read to its end.
    bool amEnde() const { return m_pos >= m_text.size(); }
    Fehler fehler() const { return m_fehler; }
    // The line of the fault: where the unclosed quote opened, or of the record.
    std::size_t fehlerZeile() const { return m_fehlerZeile; }

private:
    bool angefuehrt(Datensatz& satz);
    bool unangefuehrt(Datensatz& satz, std::string* ziel);
    bool zeilenende(std::size_t pos) const;
    bool scheitern(Fehler fehler, std::size_t zeile);

    std::string_view m_text;
    char m_trenner;
    Lesart m_lesart;
    std::size_t m_pos = 0;
    std::size_t m_zeile = 1;
    Fehler m_fehler = Fehler::Keiner;
    std::size_t m_fehlerZeile = 0;
    std::deque<std::string> m_speicher;
};

} // namespace korvelin::auswertung
