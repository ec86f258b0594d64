#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace korvelin::auswertung {

// The one-sample t-test of values against zero, and Cohen's d_z (mean over SD) with its 95 %
// interval from the non-central t; empty for fewer than two values or no spread.
struct Einstichprobentest {
    std::optional<double> t;
    std::optional<double> df;
    std::optional<double> p; // two-sided
    std::optional<double> dz;
    std::optional<double> dzUnten;
    std::optional<double> dzOben;
};

Einstichprobentest GegenNullTesten(const std::vector<double>& werte);

// Welch's t-test of the means of a and b (a minus b), and Hedges' g (Cohen's d on the pooled SD
// times the correction J) with its 95 % interval from the non-central t of the pooled two-sample
// t; empty where a group has fewer than two values or the spread is nil.
struct Welchtest {
    std::optional<double> differenz;
    std::optional<double> t;
    std::optional<double> df;
    std::optional<double> p; // two-sided
    std::optional<double> g;
    std::optional<double> gUnten;
    std::optional<double> gOben;
};

Welchtest WelchTesten(const std::vector<double>& a, const std::vector<double>& b);

// The two-sided p of Student's t with `df` degrees of freedom (> 0).
double TZweiseitig(double t, double df);
// The non-centrality parameters whose non-central t (df degrees) puts the observed t at its
// 97.5 % and at its 2.5 % point: the 95 % interval of the non-centrality; empty when the
// distribution cannot be evaluated there.
std::optional<std::pair<double, double>> Nichtzentralitaet95(double t, double df);
// Hedges' small-sample correction J(df) = Γ(df/2) / (√(df/2) Γ((df - 1)/2)), df > 1.
double HedgesJ(double df);

} // namespace korvelin::auswertung
