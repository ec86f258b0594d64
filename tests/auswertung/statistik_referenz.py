#!/usr/bin/python3
# The reference values of StatistikTest.cpp, from scipy: the one-sample t against zero with
# Cohen's d_z, Welch's t with Hedges' g, each 95 % interval by inverting scipy's non-central t.
# Usage: python3 tests/auswertung/statistik_referenz.py (prints the C++ table rows)
import math
import warnings

from scipy import optimize, special, stats

# The widening bracket reaches points where the non-central t's cdf warns of an overflow.
warnings.simplefilter("ignore", RuntimeWarning)


def nct_ki(t, df):
    """The non-centralities that put t at the 97.5 % and at the 2.5 % point of nct(df, ncp)."""
    def wurzel(anteil):
        f = lambda ncp: stats.nct.cdf(t, df, ncp) - anteil
        breite = max(1.0, abs(t) / 4)
        unten, oben = t - breite, t + breite
        while f(unten) < 0:
            unten -= breite
            breite *= 2
        while f(oben) > 0:
            oben += breite
            breite *= 2
        return optimize.brentq(f, unten, oben, xtol=1e-14, rtol=1e-14)
    return wurzel(0.975), wurzel(0.025)


def einstichprobe(werte):
    n = len(werte)
    r = stats.ttest_1samp(werte, 0.0)
    sd = stats.tstd(werte)
    mittel = sum(werte) / n
    lo, hi = nct_ki(r.statistic, n - 1)
    return [r.statistic, n - 1, r.pvalue, mittel / sd, lo / math.sqrt(n), hi / math.sqrt(n)]


def hedges_j(df):
    return math.exp(special.gammaln(df / 2) - math.log(math.sqrt(df / 2)) -
                    special.gammaln((df - 1) / 2))


def welch(a, b):
    na, nb = len(a), len(b)
    r = stats.ttest_ind(a, b, equal_var=False)
    va, vb = stats.tvar(a) / na, stats.tvar(b) / nb
    df = (va + vb) ** 2 / (va ** 2 / (na - 1) + vb ** 2 / (nb - 1))
    dfp = na + nb - 2
    sp = math.sqrt(((na - 1) * stats.tvar(a) + (nb - 1) * stats.tvar(b)) / dfp)
    d = (sum(a) / na - sum(b) / nb) / sp
    faktor = math.sqrt(1 / na + 1 / nb)
    j = hedges_j(dfp)
    lo, hi = nct_ki(d / faktor, dfp)
    return [r.statistic, df, r.pvalue, j * d, j * lo * faktor, j * hi * faktor]


def zahlen(werte):
    return ", ".join(repr(float(w)) for w in werte)


EINSTICHPROBEN = [
    [1.5, 2.0],
    [3.2, 4.1, 2.7, 5.0, 3.9],
    [-1.0, 0.5, 2.0, -0.5, 1.0, 0.0, 1.5, -2.0],
    [12.5, 14.0, 11.0, 13.5, 12.0, 15.5, 13.0, 14.5, 12.5, 13.0, 14.0, 11.5],
    [-5.0, -3.2, -4.4],
]
ZWEISTICHPROBEN = [
    ([3.2, 4.1, 2.7, 5.0, 3.9], [1.0, 2.5, 0.5, 1.5]),
    ([1.5, 2.0], [0.5, -0.5]),
    ([10, 12, 9, 11, 13, 10, 12], [10.5, 9, 14, 8, 12, 15]),
    ([-2, -1, -3], [4, 5, 3.5, 6, 4.5, 5.5, 6.5, 5]),
]

# Run, it prints the tables; imported (statistik_pruefen.py), it gives its functions.
if __name__ == "__main__":
    print("// Einstichprobe: werte; t, df, p, d_z, unten, oben")
    for w in EINSTICHPROBEN:
        print("{{%s}, {%s}}," % (zahlen(w), ", ".join("%.12g" % x for x in einstichprobe(w))))
    print("// Welch: a; b; t, df, p, g, unten, oben")
    for a, b in ZWEISTICHPROBEN:
        print("{{%s}, {%s}, {%s}}," % (zahlen(a), zahlen(b),
                                        ", ".join("%.12g" % x for x in welch(a, b))))
