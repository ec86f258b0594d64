#include "auswertung/Tabellen.h"

#include "dateien/Textdatei.h"
#include "results/Ergebnisdatei.h"

#include <QDir>

namespace korvelin::auswertung {

namespace {

QString ganz(const std::optional<int>& wert)
{
    return wert ? QString::number(*wert) : QString();
}

// The columns that name the session; every row type has its session in `sitzung`.
template <typename Zeile> std::vector<Spalte<Zeile>> sitzungsspalten()
{
    return {{QStringLiteral("Proband"), [](const Zeile& z) { return z.sitzung->name; }},
            {QStringLiteral("Sequenz"), [](const Zeile& z) { return z.sitzung->sequenz(); }},
            {QStringLiteral("Beginn"), [](const Zeile& z) { return z.sitzung->beginn(); }}};
}

template <typename Zeile>
std::vector<Spalte<Zeile>> dahinter(std::vector<Spalte<Zeile>> vorn,
                                    std::vector<Spalte<Zeile>> hinten)
{
    for (Spalte<Zeile>& s : hinten)
        vorn.push_back(std::move(s));
    return vorn;
}

struct DurchgangsZeile {
    const Sitzung* sitzung;
    const Durchgangskennwerte* d;
};

struct UebergangsZeile {
    const Sitzung* sitzung;
    const Uebergangskennwerte* u;
};

// A session with its pair, when it has one whose two sessions were both read.
struct ProbandenZeile {
    const Sitzung* sitzung = nullptr;
    const Sitzungskennwerte* k = nullptr;
    const Paar* paar = nullptr;
    bool training = false;
    std::optional<Paarkennwerte> pk;
};

struct PruefZeile {
    const Sitzung* sitzung;
    const Pruefung* p;
};

std::optional<std::size_t> sitzungNamens(const Studie& studie, const QString& name)
{
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        if (studie.sitzungen[i].name == name)
            return i;
    }
    return std::nullopt;
}

ProbandenZeile probandenZeile(const Studie& studie, std::size_t i)
{
    const Sitzung& s = studie.sitzungen[i];
    ProbandenZeile z;
    z.sitzung = &s;
    z.k = &studie.kennwerte[i];
    for (const Paar& p : studie.paare) {
        if (p.training == s.name || p.retest == s.name) {
            const auto ti = sitzungNamens(studie, p.training);
            const auto ri = sitzungNamens(studie, p.retest);
            if (ti && ri) {
                z.paar = &p;
                z.training = p.training == s.name;
                z.pk = PaarBerechnen(KorrekteSequenzen(studie.kennwerte[*ti]),
                                     KorrekteSequenzen(studie.kennwerte[*ri]), studie.n);
            }
            break;
        }
    }
    return z;
}

// A figure of the pair; empty without one.
Spalte<ProbandenZeile> paarSpalte(const QString& kopf, std::optional<double> Paarkennwerte::*wert,
                                  int stellen)
{
    return {kopf, [wert, stellen](const ProbandenZeile& z) {
                return z.pk ? Zahl((*z.pk).*wert, stellen) : QString();
            }};
}

} // namespace

QString Zahl(const std::optional<double>& wert, int stellen)
{
    return wert ? QString::number(*wert, 'f', stellen) : QString();
}

QByteArray TabelleAlsText(const Tabelle& tabelle, const Tabellenformat& format)
{
    QString text;
    const auto zeile = [&](const QStringList& felder) {
        for (qsizetype i = 0; i < felder.size(); ++i) {
            if (i > 0)
                text += format.trennzeichen;
            text += CsvFeld(felder[i], format.trennzeichen);
        }
        text += QStringLiteral("\r\n");
    };
    zeile(tabelle.kopf);
    for (const QStringList& z : tabelle.zeilen)
        zeile(z);
    return format.utf8 ? text.toUtf8() : alsWindows1252(text);
}

std::vector<double> KorrekteSequenzen(const Sitzungskennwerte& k)
{
    std::vector<double> werte;
    for (const auto& d : k.durchgaenge)
        werte.push_back(d.wertung.KorrekteSequenzen);
    return werte;
}

Tabelle DurchgangsTabelle(const Studie& studie)
{
    using Z = DurchgangsZeile;
    const std::vector<Spalte<Z>> spalten = dahinter(
        sitzungsspalten<Z>(),
        {{QStringLiteral("Durchgang"), [](const Z& z) { return QString::number(z.d->durchgang); }},
         {QStringLiteral("Sequenzen insgesamt"),
          [](const Z& z) { return QString::number(z.d->wertung.SequenzenInsgesamt); }},
         {QStringLiteral("korrekte Sequenzen"),
          [](const Z& z) { return QString::number(z.d->wertung.KorrekteSequenzen); }},
         {QStringLiteral("Einzelfehler"),
          [](const Z& z) { return QString::number(z.d->wertung.Einzelfehler); }},
         {QStringLiteral("Tasten"), [](const Z& z) { return ganz(z.d->tasten); }},
         {QStringLiteral("Tasten pro Sekunde"),
          [](const Z& z) { return Zahl(z.d->tastenProSekunde, 2); }},
         {QStringLiteral("Sequenzdauer Mittelwert [ms]"),
          [](const Z& z) { return Zahl(z.d->dauerMittel, 1); }},
         {QStringLiteral("Sequenzdauer Median [ms]"),
          [](const Z& z) { return Zahl(z.d->dauerMedian, 1); }},
         {QStringLiteral("Haltedauer Mittelwert [ms]"),
          [](const Z& z) { return Zahl(z.d->haltenMittel, 1); }},
         {QStringLiteral("Haltedauer Median [ms]"),
          [](const Z& z) { return Zahl(z.d->haltenMedian, 1); }}});
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        for (const Durchgangskennwerte& d : studie.kennwerte[i].durchgaenge)
            zeilen.push_back({&studie.sitzungen[i], &d});
    }
    return TabelleBauen(QStringLiteral("Durchgaenge.csv"), spalten, zeilen);
}

