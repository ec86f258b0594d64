#pragma once

#include "auswertung/Kennwerte.h"
#include "auswertung/Sitzungsdaten.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <vector>

namespace korvelin::auswertung {

// One row of a study sheet: one session of one participant.
struct Bogenzeile {
    int zeile = 0;       // line in the sheet, for messages
    QString name;        // the name in the session's files
    QString proband;     // the participant's code
    QString sitzung;     // the session's label, e.g. "Abend", "Morgen", "1"
    QString gruppe;      // empty without a Gruppe column or value
    QStringList weitere; // the further columns' values, as Studienbogen::weitereSpalten
};

// A study sheet as read: its further columns (in the sheet's order) and its rows.
struct Studienbogen {
    QStringList weitereSpalten;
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

// One session of a participant: the index into the sessions read, and its label.
struct Teilnahme {
    std::size_t sitzung = 0;
    QString label;
};

struct Proband {
    QString code;
    QString gruppe;                   // empty: no group
    QStringList weitere;              // as Studienaufbau::weitereSpalten
    std::vector<Teilnahme> sitzungen; // in time order
};

// The participants of a study and which sessions read belong to whom. A session read that
// belongs to no participant (a file without a row in the sheet) stays out of every participant.
struct Studienaufbau {
    QStringList weitereSpalten;
    std::vector<Proband> probanden;
    bool mitBogen = false;
    QStringList hinweise; // names in the sheet without files, files without a row, ...
    QStringList fehler;   // refusals: nothing is written when there is one

    // The participant and the position among its sessions of session `sitzung`, if any.
    const Proband* probandDer(std::size_t sitzung, std::size_t* stelle = nullptr) const;
};

// The participants of a sheet, each one's sessions ordered by their start time (in the sheet's
// order when a session has none).
Studienaufbau AufbauNachBogen(const Studienbogen& bogen, const std::vector<Sitzung>& sitzungen);

// Without a sheet: a pair is one participant with the sessions "Training" and "Retest"; every
// other session a participant of its own (its name the code) with the session "1".
Studienaufbau AufbauNachPaaren(const std::vector<Paar>& paare,
                               const std::vector<Sitzung>& sitzungen);
// A pair's participant code: the whole words both names begin with ("P01" of "P01 Abend" and
// "P01 Morgen"), or the training's name when they share none or that is another session's name.
QString PaarCode(const Paar& paar, const std::vector<Sitzung>& sitzungen);

} // namespace korvelin::auswertung
