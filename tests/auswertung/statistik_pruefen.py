#!/usr/bin/python3
# The statistics of the example study's tables against scipy: each offline gain recomputed from
# the correct sequences per trial in Durchgaenge.csv, then per group and gain the t-test against
# 0 with d_z and its interval (Gruppen.csv), and between the groups Welch's t with Hedges' g and
# its interval (Gruppenvergleiche.csv); every figure equal to the table's within its rounding.
# Beside them each session's error rate and each step's gain in speed, from the same trials.
# Usage: statistik_pruefen.py TABELLENORDNER N
import csv
import math
import os
import sys
import warnings
from collections import defaultdict
from decimal import Decimal

from scipy import special, stats

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from statistik_referenz import nct_ki  # noqa: E402  (the reference values' own interval)

warnings.simplefilter("ignore", RuntimeWarning)
ordner, N = sys.argv[1], int(sys.argv[2])
fehler = []


def lesen(name):
    roh = open(f"{ordner}/{name}", "rb").read()
    for kodierung in ("utf-8-sig", "cp1252"):
        try:
            text = roh.decode(kodierung)
            break
        except UnicodeDecodeError:
            pass
    return list(csv.DictReader(text.splitlines(), delimiter=","))


def gleich(wo, zelle, soll):
    """The cell holds soll to its own number of places (p: four significant digits)."""
    if zelle == "":
        fehler.append(f"{wo}: leer statt {soll}")
        return
    letzte = Decimal(zelle).as_tuple().exponent  # the place of the last digit written
    if abs(float(zelle) - soll) > 0.5 * 10.0 ** letzte + 1e-9 * abs(soll):
        fehler.append(f"{wo}: {zelle} statt {soll}")


# Each session's correct sequences per trial, and each participant's sessions in time order.
trials = defaultdict(list)
fehler_je = defaultdict(lambda: [0, 0])  # errors, keys
dauern = defaultdict(list)  # mean correct-sequence duration per trial, None without one
for z in lesen("Durchgaenge.csv"):
    trials[z["Name"]].append(int(z["korrekte Sequenzen"]))
    e = int(z["Einzelfehler"])
    fehler_je[z["Name"]][0] += e
    fehler_je[z["Name"]][1] += len(z["Sequenz"]) * int(z["korrekte Sequenzen"]) + e
    d = z["Sequenzdauer Mittelwert [ms]"]
    dauern[z["Name"]].append(float(d) if d else None)
sitzungen = defaultdict(list)
gruppe = {}
for z in lesen("Sitzungen.csv"):
    e, tasten = fehler_je[z["Name"]]
    gleich(f"Sitzungen.csv {z['Name']} Fehlerrate", z["Fehlerrate [%]"], 100 * e / tasten)
    if z["Proband"]:
        sitzungen[z["Proband"]].append((int(z["Sitzung Nummer"]), z["Name"]))
        gruppe[z["Proband"]] = z["Gruppe"]


def dauer(werte):
    da = [w for w in werte if w is not None]
    return sum(da) / len(da) if da else None


# The gain in speed from the trials' durations as Durchgaenge.csv writes them (to 0.1 ms, so
# within 0.05 ms more than the cell's own rounding).
for z in lesen("Probanden.csv"):
    namen = [n for _, n in sorted(sitzungen[z["Proband"]])]
    for s in range(len(namen) - 1):
        vor, nach = dauer(dauern[namen[s]][-N:]), dauer(dauern[namen[s + 1]][:N])
        zelle = z[f"Offline-Gewinn {s + 1}-{s + 2} Sequenzdauer [ms]"]
        if abs(float(zelle) - (nach - vor)) > 0.005 + 0.05:
            fehler.append(f"Probanden.csv {z['Proband']} Sequenzdauer {s + 1}-{s + 2}: {zelle} "
                          f"statt {nach - vor}")

