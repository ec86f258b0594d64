// Arbitrary bytes as the analysis reads them: a results file, a keystroke-times file, both as
// one session, a study sheet or a file of pairs. Whatever is read keeps to the ranges the reader
// promises, and the figures and the check of a session read never fail on it.
#include "auswertung/Auswertung.h"
#include "auswertung/Einlesen.h"
#include "auswertung/Kennwerte.h"
#include "auswertung/Studienaufbau.h"
#include "auswertung/Tabellen.h"

#include <QByteArray>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using namespace korvelin;
using namespace korvelin::auswertung;

[[noreturn]] void Fehler(const char* was)
{
    std::fprintf(stderr, "Verletzt: %s\n", was);
    std::abort();
}

#define PRUEFEN(bedingung)                                                                         \
    do {                                                                                           \
        if (!(bedingung))                                                                          \
            Fehler(#bedingung);                                                                    \
    } while (false)

void ergebnisPruefen(const Ergebnisdaten& e)
{
    PRUEFEN(e.wiederholungen >= 0 && e.wiederholungen <= 255);
    PRUEFEN(e.testIntervall >= 0 && e.testIntervall <= 255);
    PRUEFEN(e.pausenIntervall >= 0 && e.pausenIntervall <= 255);
    PRUEFEN(!e.sequenz.isEmpty());
    PRUEFEN(e.durchgaenge.size() == static_cast<std::size_t>(e.wiederholungen));
    for (const Durchgangswertung& d : e.durchgaenge) {
        PRUEFEN(d.SequenzenInsgesamt >= 0 && d.KorrekteSequenzen >= 0 && d.Einzelfehler >= 0);
        if (d.SequenzenInsgesamt < std::numeric_limits<std::int16_t>::max())
            PRUEFEN(d.KorrekteSequenzen <= d.SequenzenInsgesamt);
    }
}

void tastenPruefen(const Tastendaten& t)
{
    for (std::size_t i = 0; i < t.zeilen.size(); ++i) {
        const Tastenzeile& z = t.zeilen[i];
        PRUEFEN(z.durchgang >= 1 && z.durchgang <= 255);
        PRUEFEN(i == 0 || z.durchgang >= t.zeilen[i - 1].durchgang);
        PRUEFEN(z.code >= 0);
        PRUEFEN(z.seitStart >= 0 && z.imDurchgang >= 0);
        PRUEFEN(z.halten >= -1);
        PRUEFEN(z.versuch >= 1 && z.position >= 0);
    }
}

// The figures and tables of one session, as a run of the program would compute them.
void auswerten(Sitzung s)
{
    s.name = s.ergebnis ? s.ergebnis->proband : s.tasten->proband;
    Studie studie;
    studie.n = 2;
    studie.kennwerte.push_back(KennwerteBerechnen(s, studie.n));
    const Sitzungskennwerte& k = studie.kennwerte.back();
    PRUEFEN(k.durchgaenge.size() == static_cast<std::size_t>(s.wiederholungen()));
    PRUEFEN(!s.ergebnis || !s.tasten || k.pruefung.stand == Pruefung::Stand::Uebereinstimmend ||
            k.pruefung.stand == Pruefung::Stand::Abweichend);
    PRUEFEN(k.pruefung.stand != Pruefung::Stand::Abweichend || !k.pruefung.einzelheiten.isEmpty());
    studie.sitzungen.push_back(std::move(s));
    for (const Tabelle& t : {DurchgangsTabelle(studie), UebergangsTabelle(studie),
                             ProbandenTabelle(studie), PruefTabelle(studie)}) {
        for (const QStringList& zeile : t.zeilen)
            PRUEFEN(zeile.size() == t.kopf.size());
        PRUEFEN(!TabelleAlsText(t, {}).isEmpty());
    }
}

} // namespace

// The first byte says what the rest is: bit 0 a results file, bit 1 a keystroke-times file,
// neither a study sheet (bit 2) or a file of pairs. With both, the next two bytes (little-endian)
// give the length of the results file, which comes first.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* daten, std::size_t groesse)
{
    if (groesse < 3)
        return 0;
    const std::uint8_t art = daten[0];
    const auto laenge = static_cast<std::size_t>(daten[1] | (daten[2] << 8));
    const char* rest = reinterpret_cast<const char*>(daten + 3);
    const std::size_t restGroesse = groesse - 3;
    if ((art & 3) == 0 && (art & 4)) {
        const BogenGelesen b =
            StudienbogenLesen(QByteArray(rest, static_cast<qsizetype>(restGroesse)));
        PRUEFEN(b.ok == b.fehler.isEmpty());
        if (b.ok) {
            for (const Bogenzeile& z : b.bogen.zeilen) {
                PRUEFEN(!z.name.isEmpty() && !z.proband.isEmpty() && !z.sitzung.isEmpty());
                PRUEFEN(z.weitere.size() == b.bogen.weitereSpalten.size());
            }
        }
        return 0;
    }
    if ((art & 3) == 0) {
        std::vector<Paar> paare;
        QString fehler;
        if (PaarDateiLesen(QByteArray(rest, static_cast<qsizetype>(restGroesse)), paare, fehler)) {
            for (const Paar& p : paare)
                PRUEFEN(!p.training.isEmpty() && !p.retest.isEmpty() && p.training != p.retest);
        } else {
            PRUEFEN(!fehler.isEmpty());
        }
        return 0;
    }
    const std::size_t teil = (art & 3) == 3 ? std::min(laenge, restGroesse) : restGroesse;
    const QByteArray ergebnisBytes(rest, static_cast<qsizetype>((art & 1) ? teil : 0));
    const QByteArray tastenBytes =
        (art & 3) == 3 ? QByteArray(rest + teil, static_cast<qsizetype>(restGroesse - teil))
                       : QByteArray(rest, static_cast<qsizetype>(restGroesse));
    Sitzung s;
    if (art & 1) {
        auto e = ErgebnisdateiLesen(ergebnisBytes, QStringLiteral("e.csv"));
        PRUEFEN(e.ok || !e.meldung.isEmpty());
        if (e.ok) {
            ergebnisPruefen(e.daten);
            s.ergebnis = std::move(e.daten);
        }
    }
    if (art & 2) {
        auto t = TastenzeitenLesen(tastenBytes, QStringLiteral("t.csv"));
        PRUEFEN(t.ok || !t.meldung.isEmpty());
        if (t.ok) {
            tastenPruefen(t.daten);
            s.tasten = std::move(t.daten);
        }
    }
    if (s.ergebnis || s.tasten)
        auswerten(std::move(s));
    return 0;
}
