#!/usr/bin/env python3
"""The analysis's default tables as LibreOffice Calc (German), pandas and R read them, against
the numbers the program computed.

Usage: tabellen_lesen.py VORGABE KOMMA MASCHINE LO R
  VORGABE   the tables as written by default (";", decimal comma, UTF-8 with a byte-order mark)
  KOMMA     the same tables with --trennzeichen komma: the numbers with the program's own
            decimal point, the reference every reader is held to
  MASCHINE  the same tables with --maschinenkoepfe, or "-"
  LO        the default tables converted by LibreOffice Calc to flat ODS (.fods), or "-"
  R         what R's read.csv2 made of them (tabellen_lesen.sh writes it), or "-"
Without pandas its part is left out and said; exit status 0 when every reader that ran agrees.
"""
import csv
import math
import os
import re
import sys
import xml.etree.ElementTree as ET

vorgabe, komma, maschine, lo, r = sys.argv[1:6]
fehler = []
ZAHLTYPEN = {"Zahl", "ganze Zahl", "0 oder 1"}


def falsch(text):
    fehler.append(text)


def lesen(pfad, trenner):
    with open(pfad, "rb") as f:
        roh = f.read()
    if not roh.startswith(b"\xef\xbb\xbf"):
        falsch(f"{pfad}: kein UTF-8-Byte-Order-Mark")
    try:
        text = roh.decode("utf-8-sig")
    except UnicodeDecodeError:
        text = roh.decode("cp1252")  # still a reference for the numbers
    zeilen = list(csv.reader(text.split("\r\n")[:-1], delimiter=trenner))
    return zeilen[0], zeilen[1:]


def zahl(text, dezimal):
    if text == "":
        return None
    if dezimal == "," and "." in text or dezimal == "." and "," in text:
        raise ValueError(f"fremdes Dezimalzeichen in {text!r}")
    return float(text.replace(dezimal, "."))


def gleich(a, b):
    if a is None or b is None:
        return a is None and b is None
    return math.isclose(a, b, rel_tol=1e-12, abs_tol=1e-12)


# The reference: the comma-delimited tables, their types from their own dictionary.
dateien = sorted(f for f in os.listdir(komma) if f.endswith(".csv"))
kopf_spalten, woerterbuch = lesen(os.path.join(komma, "Spalten.csv"), ",")
typen = {}
maschinenkoepfe = {}
for z in woerterbuch:
    typen.setdefault(z[0], []).append(z[2])
    maschinenkoepfe.setdefault(z[0], []).append(z[5] if len(z) > 5 else "")

referenz = {}  # table -> (header, rows of text, rows of numbers or None per cell)
zahlzellen = 0
for datei in dateien:
    kopf, zeilen = lesen(os.path.join(komma, datei), ",")
    kopf_v, zeilen_v = lesen(os.path.join(vorgabe, datei), ";")
    if kopf_v != kopf or len(zeilen_v) != len(zeilen):
        falsch(f"{datei}: Kopf oder Zeilenzahl mit ; und mit , verschieden")
        continue
    if len(typen.get(datei, [])) != len(kopf):
        falsch(f"{datei}: Spalten.csv nennt {len(typen.get(datei, []))} Spalten, die Tabelle hat {len(kopf)}")
        continue
    zahlen = []
    for n, (z, zv) in enumerate(zip(zeilen, zeilen_v), start=2):
        werte = []
        for i, typ in enumerate(typen[datei]):
            if typ in ZAHLTYPEN:
                w = zahl(z[i], ".")
                try:
                    wv = zahl(zv[i], ",")
                except ValueError as e:
                    wv = e
                if not isinstance(wv, (float, type(None))) or not gleich(w, wv):
                    falsch(f"{datei} Zeile {n} {kopf[i]}: mit Komma {z[i]}, mit Semikolon {zv[i]}")
                zahlzellen += w is not None
                werte.append(w)
            else:
                if z[i] != zv[i]:
                    falsch(f"{datei} Zeile {n} {kopf[i]}: Text {z[i]!r} gegen {zv[i]!r}")
                werte.append(None)
        zahlen.append(werte)
    referenz[datei] = (kopf, zeilen, zahlen)
