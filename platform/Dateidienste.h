#pragma once

#include <QFileDevice>
#include <QString>

namespace korvelin {

// The outcome of a file operation: on failure a German message for the experimenter that
// names the path and gives the system's reason.
struct Dateiergebnis {
    bool ok = true;
    QString meldung;

    static Dateiergebnis fehler(QString meldung) { return {false, std::move(meldung)}; }
};

// The file services of the system.

// True when a folder of that path exists (false also when a file has that name).
bool ordnerExistiert(const QString& pfad);
// Creates one folder whose parent exists.
Dateiergebnis ordnerAnlegen(const QString& pfad);
// Writes an open file's data through to the disk; the message is the system's reason.
Dateiergebnis dateiSichern(QFileDevice& datei);
// Makes a completed rename in that folder durable (a no-op where the system has no such
// operation).
Dateiergebnis ordnerSichern(const QString& pfad);
// True for a folder among the system's program folders, which the package manager owns.
bool istSystemordner(const QString& ordner);
// The system's reason for an error number of the C library, as text.
QString systemGrund(int fehlernummer);
// Clears the system's record of the last failure, so that the next one is not mistaken for it.
void systemfehlerLoeschen();
// The system's reason for the last failed call on this thread, or empty when none is recorded.
QString letzterSystemgrund();

} // namespace korvelin
