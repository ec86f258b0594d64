#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The columns of the keystroke-times file, written by the program and read back by the
// analysis: both take the headers and their order from here. One header row, then one row per
// recorded key. Every header is ASCII.
namespace korvelin::tastenzeitenformat {

enum class Spalte {
    Proband,
    Sequenz,
    Beginn,
    Durchgang,
    Taste,
    Tastencode,
    ZeitSeitStart,
    ZeitImDurchgang,
    Wiederholung,
    Versuch,
    Position,
    Korrekt,
    Haltedauer,
};

struct Spaltenkopf {
    Spalte spalte;
    std::string_view kopf;
    // Added in a later version: files written before it end with the column before, and are
    // still read.
    bool spaeter = false;
};

inline constexpr std::array spalten{
    Spaltenkopf{Spalte::Proband, "Proband"},
    Spaltenkopf{Spalte::Sequenz, "Sequenz"},
    Spaltenkopf{Spalte::Beginn, "Beginn"},
    Spaltenkopf{Spalte::Durchgang, "Durchgang"},
    Spaltenkopf{Spalte::Taste, "Taste"},
    Spaltenkopf{Spalte::Tastencode, "Tastencode"},
    Spaltenkopf{Spalte::ZeitSeitStart, "Zeit seit Start [ms]"},
    Spaltenkopf{Spalte::ZeitImDurchgang, "Zeit im Durchgang [ms]"},
    Spaltenkopf{Spalte::Wiederholung, "Wiederholung"},
    Spaltenkopf{Spalte::Versuch, "Versuch"},
    Spaltenkopf{Spalte::Position, "Position"},
    Spaltenkopf{Spalte::Korrekt, "korrekt"},
    Spaltenkopf{Spalte::Haltedauer, "Haltedauer [ms]", true},
};

// The place of a column in the file, from 0.
constexpr std::size_t nummer(Spalte spalte)
{
    std::size_t i = 0;
    while (i < spalten.size() && spalten[i].spalte != spalte)
        ++i;
    return i;
}

// The columns every file has: those before the first later one.
constexpr std::size_t pflichtspalten()
{
    std::size_t n = 0;
    while (n < spalten.size() && !spalten[n].spaeter)
        ++n;
    return n;
}

constexpr bool spaetereAmEnde()
{
    for (std::size_t i = pflichtspalten(); i < spalten.size(); ++i) {
        if (!spalten[i].spaeter)
            return false;
    }
    return true;
}
static_assert(spaetereAmEnde(), "a column added later goes after every column of older files");

// The date and time of the ENTER in the column Beginn.
inline constexpr std::string_view beginnFormat = "yyyy-MM-dd HH:mm:ss";

} // namespace korvelin::tastenzeitenformat
