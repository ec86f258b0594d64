// The t-tests and effect sizes of the group tables against figures computed elsewhere.
#include "auswertung/Statistik.h"
#include "auswertung/Tabellen.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace korvelin::test {
namespace {

using auswertung::GegenNullTesten;
using auswertung::WelchTesten;

// t, df, two-sided p, effect size, its 95 % interval.
struct Erwartet {
    double t, df, p, effekt, unten, oben;
};

void relativGleich(const std::optional<double>& wert, double soll, const char* was)
{
    ASSERT_TRUE(wert.has_value()) << was;
    EXPECT_NEAR(*wert, soll, 1e-6 * std::abs(soll)) << was;
}

struct Einstichprobe {
    std::vector<double> werte;
    Erwartet soll;
};

// From `/usr/bin/python3 tests/auswertung/statistik_referenz.py` (scipy 1.10.1:
// stats.ttest_1samp, the interval by brentq on stats.nct.cdf), first block of its output.
// R 4.2 (t.test, uniroot on pt with ncp) gives the same to 1e-10 but for the upper bound of
// the fourth row, where its pnt leaves the accuracy it documents (ncp beyond 37.62); a
// quadrature of the non-central t's integral agrees with scipy there.
const Einstichprobe einstichproben[] = {
    {{1.5, 2.0}, {7, 1, 0.0903344706017, 4.94974746831, -0.303626719938, 11.207013638}},
    {{3.2, 4.1, 2.7, 5.0, 3.9},
     {9.58884487026, 4, 0.000661051472556, 4.28826179112, 1.3284981445, 7.26960583426}},
    {{-1.0, 0.5, 2.0, -0.5, 1.0, 0.0, 1.5, -2.0},
     {0.39735970712, 7, 0.702940023456, 0.140487871737, -0.561071565091, 0.832330546213}},
    {{12.5, 14.0, 11.0, 13.5, 12.0, 15.5, 13.0, 14.5, 12.5, 13.0, 14.0, 11.5},
     {35.0267512505, 11, 1.23301025119e-12, 10.1113521317, 5.91228507222, 14.3082818809}},
    {{-5.0, -3.2, -4.4},
     {-7.93725393319, 2, 0.0155048150292, -4.58257569496, -8.92116316881, -0.495560725827}},
};

class GegenNull : public ::testing::TestWithParam<Einstichprobe> {};

TEST_P(GegenNull, TDfPAndDzWithItsIntervalAsScipy)
{
    const auto& [werte, soll] = GetParam();
    const auto e = GegenNullTesten(werte);
    relativGleich(e.t, soll.t, "t");
    relativGleich(e.df, soll.df, "df");
    relativGleich(e.p, soll.p, "p");
    relativGleich(e.dz, soll.effekt, "d_z");
    relativGleich(e.dzUnten, soll.unten, "d_z unten");
    relativGleich(e.dzOben, soll.oben, "d_z oben");
}

INSTANTIATE_TEST_SUITE_P(Scipy, GegenNull, ::testing::ValuesIn(einstichproben));

struct Zweistichproben {
    std::vector<double> a, b;
    Erwartet soll;
};

// From the same script, second block: stats.ttest_ind(a, b, equal_var=False); Hedges' g =
// J(na + nb - 2) * d on the pooled SD, J by gammaln, the interval J * ncp * sqrt(1/na + 1/nb)
// by brentq on stats.nct.cdf at the pooled t. R 4.2 (t.test, lgamma, uniroot on pt) agrees to
// 1e-10.
const Zweistichproben zweistichproben[] = {
    {{3.2, 4.1, 2.7, 5.0, 3.9},
     {1.0, 2.5, 0.5, 1.5},
     {4.13861387045, 6.66328101839, 0.00484951987856, 2.45596857246, 0.700584803338,
      4.13615943587}},
    {{1.5, 2.0},
     {0.5, -0.5},
     {3.1304951685, 1.47058823529, 0.129047835548, 1.76619276541, -0.198290108657, 3.67516777434}},
    {{10.0, 12.0, 9.0, 11.0, 13.0, 10.0, 12.0},
     {10.5, 9.0, 14.0, 8.0, 12.0, 15.0},
     {-0.333672474546, 7.1932955105, 0.748143208072, -0.181368298351, -1.19413146518,
      0.839490707745}},
    {{-2.0, -1.0, -3.0},
     {4.0, 5.0, 3.5, 6.0, 4.5, 5.5, 6.5, 5.0},
     {-10.3396852423, 3.63519313305, 0.000796732350389, -6.39712424255, -9.52044357012,
      -3.23036585343}},
};

class Welch : public ::testing::TestWithParam<Zweistichproben> {};

TEST_P(Welch, TDfPAndHedgesGWithItsIntervalAsScipy)
{
    const auto& [a, b, soll] = GetParam();
    const auto w = WelchTesten(a, b);
    relativGleich(w.t, soll.t, "t");
    relativGleich(w.df, soll.df, "df");
    relativGleich(w.p, soll.p, "p");
    relativGleich(w.g, soll.effekt, "g");
    relativGleich(w.gUnten, soll.unten, "g unten");
    relativGleich(w.gOben, soll.oben, "g oben");
    // The other way round: the same test, every sign turned, the interval mirrored.
    const auto umgekehrt = WelchTesten(b, a);
    relativGleich(umgekehrt.t, -soll.t, "t von b - a");
    relativGleich(umgekehrt.p, soll.p, "p von b - a");
    relativGleich(umgekehrt.gUnten, -soll.oben, "g unten von b - a");
}

INSTANTIATE_TEST_SUITE_P(Scipy, Welch, ::testing::ValuesIn(zweistichproben));

TEST(Statistik, EmptyWhereTheFiguresHaveNoMeaning)
{
    // One value, or values without spread: no test, no effect size.
    for (const std::vector<double>& werte :
         {std::vector<double>{}, std::vector<double>{2.5}, std::vector<double>{1.5, 1.5, 1.5}}) {
        const auto e = GegenNullTesten(werte);
        EXPECT_FALSE(e.t || e.df || e.p || e.dz || e.dzUnten || e.dzOben) << werte.size();
    }
    // A group of one: its difference, nothing more.
    const auto eins = WelchTesten({1, 2, 3}, {4});
    ASSERT_TRUE(eins.differenz.has_value());
    EXPECT_DOUBLE_EQ(*eins.differenz, -2.0);
    EXPECT_FALSE(eins.t || eins.df || eins.p || eins.g || eins.gUnten);
    EXPECT_FALSE(WelchTesten({}, {1, 2}).differenz.has_value());
    // Both without spread: the difference cannot be tested.
    EXPECT_FALSE(WelchTesten({2, 2}, {1, 1}).t.has_value());
    // One without spread: Welch still has its variance from the other.
    const auto halb = WelchTesten({2, 2, 2}, {1, 2, 3});
    ASSERT_TRUE(halb.t && halb.df && halb.g && halb.gUnten);
    EXPECT_DOUBLE_EQ(*halb.df, 2.0);
    EXPECT_DOUBLE_EQ(*halb.t, 0.0);
    EXPECT_NEAR(*halb.gUnten, -*halb.gOben, 1e-9);
}

TEST(Statistik, HedgesJAndTheTwoSidedP)
{
    // J against its common approximation 1 - 3 / (4 df - 1), which it approaches from below.
    for (const double df : {4.0, 10.0, 40.0}) {
        const double j = auswertung::HedgesJ(df);
        EXPECT_LT(j, 1.0);
        EXPECT_NEAR(j, 1 - 3 / (4 * df - 1), 0.5 / (df * df)) << df;
    }
    // J(2) = Γ(1) / Γ(1/2) = 1 / √π.
    EXPECT_NEAR(auswertung::HedgesJ(2), 1 / std::sqrt(std::numbers::pi), 1e-14);
    // The printed table: t(0.975; df) gives p = 0.05.
    EXPECT_NEAR(auswertung::TZweiseitig(12.7062, 1), 0.05, 1e-5);
    EXPECT_NEAR(auswertung::TZweiseitig(-2.2281, 10), 0.05, 1e-5);
    EXPECT_DOUBLE_EQ(auswertung::TZweiseitig(0, 5), 1.0);
}

TEST(Statistik, PValuesWithFourSignificantDigitsAsPlainNumbers)
{
    const struct {
        std::optional<double> p;
        const char* zelle;
    } faelle[] = {{0.702940023456, "0.7029"},
                  {1.0, "1.0000"},
                  {0.0903344706017, "0.09033"},
                  {0.000661051472556, "0.0006611"},
                  {0.0001, "0.0001000"},
                  {1.23301025119e-12, "1.233e-12"},
                  {0.0, "0"},
                  {std::nullopt, ""}};
    for (const auto& f : faelle)
        EXPECT_EQ(auswertung::PZahl(f.p), QString::fromLatin1(f.zelle)) << f.zelle;
}

} // namespace
} // namespace korvelin::test
