# Checks the rows of a keystroke-times file (";", CR removed; the third input) against the
# presses and releases that xfolge sent (the first two inputs, one file per trial, ENTER first).
# Variables: beginnA, beginnB (accepted "Beginn" texts), korrekt1, korrekt2 (expected flags of
# the rows of each trial, repeats included), ergebnisKorrekt (correct sequences per trial from
# the results file, blank-separated), halten, verzoegerung, rate (held key and X repeat),
# durchgang2Ms (expected start of trial 2 after the run's zero), wiederholungen.
# The file counts from the start tone's first sample, the stream's lead after the ENTER, which
# the test cannot see: every row must fit one common zero, no earlier than the ENTER.
function abs(x) { return x < 0 ? -x : x }
function falsch(text) { print "Zeile " zeile ": " text >"/dev/stderr"; fehlerzahl++ }
BEGIN {
    n = 5
    name[10] = "1"; vk[10] = 49; name[11] = "2"; vk[11] = 50
    name[12] = "3"; vk[12] = 51; name[13] = "4"; vk[13] = 52; name[18] = "9"; vk[18] = 57
    name[87] = "Num 1"; vk[87] = 97; name[88] = "Num 2"; vk[88] = 98
    name[89] = "Num 3"; vk[89] = 99; name[83] = "Num 4"; vk[83] = 100
    split(ergebnisKorrekt, korrektErgebnis, " ")
    nullVon = -1e9; nullBis = 1e9
    erwarteteKorrekt[1] = korrekt1; erwarteteKorrekt[2] = korrekt2
    kopf = "Proband;Sequenz;Beginn;Durchgang;Taste;Tastencode;Zeit seit Start [ms];" \
           "Zeit im Durchgang [ms];Wiederholung;Versuch;Position;korrekt;Haltedauer [ms]"
    printf "%-4s %-6s %-4s %8s %8s %6s %4s %15s %6s\n", "Dg", "Taste", "Wdh", "gesendet", "Datei", "Diff", "V.P", "Halten gesendet", "Datei"
}
FILENAME == ARGV[1] || FILENAME == ARGV[2] {
    # Sent presses: per trial, in order; the very first line is the ENTER. Blank-separated.
    # Each press with the moments before and after it was sent: it happened in between.
    split($0, f, " ")
    d = (FILENAME == ARGV[1]) ? 1 : 2
    if (substr(f[1], 1, 1) == "-") {
        # A release: it belongs to the last press of its key.
        code = substr(f[1], 2) + 0
        if ((d, code) in letzterDruck) {
            j = letzterDruck[d, code]
            losVon[d, j] = f[2]; losBis[d, j] = f[3]
        }
        next
    }
    if (!hatEnter) { enterVon = f[2]; enterBis = f[3]; hatEnter = 1; next }
    gesendetVon[d, ++gesendetZahl[d]] = f[2]
    gesendetBis[d, gesendetZahl[d]] = f[3]
    gesendetCode[d, gesendetZahl[d]] = f[1]
    letzterDruck[d, f[1] + 0] = gesendetZahl[d]
    next
}
{
    zeile = FNR
    if (FNR == 1) {
        if ($0 != kopf) falsch("Kopfzeile: " $0)
        next
    }
    if (NF != 13) { falsch(NF " Felder"); next }
    if ($1 != "Tasten Probe" || $2 != "41324") falsch("Proband/Sequenz " $1 "/" $2)
    if ($3 != beginnA && $3 != beginnB) falsch("Beginn " $3 ", erwartet " beginnA " oder " beginnB)
    d = $4 + 0
    if (d < letzterDurchgang || d < 1 || d > 2) falsch("Durchgang " $4)
    letzterDurchgang = d
    k = ++tasten[d]
    seitStart = $7 + 0; imDurchgang = $8 + 0
    # Attempt and place as the dot row counts them: n keys to an attempt, from an empty row.
    if ($10 != int((k - 1) / n) + 1 || $11 != (k - 1) % n + 1)
        falsch("Versuch/Position " $10 "/" $11 " für Taste " k " des Durchgangs")
    if ($12 != substr(erwarteteKorrekt[d], k, 1)) falsch("korrekt " $12 " für Taste " k)
    summeKorrekt[d] += $12
    if (d == 1 && imDurchgang != seitStart) falsch("Zeit im Durchgang 1 ist nicht die seit Start")
    if (d == 2) {
        versatz = seitStart - imDurchgang
        if (!(2 in ersterVersatz)) ersterVersatz[2] = versatz
        if (versatz != ersterVersatz[2]) falsch("Beginn des Durchgangs schwankt: " versatz)
    }
    if ($9 == 1) {
        # A repeat of the held "2": after its press, before its release, at the server's pace.
        if ($5 != "2" || $6 != 50 || d != 2) falsch("Wiederholung von " $5 "/" $6)
        if ($13 != "") falsch("Haltedauer " $13 " bei einer Wiederholung")
        vorige = (letzteWiederholung != "") ? letzteWiederholung : gehaltenBei
        abstand = seitStart - vorige
        soll = (letzteWiederholung != "") ? 1000 / rate : verzoegerung
        if (abstand < soll - 3 || abstand > soll + 15)
            falsch("Wiederholung " abstand " ms nach der vorigen, erwartet " soll)
        if (seitStart > gehaltenBei + halten + 2) falsch("Wiederholung nach dem Loslassen")
        letzteWiederholung = seitStart
        gezaehlt++
        printf "%-4d %-6s %-4s %8s %8d %6s %d.%d\n", d, $5, "ja", "-", seitStart, "-", $10, $11
        next
    }
    if ($9 != 0) falsch("Wiederholung " $9)
    j = ++gedrueckt[d]
    if (j > gesendetZahl[d]) { falsch("mehr Tasten als gesendet"); next }
    code = gesendetCode[d, j]
    if ($5 != name[code] || $6 != vk[code])
        falsch("Taste " $5 "/" $6 ", erwartet " name[code] "/" vk[code])
    # Any time inside the send brackets, widened by the 1 ms of the X server's whole
    # milliseconds: however long a loaded machine took to send. Counted from the ENTER, the
    # row's time plus the zero lies in there: the zero's range narrows with every row.
    von = (gesendetVon[d, j] - enterBis) / 1e6 - 1
    bis = (gesendetBis[d, j] - enterVon) / 1e6 + 1
    soll = (gesendetVon[d, j] + gesendetBis[d, j] - enterVon - enterBis) / 2e6
    if (von - seitStart > nullVon) nullVon = von - seitStart
    if (bis - seitStart < nullBis) nullBis = bis - seitStart
    if (nullVon > nullBis)
        falsch("Zeit seit Start " seitStart ", gesendet zwischen " von " und " bis \
               " nach dem ENTER: kein gemeinsamer Nullpunkt mit den Zeilen davor")
    if (j > 1) {
        von = (gesendetVon[d, j] - gesendetBis[d, j - 1]) / 1e6 - 1
        bis = (gesendetBis[d, j] - gesendetVon[d, j - 1]) / 1e6 + 1
        abstand = seitStart - vorigeZeit
        if (abstand < von || abstand > bis)
            falsch("Abstand " abstand ", gesendet zwischen " von " und " bis)
    }
    vorigeZeit = seitStart
    if (code == 11 && d == 2 && j == 6) gehaltenBei = seitStart
    # Hold: from the press's stamp to the release's, each inside its send bracket; the server
    # stamps whole milliseconds, so 1 ms either side.
    if (!((d, j) in losVon)) { falsch("keine gesendete Freigabe für Taste " j); next }
    haltenMin = (losVon[d, j] - gesendetBis[d, j]) / 1e6 - 1
    haltenMax = (losBis[d, j] - gesendetVon[d, j]) / 1e6 + 1
    if ($13 == "" || $13 + 0 < haltenMin || $13 + 0 > haltenMax)
        falsch("Haltedauer " $13 ", gesendet " haltenMin + 1 " bis " haltenMax - 1)
    else
        haltenGeprueft++
    if ($13 + 0 >= 50) gehaltenGeprueft++
    printf "%-4d %-6s %-4s %8.1f %8d %+6.1f %d.%d %7.1f-%7.1f %6s\n", d, $5, "nein", soll, seitStart, seitStart - soll, $10, $11, haltenMin + 1, haltenMax - 1, $13
}
END {
    for (d = 1; d <= 2; d++) {
        if (gedrueckt[d] != gesendetZahl[d])
            falsch("Durchgang " d ": " gedrueckt[d] " Tasten in der Datei, " gesendetZahl[d] " gesendet")
        if (tasten[d] != length(erwarteteKorrekt[d]))
            falsch("Durchgang " d ": " tasten[d] " Zeilen, erwartet " length(erwarteteKorrekt[d]))
        if (summeKorrekt[d] != n * korrektErgebnis[d])
            falsch("Durchgang " d ": Summe korrekt " summeKorrekt[d] ", Ergebnisdatei " korrektErgebnis[d])
    }
    if (gezaehlt != wiederholungen) falsch("Wiederholungen gezählt " gezaehlt)
    # Five keys held for a known time: four in trial 1, the repeated "2" of trial 2.
    if (gehaltenGeprueft != 5) falsch(gehaltenGeprueft " lange gehaltene Tasten, erwartet 5")
    print "Haltedauern geprüft: " haltenGeprueft
    erwartet = int((halten - verzoegerung) * rate / 1000) + 1
    if (abs(gezaehlt - erwartet) > 1) falsch(gezaehlt " Wiederholungen, erwartet etwa " erwartet)
    # The start tone's lead: the stream's, a few tens of milliseconds.
    if (nullBis < 0 || nullVon > 150)
        falsch("Nullpunkt " nullVon " bis " nullBis " ms nach dem ENTER, erwartet 0 bis 150")
    printf "Nullpunkt (erste Probe des Starttons): %.1f bis %.1f ms nach dem ENTER\n", nullVon, nullBis
    if (abs(ersterVersatz[2] - durchgang2Ms) > 150)
        falsch("Durchgang 2 beginnt " ersterVersatz[2] " ms nach dem Nullpunkt, erwartet " durchgang2Ms)
    print "Beginn des Durchgangs 2: " ersterVersatz[2] " ms nach dem Nullpunkt"
    exit fehlerzahl > 0
}