print(f"Referenz: {len(referenz)} Tabellen, {zahlzellen} Zahlen")
if zahlzellen < 1000:
    falsch(f"nur {zahlzellen} Zahlen in den Tabellen")

# Machine headers: a name in every language, distinct within the table, and the tables of
# --maschinenkoepfe carry them over the very same rows.
bezeichner = re.compile(r"^[a-z][a-z0-9_]*$")
for datei, (kopf, zeilen, _) in referenz.items() if maschine != "-" else []:
    mk = maschinenkoepfe[datei]
    for k in mk:
        if not bezeichner.match(k):
            falsch(f"{datei}: Maschinenkopf {k!r} ist kein Bezeichner")
    if len(set(mk)) != len(mk):
        falsch(f"{datei}: Maschinenköpfe doppelt: {sorted(k for k in mk if mk.count(k) > 1)}")
    kopf_m, zeilen_m = lesen(os.path.join(maschine, datei), ";")
    if kopf_m != mk:
        falsch(f"{datei}: --maschinenkoepfe schreibt {kopf_m}, Spalten.csv nennt {mk}")
    _, zeilen_v = lesen(os.path.join(vorgabe, datei), ";")
    if zeilen_m != zeilen_v:
        falsch(f"{datei}: mit --maschinenkoepfe andere Zeilen")


def deutsche_zahl(text):
    """What a German spreadsheet takes for a number in a text column (a code, a step "1")."""
    return re.fullmatch(r"-?\d+(,\d+)?", text) is not None


# LibreOffice Calc, German settings: each table converted to flat ODS; every number cell a
# number of the same value, every other cell its text (or the number or time it spells).
T = "{urn:oasis:names:tc:opendocument:xmlns:table:1.0}"
O = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
X = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"


def absatztext(p):
    teile = [p.text or ""]
    for kind in p:
        if kind.tag == X + "s":
            teile.append(" " * int(kind.get(X + "c", "1")))
        else:
            teile.append(absatztext(kind))
        teile.append(kind.tail or "")
    return "".join(teile)


def ods_zeilen(pfad):
    zeilen = []
    for zeile in ET.parse(pfad).iter(T + "table-row"):
        zellen = []
        for zelle in zeile:
            wie_oft = int(zelle.get(T + "number-columns-repeated", "1"))
            art = zelle.get(O + "value-type")
            wert = zelle.get(O + "value") if art in ("float", "percentage") else zelle.get(
                O + "date-value")
            text = "\n".join(absatztext(p) for p in zelle.iter(X + "p"))
            zellen.extend([(art, wert, text)] * min(wie_oft, 1000))
        zeilen.extend([zellen] * min(int(zeile.get(T + "number-rows-repeated", "1")), 1000))
    return zeilen


if lo != "-":
    geprueft = 0
    for datei, (kopf, zeilen, zahlen) in referenz.items():
        pfad = os.path.join(lo, datei[:-4] + ".fods")
        if not os.path.exists(pfad):
            falsch(f"LibreOffice: {datei} nicht umgewandelt")
            continue
        calc = ods_zeilen(pfad)
        if [c[2] for c in calc[0][: len(kopf)]] != kopf:
            falsch(f"LibreOffice {datei}: Kopf {[c[2] for c in calc[0][:len(kopf)]]}")
        for n, (z, werte) in enumerate(zip(zeilen, zahlen), start=2):
            zellen = calc[n - 1] if n - 1 < len(calc) else []
            for i, text in enumerate(z):
                art, wert, angezeigt = zellen[i] if i < len(zellen) else (None, None, "")
                ort = f"LibreOffice {datei} Zeile {n} {kopf[i]}"
                if werte[i] is not None:
                    geprueft += 1
                    if art != "float" or not gleich(float(wert), werte[i]):
                        falsch(f"{ort}: {text} gelesen als {art} {wert or angezeigt!r}")
                elif text == "":
                    if art is not None:
                        falsch(f"{ort}: leeres Feld gelesen als {art} {angezeigt!r}")
                elif typen[datei][i] == "Zeitpunkt":
                    if art != "date" or wert != text.replace(" ", "T"):
                        falsch(f"{ort}: Zeitpunkt {text} gelesen als {art} {wert!r}")
                elif art == "float" and deutsche_zahl(text):
                    if not gleich(float(wert), float(text.replace(",", "."))):
                        falsch(f"{ort}: {text} gelesen als {wert}")
                elif art != "string" or angezeigt != text:
                    falsch(f"{ort}: Text {text!r} gelesen als {art} {wert or angezeigt!r}")
    print(f"LibreOffice: {geprueft} Zahlen verglichen")

