#pragma once

#include "platform/text/Ablageort.h"
#include "platform/text/Textdatei.h"
#include "results/Laufdaten.h"
#include "results/Rueckfrage.h"

#include <QString>

namespace korvelin {

// Saves the results file and the keystroke-times file of a finished run in the folder
// Auswertungen beside the program, or, for an installed program, in the user's documents.
//
// Each file is written complete to a temporary file beside its target, flushed to disk and
// only then renamed into place, so a failure never leaves a half-written file. An earlier
// file of the same name is first moved into the subfolder Ersetzt. The two files are written
// independently: when one fails the other is still saved, and the failure is reported for
// the save-elsewhere dialog, which then writes both files again into the chosen folder.
class Ergebnisablage final : public Auswertungsablage {
public:
    // Auswertungen directly inside `programmordner`, which must exist.
    Ergebnisablage(QString programmordner, Rueckfrage& rueckfrage);
    // Auswertungen inside the chosen place; a folder in the documents is made when missing.
    Ergebnisablage(Ablageort ort, Rueckfrage& rueckfrage);

    Schreibergebnis schreiben(const Laufdaten& daten) override;
    void fehlschlagBehandeln(const Laufdaten& daten, const Schreibergebnis& fehler) override;

    // Both files into an existing folder laid out as Auswertungen is.
    static Schreibergebnis inOrdnerSchreiben(const QString& ordner, const Laufdaten& daten);
    // The participant's name with ".csv"; characters that would lead out of the folder are
    // replaced by "_".
    static QString Dateiname(const QString& proband);

    QString auswertungsordner() const;
    QString ablageordner() const override { return auswertungsordner(); }
    QString ablagegrund() const override { return m_ort.grund; }

private:
    Ablageort m_ort;
    Rueckfrage& m_rueckfrage;
};

} // namespace korvelin
