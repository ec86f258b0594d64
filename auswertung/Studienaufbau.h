#pragma once

#include "auswertung/Kennwerte.h"
#include "auswertung/Sitzungsdaten.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <optional>
#include <vector>

namespace korvelin::auswertung {

// When a session took place, as far as known: from `von` to `bis` (the same instant for a
// start time, a whole day for a date alone).
struct Zeitspanne {
    QDateTime von;
    QDateTime bis;
};

// One row of a study sheet: one session of one participant.
struct Bogenzeile {
    int zeile = 0;         // line in the sheet, for messages
    QString name;          // the name in the session's files
    QString proband;       // the participant's code
    QString sitzung;       // the session's label, e.g. "Abend", "Morgen", "1"
    QString gruppe;        // empty without a Gruppe column or value
    QStringList weitere;   // the further columns' values, as Studienbogen::weitereSpalten
    QStringList jeSitzung; // the per-session columns' values, as Studienbogen::sitzungsSpalten
    // From the columns that order the sessions (also further or per-session columns): the
    // session's place, and its date (with its time, from the cell or a time column), if given.
    std::optional<int> reihenfolge;
    std::optional<Zeitspanne> termin;
};

// A study sheet as read: its further columns, per participant and per session (each in the
// sheet's order), and its rows. A further column is per session when a participant has two
// values in it (sleep that night, a sleepiness rating); else it holds for the participant.
struct Studienbogen {
    QStringList weitereSpalten;
    QStringList sitzungsSpalten;
    QString reihenfolgeSpalte; // the header of the column giving the order, if any
    QString terminSpalte;      // the header of the date column, if any
    std::vector<Bogenzeile> zeilen;
};

struct BogenGelesen {
    bool ok = false;
    QStringList fehler;   // German, each naming the line; all found, not only the first
    QStringList hinweise; // e.g. the encoding it was read in
    Studienbogen bogen;
};

// A study sheet from its bytes: ";", "," or tab between the fields (RFC 4180 quotes), UTF-8 (a
// byte-order mark skipped) or Windows-1252, UTF-16 refused; a header line naming Name,
// Proband, Sitzung and optionally Gruppe and further columns. Depends on nothing but the bytes.
BogenGelesen StudienbogenLesen(const QByteArray& bytes);

// One session of a participant: the index into the sessions read, its label and its values of
// the per-session columns (as Studienaufbau::sitzungsSpalten).
struct Teilnahme {
    std::size_t sitzung = 0;
    QString label;
    QStringList jeSitzung{};
};

struct Proband {
    QString code;
    QString gruppe;                   // empty: no group
    QStringList weitere;              // as Studienaufbau::weitereSpalten
    std::vector<Teilnahme> sitzungen; // in time order: the places and steps of the offline gain
    // Sessions of the participant with no place among them, so in no step, no group's figure:
    // interrupted runs, and all of them when they cannot be ordered. By name.
    std::vector<Teilnahme> ohneStelle{};
};

// The participants of a study and which sessions read belong to whom. A session read that
// belongs to no participant (a file without a row in the sheet) stays out of every participant.
struct Studienaufbau {
    QStringList weitereSpalten;
    QStringList sitzungsSpalten;
    std::vector<Proband> probanden;
    bool mitBogen = false;
    QStringList hinweise; // names in the sheet without files, files without a row, ...
    QStringList fehler;   // refusals: nothing is written when there is one

    // The participant of session `sitzung`, if any, and its session there (in either list).
    const Proband* probandDer(std::size_t sitzung, const Teilnahme** teilnahme = nullptr) const;
};

// The participants of a sheet. Each one's sessions are ordered by their start time; when one
// has none, by the sheet's order column, else by start time and the sheet's date where that
// leaves no doubt; else they have no place (never the rows' order). An interrupted run keeps
// its row's participant and label but no place: it is never paired, and a note names it.
Studienaufbau AufbauNachBogen(const Studienbogen& bogen, const std::vector<Sitzung>& sitzungen);

// Hours from the end of the participant's session before place `stelle` to the start of the one
// at it; empty at the first place or without both times.
std::optional<double> StundenSeitVoriger(const Proband& proband, std::size_t stelle,
                                         const std::vector<Sitzung>& sitzungen);

// Without a sheet: a pair is one participant with the sessions "Training" and "Retest"; every
// other session a participant of its own (its name the code) with the session "1".
Studienaufbau AufbauNachPaaren(const std::vector<Paar>& paare,
                               const std::vector<Sitzung>& sitzungen);
// A pair's participant code: the whole words both names begin with ("P01" of "P01 Abend" and
// "P01 Morgen"), or the training's name when they share none or that is another session's name.
QString PaarCode(const Paar& paar, const std::vector<Sitzung>& sitzungen);

} // namespace korvelin::auswertung
