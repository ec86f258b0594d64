#pragma once

#include "auswertung/Sitzungsdaten.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace korvelin::auswertung {

// The figures of one trial of one session.
struct Durchgangskennwerte {
    int durchgang = 0;
    // From the results file; re-scored from the keystroke-times file when it is missing.
    Durchgangswertung wertung;
    std::optional<int> tasten;              // keys recorded, repeats included
    std::optional<double> tastenProSekunde; // keys over the length of the test interval
    std::optional<double> dauerMittel;      // correct-sequence duration, last minus first key, ms
    std::optional<double> dauerMedian;
    std::optional<double> haltenMittel; // hold time of the presses that have one, ms
    std::optional<double> haltenMedian;
    // Inter-key intervals and sequence durations below zero: keys out of time order.
    int negativeIntervalle = 0;
};

// The inter-key intervals of one transition of the sequence within one trial: `stelle` i
// (1..n-1) is the step from the sequence's i-th to its (i+1)-th key inside a correct
// sequence; `stelle` n the step from the last key of a correct sequence to the first of the
// correct sequence that follows it directly.
struct Uebergangskennwerte {
    int durchgang = 0;
    int stelle = 0;
    QString uebergang; // "4-1"
    bool zwischenSequenzen = false;
    int anzahl = 0;
    std::optional<double> mittel;
    std::optional<double> median;
};

// Whether the two files of a session agree.
struct Pruefung {
    enum class Stand { Uebereinstimmend, Abweichend, ErgebnisdateiFehlt, TastenzeitenFehlt };
    Stand stand = Stand::Uebereinstimmend;
    QStringList einzelheiten;
    bool ok() const { return stand == Stand::Uebereinstimmend; }
    QString standText() const;
};

struct Sitzungskennwerte {
    std::vector<Durchgangskennwerte> durchgaenge;
    std::vector<Uebergangskennwerte> uebergaenge;
    Pruefung pruefung;
    // Least-squares slope of correct sequences over the trial number.
    std::optional<double> steigung;
    // Mean of the last n trials minus the mean of the first n.
    std::optional<double> zuwachs;
    // Keys outside counted correct sequences (the results file's errors) over all keys of the
    // session (n times the correct sequences plus the errors), 0 to 1; empty without keys.
    std::optional<double> fehleranteil;
    std::optional<double> fehlerJeDurchgang; // the errors' mean over the trials
    // The inter-key intervals inside counted correct sequences, all trials pooled, ms: their
    // number, mean and standard deviation (n - 1).
    int intervalle = 0;
    std::optional<double> intervallMittel;
    std::optional<double> intervallSd;
};

Sitzungskennwerte KennwerteBerechnen(const Sitzung& sitzung, int n);

// The two sessions of a pair: training (e.g. evening) and retest (after sleep).
struct Paar {
    QString training;
    QString retest;
};

struct Paarkennwerte {
    int n = 3;
    std::optional<double> trainingLetzte; // mean of the last n training trials
    std::optional<double> trainingBeste;  // mean of the best n training trials
    std::optional<double> retestErste;    // mean of the first n retest trials
    std::optional<double> gewinnLetzte;   // retestErste - trainingLetzte
    std::optional<double> gewinnLetzteProzent;
    std::optional<double> gewinnBeste; // retestErste - trainingBeste
    std::optional<double> gewinnBesteProzent;
    // The same for the speed: the mean correct-sequence duration of the training's last n and
    // the retest's first n trials (of those with a correct sequence), ms; lower is faster.
    std::optional<double> dauerTraining;
    std::optional<double> dauerRetest;
    std::optional<double> dauerGewinn; // dauerRetest - dauerTraining, below zero when faster
    std::optional<double> dauerGewinnProzent;
};

// Correct sequences per trial (training and retest) to the offline gain.
Paarkennwerte PaarBerechnen(const std::vector<double>& training, const std::vector<double>& retest,
                            int n);

// The mean correct-sequence duration of each trial; empty for a trial without one.
std::vector<std::optional<double>> Sequenzdauern(const Sitzungskennwerte& k);

// The mean of the durations present among the first and among the last n trials; empty with
// fewer than n trials or no duration among them.
struct Dauerrand {
    std::optional<double> erste;
    std::optional<double> letzte;
};
Dauerrand DauerrandBerechnen(const std::vector<std::optional<double>>& dauern, int n);

// The gain in speed of a pair from the durations of its trials, into `p`.
void DauergewinnBerechnen(const std::vector<std::optional<double>>& training,
                          const std::vector<std::optional<double>>& retest, int n,
                          Paarkennwerte& p);

// n, mean, standard deviation (n - 1), standard error and the 95 % confidence interval of the
// mean (Student's t); the spread and the interval need two values.
struct Streuung {
    std::size_t n = 0;
    std::optional<double> mittel;
    std::optional<double> sd;
    std::optional<double> se;
    std::optional<double> kiUnten;
    std::optional<double> kiOben;
};

Streuung StreuungBerechnen(const std::vector<double>& werte);
// The two-sided 95 % quantile of Student's t with `freiheitsgrade` degrees of freedom (>= 1).
double TQuantil95(double freiheitsgrade);

std::optional<double> Mittelwert(const std::vector<double>& werte);
std::optional<double> Median(std::vector<double> werte);
std::optional<double> Steigung(const std::vector<double>& werte); // over x = 1, 2, ...

} // namespace korvelin::auswertung
