#pragma once

#include "auswertung/Sitzungsdaten.h"

#include <QString>
#include <vector>

namespace korvelin::auswertung {

// The keystroke-times files as a BIDS dataset of behavioural data: per session
// sub-<label>/beh/sub-<label>_task-mst_beh.tsv with its JSON sidecar, participants.tsv,
// dataset_description.json.
class BidsExport {
public:
    // The label of a name: its letters and digits, those beyond ASCII spelled in ASCII as ICU's
    // transliteration does (ä → ae, é → e, ø → o, ß → ss, Σ → S); anything else dropped.
    static QString Kennung(const QString& name);

    // Refuses a name without a label and two names on one label.
    bool vorbereiten(const std::vector<Sitzung>& sitzungen, QString& fehler);
    bool schreiben(const QString& ziel, const std::vector<Sitzung>& sitzungen, QString& fehler);

private:
    std::vector<QString> m_kennungen;
};

} // namespace korvelin::auswertung
