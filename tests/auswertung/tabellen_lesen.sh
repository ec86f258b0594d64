#!/usr/bin/env bash
# The default tables of the example study read back as a researcher opens them: LibreOffice Calc
# with German settings (headless, all tables in one call, a profile of its own), pandas with its
# defaults but the delimiter and decimal mark, R's read.csv2 with its defaults; every number each
# of them reads must be the number the program computed (tabellen_lesen.py compares them).
# Exit status 77 (skipped) when a reader is missing, after checking those there are.
# Usage: tabellen_lesen.sh KORVELIN_AUSWERTUNG AUSWERTUNG_BEISPIEL
set -u
programm=$1 beispiel=$2
hier=$(cd "$(dirname "$0")" && pwd)
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*" >&2; exit 1; }
cd "$ordner" || exit 1

# The Debian packages' python3 has pandas; a python3 earlier on the PATH may not.
python=
for p in python3 /usr/bin/python3; do
    command -v "$p" >/dev/null 2>&1 || continue
    [ -z "$python" ] && python=$p
    "$p" -c 'import pandas' 2>/dev/null && { python=$p; break; }
done
[ -n "$python" ] || { echo "python3 fehlt: übersprungen"; exit 77; }
fehlt=()
"$python" -c 'import pandas' 2>/dev/null || fehlt+=(python3-pandas)

"$beispiel" studie >/dev/null || fehler "Beispielstudie nicht geschrieben"
A="studie/Rechner A/Auswertungen" B="studie/Rechner B/Auswertungen"
auswerten() {
    "$programm" "$A" "$B" --studie studie/Studie.csv --ohne-bilder "$@" >/dev/null 2>fehler.txt
}
auswerten --ziel vorgabe || fehler "Rückgabe $?: $(cat fehler.txt)"
auswerten --ziel komma --trennzeichen komma || fehler "--trennzeichen komma: $(cat fehler.txt)"
# A reader or option that fails is said, and the others are still compared.
gescheitert=0
maschine=maschine
auswerten --ziel maschine --maschinenkoepfe ||
    { echo "FEHLER: --maschinenkoepfe: $(cat fehler.txt)" >&2; maschine=-; gescheitert=1; }

lo=-
if command -v soffice >/dev/null 2>&1; then
    # A German office: the profile's locale de-DE, as a German installation has it; the import
    # as its text dialog offers a UTF-8 file: ";" between fields, '"' around text.
    mkdir -p lo-profil/user lo
    cat >lo-profil/user/registrymodifications.xcu <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>de-DE</value></prop></item>
<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>de</value></prop></item>
</oor:items>
EOF
    HOME="$ordner" timeout 120 soffice -env:UserInstallation="file://$ordner/lo-profil" --headless \
        --infilter="CSV:59,34,76,1" --convert-to fods --outdir lo vorgabe/*.csv >lo.txt 2>&1 ||
        fehler "LibreOffice: Rückgabe $?: $(cat lo.txt)"
    lo=lo
else
    fehlt+=(libreoffice-calc)
fi

r=-
if command -v Rscript >/dev/null 2>&1; then
    mkdir r
    # A UTF-8 session, as R 4.2 and later have on every system.
    LC_ALL=C.UTF-8 Rscript - vorgabe r >r.txt 2>&1 <<'EOF' && r=r || { echo "FEHLER: R: $(cat r.txt)" >&2; gescheitert=1; }
args <- commandArgs(TRUE)
for (pfad in list.files(args[1], pattern = "\\.csv$", full.names = TRUE)) {
    d <- read.csv2(pfad)
    spalten <- lapply(d, function(x) {
        if (is.numeric(x)) ifelse(is.na(x), "", sprintf("%.15g", x)) else rep("", length(x))
    })
    zeilen <- if (nrow(d) > 0) do.call(paste, c(spalten, sep = "\t")) else character(0)
    writeLines(c(paste(sapply(d, function(x) class(x)[1]), collapse = "\t"),
                 paste(names(d), collapse = "\t"), zeilen),
               file.path(args[2], sub("\\.csv$", ".tsv", basename(pfad))), useBytes = TRUE)
}
EOF
else
    fehlt+=(r-base-core)
fi

"$python" "$hier/tabellen_lesen.py" vorgabe komma "$maschine" "$lo" "$r" || fehler "gelesen nicht wie berechnet"
[ $gescheitert = 0 ] || fehler "siehe oben"
if [ ${#fehlt[@]} -gt 0 ]; then
    echo "Es fehlt ${fehlt[*]} (tools/pakete.sh --tests): nur zum Teil geprüft, übersprungen"
    exit 77
fi
echo "Tabellen gelesen wie berechnet"
