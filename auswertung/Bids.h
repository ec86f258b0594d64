#pragma once

#include "auswertung/Kennwerte.h"
#include "auswertung/Sitzungsdaten.h"
#include "auswertung/Studienaufbau.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace korvelin::auswertung {

// A column of participants.tsv made from a column of the study sheet.
struct BidsSpalte {
    QString name;         // "age", "sex", "handedness", or the header's words, e.g. "schlafdauer"
    QString einheit;      // "Units"; empty without one
    QString beschreibung; // names the sheet's header
    std::vector<std::pair<QString, QString>> stufen; // "Levels": value and its meaning
    QStringList werte;                               // one per participant, "n/a" for none
};

// A study as a BIDS dataset of behavioural data: per participant sub-<label>/ with
// sub-<label>_sessions.tsv, per session ses-<label>/beh/ with the trial scores
// (_task-mst_beh.tsv) and the trial and key events (_task-mst_events.tsv, where keystrokes were
// recorded); their sidecars at the top (task-mst_beh.json, task-mst_events.json), inherited by
// every session's files; participants.tsv, dataset_description.json, README.
class BidsExport {
public:
    // A column of the sheet with its header and its participants' values: a unit in brackets
    // ("Schlafdauer [h]") becomes Units; age, sex and handedness (German or English headers)
    // take BIDS's names and values where every value is one of them; a text column of few
    // distinct values gets Levels.
    static BidsSpalte Spalte(const QString& kopf, const QStringList& werte);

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