# The four gains of every step: first N of the later session against the last and best N.
werte = defaultdict(list)  # (group, gain, step) -> values
for p, liste in sitzungen.items():
    namen = [n for _, n in sorted(liste)]
    for s in range(len(namen) - 1):
        vor, nach = trials[namen[s]], trials[namen[s + 1]]
        if len(vor) < N or len(nach) < N:
            continue
        erste = sum(nach[:N]) / N
        letzte = sum(vor[-N:]) / N
        beste = sum(sorted(vor, reverse=True)[:N]) / N
        schritt = f"{s + 1}-{s + 2}"
        werte[(gruppe[p], "Offline-Gewinn letzte N", schritt)].append(erste - letzte)
        werte[(gruppe[p], "Offline-Gewinn beste N", schritt)].append(erste - beste)
        if letzte:
            werte[(gruppe[p], "Offline-Gewinn letzte N [%]", schritt)].append(
                (erste - letzte) / letzte * 100)
        if beste:
            werte[(gruppe[p], "Offline-Gewinn beste N [%]", schritt)].append(
                (erste - beste) / beste * 100)

geprueft = 0
for z in lesen("Gruppen.csv"):
    schluessel = (z["Gruppe"], z["Kennwert"], z["Sitzung"])
    if schluessel not in werte:
        continue
    w = werte[schluessel]
    wo = "Gruppen.csv " + "/".join(schluessel)
    if len(w) < 2:
        if z["t gegen 0"] != "":
            fehler.append(f"{wo}: t für n = 1")
        continue
    r = stats.ttest_1samp(w, 0.0)
    lo, hi = nct_ki(r.statistic, len(w) - 1)
    for kopf, soll in [("t gegen 0", r.statistic), ("Freiheitsgrade", len(w) - 1),
                       ("p zweiseitig", r.pvalue), ("Cohens d_z", r.statistic / math.sqrt(len(w))),
                       ("d_z 95 %-KI unten", lo / math.sqrt(len(w))),
                       ("d_z 95 %-KI oben", hi / math.sqrt(len(w)))]:
        gleich(f"{wo} {kopf}", z[kopf], soll)
    geprueft += 1

verglichen = 0
for z in lesen("Gruppenvergleiche.csv"):
    a = werte.get((z["Gruppe A"], z["Kennwert"], z["Sitzung"]))
    b = werte.get((z["Gruppe B"], z["Kennwert"], z["Sitzung"]))
    if a is None or b is None:
        continue
    wo = f"Gruppenvergleiche.csv {z['Gruppe A']}-{z['Gruppe B']}/{z['Kennwert']}/{z['Sitzung']}"
    r = stats.ttest_ind(a, b, equal_var=False)
    va, vb = stats.tvar(a) / len(a), stats.tvar(b) / len(b)
    df = (va + vb) ** 2 / (va ** 2 / (len(a) - 1) + vb ** 2 / (len(b) - 1))
    dfp = len(a) + len(b) - 2
    sp = math.sqrt(((len(a) - 1) * stats.tvar(a) + (len(b) - 1) * stats.tvar(b)) / dfp)
    d = (sum(a) / len(a) - sum(b) / len(b)) / sp
    j = math.exp(special.gammaln(dfp / 2) - math.log(math.sqrt(dfp / 2)) -
                 special.gammaln((dfp - 1) / 2))
    faktor = math.sqrt(1 / len(a) + 1 / len(b))
    lo, hi = nct_ki(d / faktor, dfp)
    for kopf, soll in [("Welch t", r.statistic), ("Welch Freiheitsgrade", df),
                       ("p zweiseitig", r.pvalue), ("Hedges g", j * d),
                       ("g 95 %-KI unten", j * lo * faktor), ("g 95 %-KI oben", j * hi * faktor)]:
        gleich(f"{wo} {kopf}", z[kopf], soll)
    verglichen += 1

if geprueft < 4 or verglichen < 4:
    fehler.append(f"zu wenig geprüft: {geprueft} Gruppenzeilen, {verglichen} Vergleiche")
if fehler:
    print("\n".join(fehler), file=sys.stderr)
    sys.exit(1)
print(f"wie scipy: {geprueft} Zeilen von Gruppen.csv, {verglichen} Gruppenvergleiche")
