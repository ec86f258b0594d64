#pragma once

#include <QFileDevice>
#include <QIODevice>
#include <QString>

namespace korvelin {

// The outcome of a file operation: on failure a German message for the experimenter that
// names the path and gives the system's reason.
struct Dateiergebnis {
    bool ok = true;
    QString meldung;

    static Dateiergebnis fehler(QString meldung) { return {false, std::move(meldung)}; }
};

// Writes text lines in Windows-1252 with CRLF line ends to a device. The first failure is
// kept: later writes do nothing, so a half-written line can never be followed by more text.
class Textschreiber {
public:
    // `pfad` only names the target in messages.
    Textschreiber(QIODevice& geraet, QString pfad);

    // The text followed by carriage return and line feed.
    bool zeileSchreiben(const QString& text);
    // `anzahl` line ends.
    bool leerzeilenSchreiben(int anzahl);
    // Hands everything buffered to the device; the device itself stays open for its owner.
    bool schliessen();

    bool ok() const { return m_ergebnis.ok; }
    const Dateiergebnis& ergebnis() const { return m_ergebnis; }

private:
    bool schreibeBytes(const QByteArray& bytes);
    void fehlschlag(const QString& grund);

    QIODevice& m_geraet;
    QString m_pfad;
    Dateiergebnis m_ergebnis;
};

// Windows-1252 bytes of a text; a character without a place in Windows-1252 becomes "?",
// as the ANSI conversion of Windows does, so that a line is never dropped.
QByteArray alsWindows1252(const QString& text);

// True when a folder of that path exists (false also when a file has that name).
bool ordnerExistiert(const QString& pfad);
// Creates one folder whose parent exists.
Dateiergebnis ordnerAnlegen(const QString& pfad);
// Writes an open file's data through to the disk; the message is the system's reason.
Dateiergebnis dateiSichern(QFileDevice& datei);
// Makes a completed rename in that folder durable (a no-op where the system has no such
// operation).
Dateiergebnis ordnerSichern(const QString& pfad);
// The system's reason for an error number of the C library, as text.
QString systemGrund(int fehlernummer);
// Clears the system's record of the last failure, so that the next one is not mistaken for it.
void systemfehlerLoeschen();
// The system's reason for the last failed call on this thread, or empty when none is recorded.
QString letzterSystemgrund();

} // namespace korvelin
