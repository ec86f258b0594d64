#pragma once

#include "platform/Dateidienste.h"

#include <QIODevice>
#include <QString>

namespace korvelin {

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

} // namespace korvelin
