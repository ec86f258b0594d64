#pragma once

#include "auswertung/Sitzungsdaten.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace korvelin::auswertung {

template <typename T> struct Gelesen {
    bool ok = false;
    QString meldung; // German, names the file and what is wrong with it
    T daten;
    QStringList hinweise = {}; // read, but said: e.g. a file in another encoding than the program's
};

// A results file in the program's layout, from its bytes (Windows-1252, or UTF-8 as an editor
// saves it, with a note); anything else is refused as a foreign file, a value out of range as
// a damaged one.
Gelesen<Ergebnisdaten> ErgebnisdateiLesen(const QByteArray& bytes, const QString& pfad);
// The results file of an interrupted run: rows only for its completed trials, at most as many
// as its settings name, and the sums over those rows.
Gelesen<Ergebnisdaten> UnterbrochenLesen(const QByteArray& bytes, const QString& pfad);
// A keystroke-times file (with or without the hold-time column), from its bytes.
Gelesen<Tastendaten> TastenzeitenLesen(const QByteArray& bytes, const QString& pfad);

// The largest file the analysis reads. A run's keystroke file of a hundred trials of 30 s is
// about 2 MB; anything far larger is no file of the program and would only fill the memory.
inline constexpr qint64 HoechstDateiBytes = 64LL * 1024 * 1024;
// A file's bytes: only a regular file (a pipe or device could block or never end) of at most
// `hoechstens` bytes; a link whose target is gone, and every failure, said in German.
Gelesen<QByteArray> DateiLesen(const QString& pfad, qint64 hoechstens = HoechstDateiBytes);

// Every session in the given Auswertungen folders: the results files directly inside each
// folder and the keystroke-times files in its subfolder Tastenzeiten, paired by file name.
// The subfolder Ersetzt holds superseded files and is never read; the subfolder Unterbrochen
// (or a folder of that name given itself) holds interrupted runs, read as sessions marked so.
// Every file that cannot be read or is no file of the program is named in the one message; the
// notes of the files read are kept in `hinweise`.
Gelesen<std::vector<Sitzung>> OrdnerLesen(const QStringList& ordner);

} // namespace korvelin::auswertung
