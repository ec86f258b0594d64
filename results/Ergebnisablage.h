#pragma once

#include "dateien/Ablageort.h"
#include "dateien/Textdatei.h"
#include "platform/Dateidienste.h"
#include "results/Ablageordner.h"
#include "results/Laufdaten.h"
#include "results/Rueckfrage.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace korvelin {

// Saves the results file and the keystroke-times file of a finished run in the folder
// Auswertungen beside the program, or, for an installed program, in the user's documents.
//
// Each file is written complete to a temporary file beside its target, flushed to disk and
// only then renamed into place, so a failure never leaves a half-written file. An earlier
// file of the same name is first moved into the subfolder Ersetzt. The two files are written
// independently: when one fails the other is still saved, the failure names the missing file
// and says the other was saved, and the save-elsewhere dialog writes only the missing one.
class Ergebnisablage final : public Auswertungsablage {
public:
    // Auswertungen directly inside `programmordner`, which must exist.
    Ergebnisablage(QString programmordner, Rueckfrage& rueckfrage);
    // Auswertungen inside the chosen place; a folder in the documents is made when missing.
    Ergebnisablage(Ablageort ort, Rueckfrage& rueckfrage);

    Schreibergebnis schreiben(const Laufdaten& daten) override;
    bool fehlschlagBehandeln(const Laufdaten& daten, const Schreibergebnis& fehler) override;

    // The files into an existing folder laid out as Auswertungen is.
    static Schreibergebnis inOrdnerSchreiben(const QString& ordner, const Laufdaten& daten,
                                             Dateien welche = Dateien::Beide);
    // The same into a folder held open, under the file name `dateiname`.
    static Schreibergebnis inOrdnerSchreiben(const Ordnerzugang& ordner, const Laufdaten& daten,
                                             Dateien welche, const QString& dateiname);
    // The participant's name with ".csv"; characters that would lead out of the folder are
    // replaced by "_".
    static QString Dateiname(const QString& proband);

    QString auswertungsordner() const;
    // The folder Auswertungen with the deepest folder the files go to and the limits of this
    // system's file names.
    Dateiablage dateiablage() const override;
    // The same for the folder Auswertungen at that path.
    static Dateiablage DateiablageIn(const QString& auswertungsordner);
    // The name an earlier file gets in Ersetzt: stem, time of its last change, from the second
    // on a counter up to 999.
    static QString ErsetztName(const QString& stamm, const QString& zeit, int n);
    QString ablageordner() const override { return auswertungsordner(); }
    QString ablagegrund() const override { return m_ort.grund; }

    // When the program is asked to end while results are unsaved, they go as an emergency
    // copy into a new folder "Korvelin-Notkopie <time>" in the first of these places that
    // takes them: the user's documents folder, else the temporary folder.
    static QStringList NotkopieOrte();
    void setzeNotkopieOrte(QStringList orte) { m_notkopieOrte = std::move(orte); }
    // Writes `welche` of the run there; the folder on success, otherwise nothing and the
    // reasons in `fehler`.
    static std::optional<QString> notkopieSchreiben(const Laufdaten& daten, Dateien welche,
                                                    const QStringList& orte, QString& fehler);

private:
    // The emergency copy, named on standard error and in the log; false when none was written.
    bool notkopieMelden(const Laufdaten& daten, Dateien welche) const;

    Ablageort m_ort;
    Rueckfrage& m_rueckfrage;
    QStringList m_notkopieOrte = NotkopieOrte();
};

} // namespace korvelin
