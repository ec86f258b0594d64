#pragma once

#include <QString>
#include <string_view>

namespace korvelin::auswertung {

// What a text file's bytes were found to be. The program writes Windows-1252; an editor may
// have saved a file again as UTF-8 (with or without a byte-order mark) or as UTF-16.
enum class Zeichensatz {
    Ascii,       // no byte above 127: Windows-1252 and UTF-8 read alike
    Windows1252, // bytes above 127 that are no valid UTF-8
    Utf8,        // bytes above 127, all of them valid UTF-8
    Utf8MitBom,  // a UTF-8 byte-order mark, read as UTF-8 whatever follows
    Utf16,       // refused: the readers' fields are split at single bytes
};

// The one decoder of the analysis: what the bytes are, and their text.
struct Textkodierung {
    Zeichensatz zeichensatz = Zeichensatz::Ascii;
    std::string_view inhalt; // the bytes without a byte-order mark

    bool utf8() const
    {
        return zeichensatz == Zeichensatz::Utf8 || zeichensatz == Zeichensatz::Utf8MitBom;
    }
    // A piece of `inhalt` (a field, a line) as text in the encoding found; since every byte
    // that splits fields and lines is ASCII, a piece decodes as it would within the whole.
    QString text(std::string_view teil) const;
    QString text() const { return text(inhalt); }
};

// UTF-16 when a byte-order mark says so, or without one when every other byte of the beginning
// is zero; UTF-8 when a byte-order mark says so or when the bytes hold some above 127 and all
// of them form valid UTF-8 (Windows-1252 text almost never does); Windows-1252 otherwise.
Textkodierung KodierungErkennen(std::string_view bytes);

} // namespace korvelin::auswertung