Tabelle UebergangsTabelle(const Studie& studie)
{
    using Z = UebergangsZeile;
    const std::vector<Spalte<Z>> spalten = dahinter(
        sitzungsspalten<Z>(),
        {{QStringLiteral("Durchgang"), [](const Z& z) { return QString::number(z.u->durchgang); }},
         {QStringLiteral("Stelle"), [](const Z& z) { return QString::number(z.u->stelle); }},
         {QStringLiteral("Übergang"), [](const Z& z) { return z.u->uebergang; }},
         {QStringLiteral("zwischen Sequenzen"),
          [](const Z& z) {
              return z.u->zwischenSequenzen ? QStringLiteral("1") : QStringLiteral("0");
          }},
         {QStringLiteral("Anzahl"), [](const Z& z) { return QString::number(z.u->anzahl); }},
         {QStringLiteral("Intervall Mittelwert [ms]"),
          [](const Z& z) { return Zahl(z.u->mittel, 1); }},
         {QStringLiteral("Intervall Median [ms]"),
          [](const Z& z) { return Zahl(z.u->median, 1); }}});
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        for (const Uebergangskennwerte& u : studie.kennwerte[i].uebergaenge)
            zeilen.push_back({&studie.sitzungen[i], &u});
    }
    return TabelleBauen(QStringLiteral("Uebergaenge.csv"), spalten, zeilen);
}

Tabelle ProbandenTabelle(const Studie& studie)
{
    using Z = ProbandenZeile;
    const std::vector<Spalte<Z>> spalten = dahinter(
        sitzungsspalten<Z>(),
        {{QStringLiteral("Durchgänge"),
          [](const Z& z) { return QString::number(z.k->durchgaenge.size()); }},
         {QStringLiteral("Steigung [korrekte Sequenzen je Durchgang]"),
          [](const Z& z) { return Zahl(z.k->steigung, 3); }},
         {QStringLiteral("Zuwachs letzte N - erste N"),
          [](const Z& z) { return Zahl(z.k->zuwachs, 2); }},
         {QStringLiteral("Rolle"),
          [](const Z& z) {
              if (!z.pk)
                  return QString();
              return z.training ? QStringLiteral("Training") : QStringLiteral("Retest");
          }},
         {QStringLiteral("Partner"),
          [](const Z& z) {
              if (!z.pk)
                  return QString();
              return z.training ? z.paar->retest : z.paar->training;
          }},
         {QStringLiteral("N"),
          [](const Z& z) { return z.pk ? QString::number(z.pk->n) : QString(); }},
         paarSpalte(QStringLiteral("Training letzte N"), &Paarkennwerte::trainingLetzte, 2),
         paarSpalte(QStringLiteral("Training beste N"), &Paarkennwerte::trainingBeste, 2),
         paarSpalte(QStringLiteral("Retest erste N"), &Paarkennwerte::retestErste, 2),
         paarSpalte(QStringLiteral("Offline-Gewinn letzte N"), &Paarkennwerte::gewinnLetzte, 2),
         paarSpalte(QStringLiteral("Offline-Gewinn letzte N [%]"),
                    &Paarkennwerte::gewinnLetzteProzent, 1),
         paarSpalte(QStringLiteral("Offline-Gewinn beste N"), &Paarkennwerte::gewinnBeste, 2),
         paarSpalte(QStringLiteral("Offline-Gewinn beste N [%]"),
                    &Paarkennwerte::gewinnBesteProzent, 1)});
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i)
        zeilen.push_back(probandenZeile(studie, i));
    return TabelleBauen(QStringLiteral("Probanden.csv"), spalten, zeilen);
}

Tabelle PruefTabelle(const Studie& studie)
{
    using Z = PruefZeile;
    const std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Proband"), [](const Z& z) { return z.sitzung->name; }},
        {QStringLiteral("Ergebnisdatei"),
         [](const Z& z) {
             return z.sitzung->ergebnis ? QDir::toNativeSeparators(z.sitzung->ergebnis->pfad)
                                        : QString();
         }},
        {QStringLiteral("Tastenzeiten-Datei"),
         [](const Z& z) {
             return z.sitzung->tasten ? QDir::toNativeSeparators(z.sitzung->tasten->pfad)
                                      : QString();
         }},
        {QStringLiteral("Prüfung"), [](const Z& z) { return z.p->standText(); }},
        {QStringLiteral("Einzelheiten"),
         [](const Z& z) { return z.p->einzelheiten.join(QStringLiteral("; ")); }}};
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i)
        zeilen.push_back({&studie.sitzungen[i], &studie.kennwerte[i].pruefung});
    return TabelleBauen(QStringLiteral("Pruefung.csv"), spalten, zeilen);
}

} // namespace korvelin::auswertung