# pandas with its defaults but the delimiter and the decimal mark.
try:
    import pandas as pd
except ImportError:
    pd = None
    print("pandas fehlt: nicht geprüft")
if pd is not None:
    geprueft = 0
    for datei, (kopf, zeilen, zahlen) in referenz.items():
        try:
            d = pd.read_csv(os.path.join(vorgabe, datei), sep=";", decimal=",")
        except (UnicodeDecodeError, ValueError) as e:
            falsch(f"pandas {datei}: {e}")
            continue
        if list(d.columns) != kopf:
            falsch(f"pandas {datei}: Köpfe {list(d.columns)[:3]}...")
            continue
        if len(d) != len(zeilen):
            falsch(f"pandas {datei}: {len(d)} Zeilen statt {len(zeilen)}")
            continue
        for i, k in enumerate(kopf):
            spalte = d.iloc[:, i]
            if typen[datei][i] not in ZAHLTYPEN:
                continue
            if not pd.api.types.is_numeric_dtype(spalte):
                falsch(f"pandas {datei} {k}: Spalte als {spalte.dtype} gelesen")
                continue
            for n, wert in enumerate(spalte):
                geprueft += 1
                gelesen = None if pd.isna(wert) else float(wert)
                if not gleich(gelesen, zahlen[n][i]):
                    falsch(f"pandas {datei} Zeile {n + 2} {k}: {zeilen[n][i]} gelesen als {wert}")
    print(f"pandas: {geprueft} Zahlen verglichen")

    # A t-test on Probanden.csv reproduces Gruppen.csv: each group's gains and session means,
    # recomputed from the participants' rows, round to the figures the group table prints.
    try:
        from scipy.stats import t as t_verteilung

        t_quantil = t_verteilung.ppf
    except ImportError:
        t_quantil = None
        print("scipy fehlt: die Konfidenzintervalle nicht nachgerechnet")
    try:
        p = pd.read_csv(os.path.join(vorgabe, "Probanden.csv"), sep=";", decimal=",")
        g = pd.read_csv(os.path.join(vorgabe, "Gruppen.csv"), sep=";", decimal=",",
                        dtype={"Sitzung": str})
    except (UnicodeDecodeError, ValueError):
        p = g = pd.DataFrame()  # said above
    _, gzeilen, _ = referenz["Gruppen.csv"]
    nachgerechnet = 0
    for (_, zeile), roh in zip(g.iterrows(), gzeilen):
        kennwert, stelle = zeile["Kennwert"], zeile["Sitzung"]
        if kennwert == "korrekte Sequenzen Mittelwert":
            spalte = f"Sitzung {stelle} korrekte Sequenzen Mittelwert"
        else:
            art = kennwert.removeprefix("Offline-Gewinn ")
            spalte = f"Offline-Gewinn {stelle} {art}"
        if spalte not in p.columns:
            falsch(f"Gruppen.csv {kennwert} {stelle}: keine Spalte {spalte!r} in Probanden.csv")
            continue
        gruppe = zeile["Gruppe"] if isinstance(zeile["Gruppe"], str) else ""
        werte = p.loc[p["Gruppe"].fillna("") == gruppe, spalte].dropna()
        n = len(werte)
        figuren = {"n": (n, roh[4]), "Mittelwert": (werte.mean(), roh[5])}
        if n >= 2:
            se = werte.std(ddof=1) / math.sqrt(n)
            figuren["Standardabweichung"] = (werte.std(ddof=1), roh[6])
            figuren["Standardfehler"] = (se, roh[7])
            if t_quantil:
                figuren["95 %-KI unten"] = (werte.mean() - t_quantil(0.975, n - 1) * se, roh[8])
                figuren["95 %-KI oben"] = (werte.mean() + t_quantil(0.975, n - 1) * se, roh[9])
        for name, (selbst, gedruckt) in figuren.items():
            stellen = len(gedruckt.split(".")[1]) if "." in gedruckt else 0
            # A bound of the interval is the participants' rounding times t (12.7 for n = 2):
            # at a rounding boundary it may move by one in the last place.
            if name.startswith("95 %"):
                if abs(selbst - float(gedruckt)) > 1.0001 * 10**-stellen:
                    falsch(f"Probanden.csv gibt für {zeile['Gruppe']} {kennwert} {stelle} {name} "
                           f"{selbst:.{stellen + 3}f}, Gruppen.csv {gedruckt}")
            elif f"{selbst:.{stellen}f}" != gedruckt:
                falsch(f"Probanden.csv gibt für {zeile['Gruppe']} {kennwert} {stelle} {name} "
                       f"{selbst:.{stellen + 3}f}, Gruppen.csv {gedruckt}")
            nachgerechnet += 1
    print(f"Gruppen.csv aus Probanden.csv: {nachgerechnet} Werte nachgerechnet")

