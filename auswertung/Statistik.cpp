/*
 * Computes t-tests with effect sizes and their 95 % intervals from plain lists of numbers. Each
 * test reduces its groups to count, mean and variance, takes p from Student's t, and finds the
 * interval by searching for the non-centralities that put the observed t at the two tail points,
 * scaled back to the effect size. What cannot be computed stays an empty optional.
 */
#include "auswertung/Statistik.h"

#include <boost/math/distributions/non_central_t.hpp>
#include <boost/math/distributions/students_t.hpp>
#include <boost/math/special_functions/gamma.hpp>
#include <boost/math/tools/toms748_solve.hpp>

#include <cmath>
#include <cstdint>
#include <numeric>
#include <stdexcept>

namespace korvelin::auswertung {

namespace {

struct Lage {
    double n = 0;
    double mittel = 0;
    double varianz = 0; // by n - 1
};

// An empty list gives zeros and a single value the variance 0, so callers check the count
// themselves. The values 1, 2, 3 give mean 2 and variance 2 / 2 = 1.
Lage lage(const std::vector<double>& werte)
{
    Lage l;
    l.n = static_cast<double>(werte.size());
    if (werte.empty())
        return l;
    l.mittel = std::accumulate(werte.begin(), werte.end(), 0.0) / l.n;
    if (werte.size() < 2)
        return l;
    double quadrate = 0;
    for (const double w : werte)
        quadrate += (w - l.mittel) * (w - l.mittel);
    l.varianz = quadrate / (l.n - 1);
    return l;
}

// The non-centrality at which the non-central t (df) has `anteil` of its mass below t: the
// cdf falls as the non-centrality grows, so the root is bracketed by widening around t.
double nichtzentralitaetFuer(double t, double df, double anteil)
{
    const auto f = [&](double ncp) {
        return boost::math::cdf(boost::math::non_central_t(df, ncp), t) - anteil;
    };
    // The first bracket widens with t: t = 2 starts with 1 to 3, t = 20 with 15 to 25.
    double schritt = std::max(1.0, std::abs(t) / 4);
    double unten = t - schritt;
    double oben = t + schritt;
    double fu = f(unten);
    double fo = f(oben);
    // A negative value at the lower end means the root lies further down: the old lower end
    // becomes the upper one and the step doubles, at most 60 times.
    for (int i = 0; fu < 0 && i < 60; ++i) {
        oben = unten;
        fo = fu;
        schritt *= 2;
        unten -= schritt;
        fu = f(unten);
    }
    for (int i = 0; fo > 0 && i < 60; ++i) {
        unten = oben;
        fu = fo;
        schritt *= 2;
        oben += schritt;
        fo = f(oben);
    }
    if (fu < 0 || fo > 0)
        throw std::domain_error("no bracket");
    if (fu == 0)
        return unten;
    if (fo == 0)
        return oben;
    std::uintmax_t schritte = 200;
    const auto [a, b] = boost::math::tools::toms748_solve(
        f, unten, oben, fu, fo, boost::math::tools::eps_tolerance<double>(45), schritte);
    return (a + b) / 2;
}

} // namespace

double TZweiseitig(double t, double df)
{
    const boost::math::students_t verteilung(df);
    // The complement takes the upper tail directly; 1 - cdf would lose the digits of a very small
    // p.
    return 2 * boost::math::cdf(boost::math::complement(verteilung, std::abs(t)));
}

std::optional<std::pair<double, double>> Nichtzentralitaet95(double t, double df)
{
    if (!std::isfinite(t) || !(df > 0))
        return std::nullopt;
    try {
        // The lower bound belongs to 0.975, because the cdf falls as the non-centrality grows.
        return std::pair{nichtzentralitaetFuer(t, df, 0.975), nichtzentralitaetFuer(t, df, 0.025)};
    } catch (const std::exception&) {
        // Boost's domain or evaluation errors far out in the tails.
        return std::nullopt;
    }
}

double HedgesJ(double df)
{
    // Taken through logarithms, since the gamma function itself overflows a double for df above
    // about 343.
    return std::exp(boost::math::lgamma(df / 2) - std::log(std::sqrt(df / 2)) -
                    boost::math::lgamma((df - 1) / 2));
}

Einstichprobentest GegenNullTesten(const std::vector<double>& werte)
{
    Einstichprobentest e;
    const Lage l = lage(werte);
    if (werte.size() < 2 || !(l.varianz > 0))
        return e;
    const double sd = std::sqrt(l.varianz);
    const double t = l.mittel / (sd / std::sqrt(l.n));
    e.t = t;
    e.df = l.n - 1;
    e.p = TZweiseitig(t, *e.df);
    e.dz = l.mittel / sd;
    if (const auto ki = Nichtzentralitaet95(t, *e.df)) {
        // t is d_z times √n, so a non-centrality divided by √n is a d_z.
        e.dzUnten = ki->first / std::sqrt(l.n);
        e.dzOben = ki->second / std::sqrt(l.n);
    }
    return e;
}

Welchtest WelchTesten(const std::vector<double>& a, const std::vector<double>& b)
{
    Welchtest w;
    const Lage la = lage(a);
    const Lage lb = lage(b);
    if (a.empty() || b.empty())
        return w;
    w.differenz = la.mittel - lb.mittel;
    if (a.size() < 2 || b.size() < 2)
        return w;
    const double va = la.varianz / la.n;
    const double vb = lb.varianz / lb.n;
    // One group without spread is allowed: with va = 0, df becomes lb.n - 1.
    if (!(va + vb > 0))
        return w;
    w.t = *w.differenz / std::sqrt(va + vb);
    w.df = (va + vb) * (va + vb) / (va * va / (la.n - 1) + vb * vb / (lb.n - 1));
    w.p = TZweiseitig(*w.t, *w.df);
    // The effect size on the pooled SD, its interval from the pooled (Student) t.
    const double dfGepoolt = la.n + lb.n - 2;
    const double sdGepoolt =
        std::sqrt(((la.n - 1) * la.varianz + (lb.n - 1) * lb.varianz) / dfGepoolt);
    const double d = *w.differenz / sdGepoolt;
    const double j = HedgesJ(dfGepoolt);
    // t = d / faktor, so the bounds are multiplied by it to become effect sizes again.
    const double faktor = std::sqrt(1 / la.n + 1 / lb.n);
    w.g = j * d;
    if (const auto ki = Nichtzentralitaet95(d / faktor, dfGepoolt)) {
        w.gUnten = j * ki->first * faktor;
        w.gOben = j * ki->second * faktor;
    }
    return w;
}

} // namespace korvelin::auswertung
