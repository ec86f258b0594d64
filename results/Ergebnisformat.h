#pragma once

#include <QString>
#include <array>
#include <string_view>

// The layout of the results file, written by the program and read back by the analysis: both
// take their labels, columns and sums row from here. Lines from 1: the settings, an empty line,
// the header, one row per trial, an empty line, the sums row. Every name is ASCII.
namespace korvelin::ergebnisformat {

// A settings line: its label, the delimiter, the value.
enum class Einstellung { Proband, Sequenz, TestIntervall, PausenIntervall, Wiederholungen };

struct Einstellungszeile {
    Einstellung einstellung;
    std::string_view bezeichnung;
};

// The first line names the participant; its delimiter is the file's.
inline constexpr std::array einstellungen{
    Einstellungszeile{Einstellung::Proband, "Proband:"},
    Einstellungszeile{Einstellung::Sequenz, "Sequenz:"},
    Einstellungszeile{Einstellung::TestIntervall, "Dauer des Testintervalls:"},
    Einstellungszeile{Einstellung::PausenIntervall, "Dauer des Pausenintervalls:"},
    Einstellungszeile{Einstellung::Wiederholungen, "Anzahl der Wiederholungen:"},
};

// A column of the trial rows. The first holds the trial's number and, in the sums row, the
// label `summenBezeichnung`; the sums row sums every other column over the trial rows.
enum class Spalte { Durchgang, SequenzenInsgesamt, KorrekteSequenzen, Einzelfehler };

struct Spaltenkopf {
    Spalte spalte;
    std::string_view kopf;
};

inline constexpr std::array spalten{
    Spaltenkopf{Spalte::Durchgang, "Durchgang"},
    Spaltenkopf{Spalte::SequenzenInsgesamt, "Sequenzen insgesamt"},
    Spaltenkopf{Spalte::KorrekteSequenzen, "korrekte Sequenzen"},
    Spaltenkopf{Spalte::Einzelfehler, "Einzelfehler"},
};
static_assert(spalten.front().spalte == Spalte::Durchgang && spalten.size() <= 26);

inline constexpr std::string_view summenBezeichnung = "Summen:";

// Line numbers, from 1.
inline constexpr int kopfzeile = static_cast<int>(einstellungen.size()) + 2;
inline constexpr int ersteDurchgangszeile = kopfzeile + 1;

// The header line with the delimiter `t`.
QString Kopfzeile(const QString& t);
// The sums row below `wiederholungen` trial rows: one spreadsheet sum per column.
QString Summenzeile(const QString& t, int wiederholungen);

} // namespace korvelin::ergebnisformat
