#pragma once

#include "auswertung/Textkodierung.h"

#include <QString>
#include <charconv>
#include <string_view>

// What the readers of the program's two files share: how a message names the file and what is
// wrong with it, what is said of its encoding, and how a number field is read.
namespace korvelin::auswertung {

QString Anzeige(const QString& pfad);
// A file that is no file of the program.
QString Fremd(const QString& pfad, const QString& grund);
// A file of the program with a value no run can have written.
QString Beschaedigt(const QString& pfad, const QString& grund);
// UTF-16, as some editors save "Unicode": said, not taken for a foreign file without a word.
QString Utf16Meldung(const QString& pfad);
// The note on a file read as UTF-8; empty for one in the program's Windows-1252.
QString KodierungsHinweis(const Textkodierung& kodierung, const QString& pfad);

// A whole number, blanks around it allowed.
template <typename Zahl> bool ZahlLesen(std::string_view s, Zahl& wert)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    if (s.empty())
        return false;
    const auto [ende, fehler] = std::from_chars(s.data(), s.data() + s.size(), wert);
    return fehler == std::errc() && ende == s.data() + s.size();
}

} // namespace korvelin::auswertung
