#pragma once

#include "auswertung/Kennwerte.h"
#include "auswertung/Sitzungsdaten.h"
#include "auswertung/Studienaufbau.h"

#include <QString>
#include <vector>

namespace korvelin::auswertung {

// A study as a BIDS dataset of behavioural data: per participant sub-<label>/ with
// sub-<label>_sessions.tsv, per session ses-<label>/beh/ with the trial scores
// (_task-mst_beh.tsv) and the key events (_task-mst_events.tsv, where keystrokes were
// recorded), each with its JSON sidecar; participants.tsv, dataset_description.json, README.
class BidsExport {
public:
    // The label of a name: its letters and digits, those beyond ASCII spelled in ASCII as ICU's
    // transliteration does (ä → ae, é → e, ø → o, ß → ss, Σ → S); anything else dropped.
    static QString Kennung(const QString& name);

    // Refuses a participant or session without a label and two on one label.
    bool vorbereiten(const std::vector<Sitzung>& sitzungen, const Studienaufbau& aufbau,
                     QString& fehler);
    bool schreiben(const QString& ziel, const std::vector<Sitzung>& sitzungen,
                   const std::vector<Sitzungskennwerte>& kennwerte, const Studienaufbau& aufbau,
                   QString& fehler);

private:
    struct Teilnehmer {
        const Proband* proband = nullptr;
        QString sub;
        std::vector<std::pair<std::size_t, QString>> sitzungen; // session read, ses-<label>
    };
    std::vector<Teilnehmer> m_teilnehmer;
    bool m_vorbereitet = false;
};

} // namespace korvelin::auswertung