# R's read.csv2 with its defaults (tabellen_lesen.sh wrote what it read: the classes, the
# names, the numbers of every numeric column).
if r != "-":
    geprueft = 0
    for datei, (kopf, zeilen, zahlen) in referenz.items():
        with open(os.path.join(r, datei[:-4] + ".tsv"), encoding="utf-8") as f:
            klassen, namen, *werte = f.read().split("\n")[:-1]
        klassen, namen = klassen.split("\t"), namen.split("\t")
        if namen[0] != kopf[0] or len(namen) != len(kopf):
            falsch(f"R {datei}: Namen {namen[:3]}... für {kopf[:3]}...")
            continue
        if len(werte) != len(zeilen):
            falsch(f"R {datei}: {len(werte)} Zeilen statt {len(zeilen)}")
            continue
        for i, k in enumerate(kopf):
            if typen[datei][i] not in ZAHLTYPEN:
                continue
            alle_leer = all(z[i] is None for z in zahlen)
            if klassen[i] not in ("numeric", "integer") and not (alle_leer and klassen[i] == "logical"):
                falsch(f"R {datei} {k}: Spalte als {klassen[i]} gelesen")
                continue
            for n, zeile in enumerate(werte):
                geprueft += 1
                feld = zeile.split("\t")[i]
                gelesen = None if feld in ("", "NA") else float(feld)
                if not gleich(gelesen, zahlen[n][i]):
                    falsch(f"R {datei} Zeile {n + 2} {k}: {zeilen[n][i]} gelesen als {feld}")
    print(f"R: {geprueft} Zahlen verglichen")

# The first few of each reader's faults, so that one reader's many do not hide another's.
arten = {}
for f in fehler:
    arten.setdefault(f.split(" ")[0] if f.split(" ")[0] in ("LibreOffice", "pandas", "R") else "", []).append(f)
for art, liste in arten.items():
    for f in liste[:12]:
        print("FEHLER:", f, file=sys.stderr)
    if len(liste) > 12:
        print(f"FEHLER: ... und {len(liste) - 12} weitere {art}".rstrip(), file=sys.stderr)
sys.exit(1 if fehler else 0)
