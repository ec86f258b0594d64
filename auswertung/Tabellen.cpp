#include "auswertung/Tabellen.h"

#include "auswertung/Bids.h"
#include "auswertung/Statistik.h"
#include "dateien/Textdatei.h"
#include "results/Ergebnisdatei.h"

#include <QDir>
#include <algorithm>
#include <cmath>

namespace korvelin::auswertung {

namespace {

QString ganz(const std::optional<int>& wert)
{
    return wert ? QString::number(*wert) : QString();
}

// The columns that name the session (first) and its participant (last); every row type has
// its session in `sitzung` and its participant, if any, in `proband`.
template <typename Zeile> std::vector<Spalte<Zeile>> sitzungsspalten()
{
    return {
        {QStringLiteral("Name"), Spaltentyp::Text,
         QStringLiteral("Der Name in den Dateien der Sitzung (Feld Proband der Versuchsmaske)."),
         [](const Zeile& z) { return z.sitzung->name; }},
        {QStringLiteral("Sequenz"), Spaltentyp::Text, QStringLiteral("Die Zielsequenz."),
         [](const Zeile& z) { return z.sitzung->sequenz(); }},
        {QStringLiteral("Beginn"), Spaltentyp::Zeitpunkt,
         QStringLiteral("Ortszeit des Starts mit ENTER, JJJJ-MM-TT hh:mm:ss; leer ohne "
                        "Tastenzeiten-Datei."),
         [](const Zeile& z) { return z.sitzung->beginn(); }}};
}

template <typename Zeile> std::vector<Spalte<Zeile>> probandenspalten()
{
    return {{QStringLiteral("Proband"), Spaltentyp::Text,
             QStringLiteral("Der Code des Probanden; leer für eine Sitzung ohne Zeile im "
                            "Studienbogen."),
             [](const Zeile& z) { return z.proband ? z.proband->code : QString(); }},
            {QStringLiteral("Sitzung"), Spaltentyp::Text,
             QStringLiteral("Die Bezeichnung der Sitzung (Studienbogen; ohne ihn Training und "
                            "Retest eines Paars, sonst 1)."),
             [](const Zeile& z) { return z.label; }},
            {QStringLiteral("Gruppe"), Spaltentyp::Text,
             QStringLiteral("Die Gruppe des Probanden; leer ohne Gruppe."),
             [](const Zeile& z) { return z.proband ? z.proband->gruppe : QString(); }}};
}

template <typename Zeile>
std::vector<Spalte<Zeile>> dahinter(std::vector<Spalte<Zeile>> vorn,
                                    std::vector<Spalte<Zeile>> hinten)
{
    for (Spalte<Zeile>& s : hinten)
        vorn.push_back(std::move(s));
    return vorn;
}

// Where a session stands in the study: its participant and label, when it has one.
struct Einordnung {
    const Proband* proband = nullptr;
    QString label;
};

Einordnung einordnen(const Studie& studie, std::size_t i)
{
    const Teilnahme* t = nullptr;
    const Proband* p = studie.aufbau.probandDer(i, &t);
    if (!p)
        return {};
    return {p, t->label};
}

struct DurchgangsZeile {
    const Sitzung* sitzung;
    const Durchgangskennwerte* d;
    const Proband* proband;
    QString label;
};

struct UebergangsZeile {
    const Sitzung* sitzung;
    const Uebergangskennwerte* u;
    const Proband* proband;
    QString label;
};

struct SitzungsZeile {
    const Sitzung* sitzung;
    const Sitzungskennwerte* k;
    const Proband* proband;
    QString label;
    std::size_t nummer; // 1-based place among the participant's sessions; 0 without one
    Randmittel rand;
    std::optional<double> mittel;
    Dauerrand dauer;
    const Teilnahme* teilnahme;        // null without a participant
    std::optional<double> seitVoriger; // hours since the end of the session at the place before
};

struct ProbandenZeile {
    const Proband* proband;
    std::vector<const Sitzung*> sitzungen;
    std::vector<const Sitzungskennwerte*> kennwerte;
    std::vector<Randmittel> rand;
    std::vector<Paarkennwerte> gewinne;
};

struct GruppenZeile {
    QString gruppe;
    QString kennwert;
    QString sitzung;     // "1" or the step "1-2"
    QString bezeichnung; // the labels at these places, when all the group's participants agree
    Streuung streuung;
    int stellen;
    Einstichprobentest test; // for the gains; empty for the session means
};

// One gain of one step, compared between two groups.
struct VergleichsZeile {
    QString kennwert;
    QString sitzung;
    QString gruppeA, gruppeB;
    QString bezeichnungA, bezeichnungB;
    Streuung a, b;
    int stellen;
    Welchtest test;
};

struct PruefZeile {
    const Sitzung* sitzung;
    const Pruefung* p;
};

QString ganzText(std::size_t n)
{
    return QString::number(static_cast<qulonglong>(n));
}

QString typText(Spaltentyp t)
{
    switch (t) {
    case Spaltentyp::Text:
        return QStringLiteral("Text");
    case Spaltentyp::Ganzzahl:
        return QStringLiteral("ganze Zahl");
    case Spaltentyp::Zahl:
        return QStringLiteral("Zahl");
    case Spaltentyp::Zeitpunkt:
        return QStringLiteral("Zeitpunkt");
    case Spaltentyp::JaNein:
        return QStringLiteral("0 oder 1");
    }
    return {};
}

// The unit a header names in square brackets, e.g. "ms" of "Intervall Mittelwert [ms]".
QString einheit(const QString& kopf)
{
    const qsizetype auf = kopf.lastIndexOf(QLatin1Char('['));
    if (auf < 0 || !kopf.endsWith(QLatin1Char(']')))
        return {};
    return kopf.mid(auf + 1, kopf.size() - auf - 2);
}

} // namespace

QString Zahl(const std::optional<double>& wert, int stellen)
{
    return wert ? QString::number(*wert, 'f', stellen) : QString();
}

QString PZahl(const std::optional<double>& p)
{
    if (!p)
        return {};
    if (*p == 0)
        return Zahl(0.0, 0);
    if (*p < 1e-4)
        return QString::number(*p, 'e', 3);
    return Zahl(p, std::max(4, 3 - static_cast<int>(std::floor(std::log10(*p)))));
}

QString AlsTextzelle(const QString& text)
{
    static constexpr QStringView formelanfang = u"=+-@\t\r";
    if (!text.isEmpty() && formelanfang.contains(text.front()))
        return u'\'' + text;
    return text;
}

QString Maschinenkopf(const QString& kopf)
{
    QString text = kopf;
    text.replace(QLatin1Char('%'), QStringLiteral(" prozent "));
    QStringList woerter;
    QString wort;
    const auto wortEnde = [&] {
        const QString ascii = BidsExport::Kennung(wort).toLower();
        if (!ascii.isEmpty())
            woerter.append(ascii);
        wort.clear();
    };
    for (const char32_t z : text.toUcs4()) {
        if (QChar::isLetterOrNumber(z) || QChar::isMark(z))
            wort += QString::fromUcs4(&z, 1);
        else
            wortEnde();
    }
    wortEnde();
    QString k = woerter.join(QLatin1Char('_'));
    if (k.isEmpty())
        return QStringLiteral("spalte");
    if (k.front().isDigit())
        k.prepend(QLatin1Char('x'));
    return k;
}

QStringList Maschinenkoepfe(const QStringList& koepfe)
{
    QStringList grund;
    for (const QString& k : koepfe)
        grund.append(Maschinenkopf(k));
    QStringList vergeben;
    for (const QString& g : grund) {
        QString k = g;
        for (int n = 2; vergeben.contains(k) || (k != g && grund.contains(k)); ++n)
            k = QStringLiteral("%1_%2").arg(g).arg(n);
        vergeben.append(k);
    }
    return vergeben;
}

QChar Dezimalzeichen(const QString& trennzeichen)
{
    return trennzeichen == QStringLiteral(";") ? QLatin1Char(',') : QLatin1Char('.');
}

QByteArray TabelleAlsText(const Tabelle& tabelle, const Tabellenformat& format)
{
    const QChar dezimal = Dezimalzeichen(format.trennzeichen);
    QString text;
    const auto zeile = [&](const QStringList& felder, bool kopf) {
        for (qsizetype i = 0; i < felder.size(); ++i) {
            if (i > 0)
                text += format.trennzeichen;
            const auto spalte = static_cast<std::size_t>(i);
            const std::optional<Spaltentyp> typ = !kopf && spalte < tabelle.typen.size()
                                                      ? std::optional(tabelle.typen[spalte])
                                                      : std::nullopt;
            if (typ == Spaltentyp::Zahl) {
                QString zahl = felder[i];
                zahl.replace(QLatin1Char('.'), dezimal);
                text += CsvFeld(zahl, format.trennzeichen);
                continue;
            }
            // Names from older files may begin like a formula; only a text cell can.
            const bool alsText = kopf || typ == Spaltentyp::Text;
            text += CsvFeld(alsText ? AlsTextzelle(felder[i]) : felder[i], format.trennzeichen);
        }
        text += QStringLiteral("\r\n");
    };
    zeile(format.maschinenkoepfe ? Maschinenkoepfe(tabelle.kopf) : tabelle.kopf, true);
    for (const QStringList& z : tabelle.zeilen)
        zeile(z, false);
    if (format.kodierung == Tabellenkodierung::Windows1252)
        return alsWindows1252(text);
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

std::vector<double> KorrekteSequenzen(const Sitzungskennwerte& k)
{
    std::vector<double> werte;
    for (const auto& d : k.durchgaenge)
        werte.push_back(d.wertung.KorrekteSequenzen);
    return werte;
}

Randmittel RandmittelBerechnen(const std::vector<double>& werte, int n)
{
    Randmittel r;
    const auto nn = static_cast<std::size_t>(std::max(n, 1));
    if (n < 1 || werte.size() < nn)
        return r;
    const auto m = static_cast<std::ptrdiff_t>(nn);
    r.erste = Mittelwert({werte.begin(), werte.begin() + m});
    r.letzte = Mittelwert({werte.end() - m, werte.end()});
    std::vector<double> sortiert = werte;
    std::sort(sortiert.begin(), sortiert.end(), std::greater<>());
    r.beste = Mittelwert({sortiert.begin(), sortiert.begin() + m});
    return r;
}

std::vector<Paarkennwerte> Gewinne(const Studie& studie, const Proband& proband)
{
    std::vector<Paarkennwerte> g;
    for (std::size_t i = 0; i + 1 < proband.sitzungen.size(); ++i) {
        const Sitzungskennwerte& training = studie.kennwerte[proband.sitzungen[i].sitzung];
        const Sitzungskennwerte& retest = studie.kennwerte[proband.sitzungen[i + 1].sitzung];
        g.push_back(
            PaarBerechnen(KorrekteSequenzen(training), KorrekteSequenzen(retest), studie.n));
        DauergewinnBerechnen(Sequenzdauern(training), Sequenzdauern(retest), studie.n, g.back());
    }
    return g;
}

std::size_t Sitzungshoechstzahl(const Studienaufbau& aufbau)
{
    std::size_t h = 0;
    for (const Proband& p : aufbau.probanden)
        h = std::max(h, p.sitzungen.size());
    return h;
}

QStringList Gruppen(const Studienaufbau& aufbau)
{
    QStringList g;
    for (const Proband& p : aufbau.probanden) {
        if (!g.contains(p.gruppe))
            g.append(p.gruppe);
    }
    return g;
}

Tabelle DurchgangsTabelle(const Studie& studie)
{
    using Z = DurchgangsZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    const std::vector<Spalte<Z>> spalten = dahinter(
        dahinter(
            sitzungsspalten<Z>(),
            {{QStringLiteral("Durchgang"), G, QStringLiteral("Die Nummer des Durchgangs, ab 1."),
              [](const Z& z) { return QString::number(z.d->durchgang); }},
             {QStringLiteral("Sequenzen insgesamt"), G,
              QStringLiteral("Getippte Sequenzen (Tasten geteilt durch die Sequenzlänge, "
                             "gerundet, ein halbes zur geraden Zahl), aus der Ergebnisdatei."),
              [](const Z& z) { return QString::number(z.d->wertung.SequenzenInsgesamt); }},
             {QStringLiteral("korrekte Sequenzen"), G,
              QStringLiteral("Vorkommen der Zielsequenz in den Tasten des Durchgangs."),
              [](const Z& z) { return QString::number(z.d->wertung.KorrekteSequenzen); }},
             {QStringLiteral("Einzelfehler"), G,
              QStringLiteral("Tasten außerhalb der korrekten Sequenzen."),
              [](const Z& z) { return QString::number(z.d->wertung.Einzelfehler); }},
             {QStringLiteral("Tasten"), G,
              QStringLiteral("Erfasste Tasten samt Wiederholungen; leer ohne "
                             "Tastenzeiten-Datei."),
              [](const Z& z) { return ganz(z.d->tasten); }},
             {QStringLiteral("Tasten pro Sekunde"), R,
              QStringLiteral("Tasten geteilt durch die Länge des Testintervalls."),
              [](const Z& z) { return Zahl(z.d->tastenProSekunde, 3); }},
             {QStringLiteral("Sequenzdauer Mittelwert [ms]"), R,
              QStringLiteral("Mittlere Dauer einer korrekten Sequenz, erste bis letzte Taste."),
              [](const Z& z) { return Zahl(z.d->dauerMittel, 1); }},
             {QStringLiteral("Sequenzdauer Median [ms]"), R,
              QStringLiteral("Median der Dauer der korrekten Sequenzen."),
              [](const Z& z) { return Zahl(z.d->dauerMedian, 1); }},
             {QStringLiteral("Haltedauer Mittelwert [ms]"), R,
              QStringLiteral("Mittlere Haltedauer der Tasten, die eine haben."),
              [](const Z& z) { return Zahl(z.d->haltenMittel, 1); }},
             {QStringLiteral("Haltedauer Median [ms]"), R, QStringLiteral("Median der Haltedauer."),
              [](const Z& z) { return Zahl(z.d->haltenMedian, 1); }}}),
        probandenspalten<Z>());
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const Einordnung e = einordnen(studie, i);
        for (const Durchgangskennwerte& d : studie.kennwerte[i].durchgaenge)
            zeilen.push_back({&studie.sitzungen[i], &d, e.proband, e.label});
    }
    return TabelleBauen(QStringLiteral("Durchgaenge.csv"), spalten, zeilen);
}

Tabelle UebergangsTabelle(const Studie& studie)
{
    using Z = UebergangsZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    const std::vector<Spalte<Z>> spalten = dahinter(
        dahinter(
            sitzungsspalten<Z>(),
            {{QStringLiteral("Durchgang"), G, QStringLiteral("Die Nummer des Durchgangs, ab 1."),
              [](const Z& z) { return QString::number(z.u->durchgang); }},
             {QStringLiteral("Stelle"), G,
              QStringLiteral("Der Schritt von der i-ten zur (i+1)-ten Taste der Sequenz; die "
                             "Sequenzlänge: von der letzten Taste zur ersten der folgenden "
                             "Sequenz."),
              [](const Z& z) { return QString::number(z.u->stelle); }},
             {QStringLiteral("Übergang"), Spaltentyp::Text,
              QStringLiteral("Die beiden Tasten des Schritts, z. B. 4-1."),
              [](const Z& z) { return z.u->uebergang; }},
             {QStringLiteral("zwischen Sequenzen"), Spaltentyp::JaNein,
              QStringLiteral("1 für den Schritt von einer korrekten Sequenz zur nächsten."),
              [](const Z& z) {
                  return z.u->zwischenSequenzen ? QStringLiteral("1") : QStringLiteral("0");
              }},
             {QStringLiteral("Anzahl"), G, QStringLiteral("Gemessene Intervalle dieses Schritts."),
              [](const Z& z) { return QString::number(z.u->anzahl); }},
             {QStringLiteral("Intervall Mittelwert [ms]"), R,
              QStringLiteral("Mittleres Intervall zwischen den beiden Tastendrücken."),
              [](const Z& z) { return Zahl(z.u->mittel, 1); }},
             {QStringLiteral("Intervall Median [ms]"), R, QStringLiteral("Median der Intervalle."),
              [](const Z& z) { return Zahl(z.u->median, 1); }}}),
        probandenspalten<Z>());
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const Einordnung e = einordnen(studie, i);
        for (const Uebergangskennwerte& u : studie.kennwerte[i].uebergaenge)
            zeilen.push_back({&studie.sitzungen[i], &u, e.proband, e.label});
    }
    return TabelleBauen(QStringLiteral("Uebergaenge.csv"), spalten, zeilen);
}

Tabelle SitzungsTabelle(const Studie& studie)
{
    using Z = SitzungsZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    std::vector<Spalte<Z>> spalten = probandenspalten<Z>();
    spalten.push_back({QStringLiteral("Sitzung Nummer"), G,
                       QStringLiteral("Die Stelle der Sitzung unter denen des Probanden in "
                                      "zeitlicher Reihenfolge, ab 1; leer ohne Proband."),
                       [](const Z& z) { return z.nummer ? ganzText(z.nummer) : QString(); }});
    spalten =
        dahinter(dahinter(spalten, sitzungsspalten<Z>()),
                 {{QStringLiteral("Durchgänge"), G, QStringLiteral("Die Zahl der Durchgänge."),
                   [](const Z& z) { return ganzText(z.k->durchgaenge.size()); }},
                  {QStringLiteral("korrekte Sequenzen Mittelwert"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen über alle Durchgänge."),
                   [](const Z& z) { return Zahl(z.mittel, 6); }},
                  {QStringLiteral("erste N"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen der ersten N Durchgänge."),
                   [](const Z& z) { return Zahl(z.rand.erste, 6); }},
                  {QStringLiteral("letzte N"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen der letzten N Durchgänge."),
                   [](const Z& z) { return Zahl(z.rand.letzte, 6); }},
                  {QStringLiteral("beste N"), R,
                   QStringLiteral("Mittel der korrekten Sequenzen der N besten Durchgänge."),
                   [](const Z& z) { return Zahl(z.rand.beste, 6); }},
                  {QStringLiteral("Steigung [korrekte Sequenzen je Durchgang]"), R,
                   QStringLiteral("Steigung der Ausgleichsgeraden der korrekten Sequenzen über die "
                                  "Durchgangsnummer."),
                   [](const Z& z) { return Zahl(z.k->steigung, 4); }},
                  {QStringLiteral("Zuwachs letzte N - erste N"), R,
                   QStringLiteral("Mittel der letzten N minus Mittel der ersten N Durchgänge."),
                   [](const Z& z) { return Zahl(z.k->zuwachs, 6); }},
                  {QStringLiteral("N"), G, QStringLiteral("Durchgänge je Mittelwert (Option --n)."),
                   [n = studie.n](const Z&) { return QString::number(n); }}});
    spalten = dahinter(
        spalten,
        {{QStringLiteral("Fehlerrate [%]"), R,
          QStringLiteral("Anteil der Tasten außerhalb gezählter korrekter Sequenzen (Einzelfehler) "
                         "an allen Tasten der Sitzung (Sequenzlänge mal korrekte Sequenzen plus "
                         "Einzelfehler, alle Durchgänge zusammen), in Prozent; leer ohne Tasten."),
          [](const Z& z) {
              return Zahl(
                  z.k->fehleranteil ? std::optional(*z.k->fehleranteil * 100) : std::nullopt, 3);
          }},
         {QStringLiteral("Einzelfehler je Durchgang"), R,
          QStringLiteral("Mittel der Einzelfehler über die Durchgänge."),
          [](const Z& z) { return Zahl(z.k->fehlerJeDurchgang, 3); }},
         {QStringLiteral("Tastenintervalle"), G,
          QStringLiteral("Zahl der Intervalle zwischen aufeinanderfolgenden Tasten innerhalb "
                         "gezählter korrekter Sequenzen, alle Durchgänge zusammen (nicht der "
                         "Schritt von einer Sequenz zur nächsten); 0 ohne Tastenzeiten-Datei."),
          [](const Z& z) { return QString::number(z.k->intervalle); }},
         {QStringLiteral("Tastenintervall Mittelwert [ms]"), R,
          QStringLiteral("Mittel dieser Intervalle."),
          [](const Z& z) { return Zahl(z.k->intervallMittel, 2); }},
         {QStringLiteral("Tastenintervall Standardabweichung [ms]"), R,
          QStringLiteral("Standardabweichung dieser Intervalle (durch n - 1), alle Durchgänge "
                         "zusammen: die Gleichmäßigkeit des Tippens."),
          [](const Z& z) { return Zahl(z.k->intervallSd, 2); }},
         {QStringLiteral("Sequenzdauer erste N [ms]"), R,
          QStringLiteral("Mittel der mittleren Dauer einer korrekten Sequenz (Durchgaenge.csv) "
                         "über die ersten N Durchgänge, die eine haben; leer ohne."),
          [](const Z& z) { return Zahl(z.dauer.erste, 2); }},
         {QStringLiteral("Sequenzdauer letzte N [ms]"), R,
          QStringLiteral("Dasselbe über die letzten N Durchgänge."),
          [](const Z& z) { return Zahl(z.dauer.letzte, 2); }}});
    const auto einstellung = [](int Ergebnisdaten::*feld) {
        return [feld](const Z& z) {
            return z.sitzung->ergebnis ? QString::number(*z.sitzung->ergebnis.*feld) : QString();
        };
    };
    spalten = dahinter(
        spalten,
        {{QStringLiteral("Testintervall [s]"), G,
          QStringLiteral("Die Länge eines Testintervalls, wie eingestellt (Ergebnisdatei); leer "
                         "ohne Ergebnisdatei."),
          einstellung(&Ergebnisdaten::testIntervall)},
         {QStringLiteral("Pause [s]"), G,
          QStringLiteral("Die Länge einer Pause, wie eingestellt; leer ohne Ergebnisdatei."),
          einstellung(&Ergebnisdaten::pausenIntervall)},
         {QStringLiteral("geplante Durchgänge"), G,
          QStringLiteral("Die eingestellte Zahl der Durchgänge; ein unterbrochener Lauf hat "
                         "weniger Durchgänge. Leer ohne Ergebnisdatei."),
          einstellung(&Ergebnisdaten::wiederholungen)},
         {QStringLiteral("unterbrochen"), Spaltentyp::JaNein,
          QStringLiteral("1 für einen unterbrochenen Lauf (aus dem Ordner Unterbrochen, sein Name "
                         "endet auf „(unterbrochen)“): nur seine abgeschlossenen Durchgänge, mit "
                         "Studienbogen ohne Sitzung Nummer und ohne Offline-Gewinn; sonst 0."),
          [](const Z& z) {
              return z.sitzung->unterbrochen ? QStringLiteral("1") : QStringLiteral("0");
          }},
         {QStringLiteral("Abstand zur vorigen Sitzung [h]"), R,
          QStringLiteral("Stunden vom Ende der vorigen Sitzung des Probanden (ihr Beginn plus ihre "
                         "Testintervalle und die Pausen dazwischen) bis zum Beginn dieser; leer "
                         "bei Sitzung Nummer 1 oder leer und ohne beide Zeiten."),
          [](const Z& z) { return Zahl(z.seitVoriger, 3); }}});
    // The sheet's per-session columns last, each under a header no column before it has.
    for (qsizetype w = 0; w < studie.aufbau.sitzungsSpalten.size(); ++w) {
        QString kopf = studie.aufbau.sitzungsSpalten[w];
        if (std::any_of(spalten.begin(), spalten.end(), [&](const Spalte<Z>& s) {
                return s.kopf.compare(kopf, Qt::CaseInsensitive) == 0;
            }))
            kopf += QStringLiteral(" (Studienbogen)");
        spalten.push_back({kopf, Spaltentyp::Text,
                           QStringLiteral("Aus der Spalte „%1“ des Studienbogens, je Sitzung.")
                               .arg(studie.aufbau.sitzungsSpalten[w]),
                           [w](const Z& z) {
                               return z.teilnahme ? z.teilnahme->jeSitzung.value(w) : QString();
                           }});
    }
    std::vector<Z> zeilen;
    const auto zeile = [&](std::size_t i, const Proband* p, const Teilnahme* t, std::size_t nummer,
                           std::optional<double> seitVoriger) {
        const std::vector<double> ks = KorrekteSequenzen(studie.kennwerte[i]);
        zeilen.push_back({&studie.sitzungen[i], &studie.kennwerte[i], p, t ? t->label : QString(),
                          nummer, RandmittelBerechnen(ks, studie.n), Mittelwert(ks),
                          DauerrandBerechnen(Sequenzdauern(studie.kennwerte[i]), studie.n), t,
                          seitVoriger});
    };
    // The participants' sessions in time order and those without a place, then the sessions of
    // no participant.
    for (const Proband& p : studie.aufbau.probanden) {
        for (std::size_t s = 0; s < p.sitzungen.size(); ++s)
            zeile(p.sitzungen[s].sitzung, &p, &p.sitzungen[s], s + 1,
                  StundenSeitVoriger(p, s, studie.sitzungen));
        for (const Teilnahme& t : p.ohneStelle)
            zeile(t.sitzung, &p, &t, 0, std::nullopt);
    }
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        if (!studie.aufbau.probandDer(i))
            zeile(i, nullptr, nullptr, 0, std::nullopt);
    }
    return TabelleBauen(QStringLiteral("Sitzungen.csv"), spalten, zeilen);
}

Tabelle ProbandenTabelle(const Studie& studie)
{
    using Z = ProbandenZeile;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    const Spaltentyp R = Spaltentyp::Zahl;
    std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Proband"), Spaltentyp::Text, QStringLiteral("Der Code des Probanden."),
         [](const Z& z) { return z.proband->code; }},
        {QStringLiteral("Gruppe"), Spaltentyp::Text,
         QStringLiteral("Die Gruppe des Probanden; leer ohne Gruppe."),
         [](const Z& z) { return z.proband->gruppe; }}};
    for (qsizetype w = 0; w < studie.aufbau.weitereSpalten.size(); ++w)
        spalten.push_back({studie.aufbau.weitereSpalten[w], Spaltentyp::Text,
                           QStringLiteral("Aus der gleichnamigen Spalte des Studienbogens."),
                           [w](const Z& z) { return z.proband->weitere.value(w); }});
    spalten.push_back({QStringLiteral("Sitzungen"), G,
                       QStringLiteral("Die Zahl der Sitzungen des Probanden in zeitlicher "
                                      "Reihenfolge, die hier nebeneinander stehen."),
                       [](const Z& z) { return ganzText(z.proband->sitzungen.size()); }});
    spalten.push_back({QStringLiteral("N"), G,
                       QStringLiteral("Durchgänge je Mittelwert (Option --n)."),
                       [n = studie.n](const Z&) { return QString::number(n); }});
    const std::size_t hoechstens = Sitzungshoechstzahl(studie.aufbau);
    for (std::size_t s = 0; s < hoechstens; ++s) {
        const QString v = QStringLiteral("Sitzung %1").arg(s + 1);
        const QString von = QStringLiteral(" der %1. Sitzung in zeitlicher Reihenfolge").arg(s + 1);
        const auto hat = [s](const Z& z) { return s < z.sitzungen.size(); };
        spalten.push_back(
            {v, Spaltentyp::Text, QStringLiteral("Die Bezeichnung") + von + '.',
             [s, hat](const Z& z) { return hat(z) ? z.proband->sitzungen[s].label : QString(); }});
        spalten.push_back(
            {v + QStringLiteral(" Name"), Spaltentyp::Text,
             QStringLiteral("Der Name in den Dateien") + von + '.',
             [s, hat](const Z& z) { return hat(z) ? z.sitzungen[s]->name : QString(); }});
        spalten.push_back({v + QStringLiteral(" Beginn"), Spaltentyp::Zeitpunkt,
                           QStringLiteral("Der Beginn") + von + '.', [s, hat](const Z& z) {
                               return hat(z) ? z.sitzungen[s]->beginn() : QString();
                           }});
        spalten.push_back(
            {v + QStringLiteral(" Durchgänge"), G,
             QStringLiteral("Die Zahl der Durchgänge") + von + '.', [s, hat](const Z& z) {
                 return hat(z) ? ganzText(z.kennwerte[s]->durchgaenge.size()) : QString();
             }});
        spalten.push_back(
            {v + QStringLiteral(" korrekte Sequenzen Mittelwert"), R,
             QStringLiteral("Mittel der korrekten Sequenzen") + von + '.', [s, hat](const Z& z) {
                 return hat(z) ? Zahl(Mittelwert(KorrekteSequenzen(*z.kennwerte[s])), 6)
                               : QString();
             }});
        const auto rand = [&](const QString& kopf, const QString& was,
                              std::optional<double> Randmittel::*feld) {
            spalten.push_back(
                {v + ' ' + kopf, R,
                 QStringLiteral("Mittel der korrekten Sequenzen der ") + was + von + '.',
                 [s, hat, feld](const Z& z) {
                     return hat(z) ? Zahl(z.rand[s].*feld, 6) : QString();
                 }});
        };
        rand(QStringLiteral("erste N"), QStringLiteral("ersten N Durchgänge"), &Randmittel::erste);
        rand(QStringLiteral("letzte N"), QStringLiteral("letzten N Durchgänge"),
             &Randmittel::letzte);
        rand(QStringLiteral("beste N"), QStringLiteral("N besten Durchgänge"), &Randmittel::beste);
    }
    for (std::size_t s = 0; s + 1 < hoechstens; ++s) {
        const QString schritt = QStringLiteral("%1-%2").arg(s + 1).arg(s + 2);
        const QString von = QStringLiteral(" von der %1. zur %2. Sitzung").arg(s + 1).arg(s + 2);
        const auto gewinn = [&](const QString& kopf, const QString& was,
                                std::optional<double> Paarkennwerte::*feld, int stellen) {
            spalten.push_back({QStringLiteral("Offline-Gewinn %1 %2").arg(schritt, kopf), R,
                               was + von + '.', [s, feld, stellen](const Z& z) {
                                   return s < z.gewinne.size() ? Zahl(z.gewinne[s].*feld, stellen)
                                                               : QString();
                               }});
        };
        gewinn(QStringLiteral("letzte N"),
               QStringLiteral("Erste N der späteren minus letzte N der früheren Sitzung"),
               &Paarkennwerte::gewinnLetzte, 6);
        gewinn(QStringLiteral("letzte N [%]"),
               QStringLiteral("Der Gewinn gegen die letzten N in Prozent von deren Mittel"),
               &Paarkennwerte::gewinnLetzteProzent, 4);
        gewinn(QStringLiteral("beste N"),
               QStringLiteral("Erste N der späteren minus beste N der früheren Sitzung"),
               &Paarkennwerte::gewinnBeste, 6);
        gewinn(QStringLiteral("beste N [%]"),
               QStringLiteral("Der Gewinn gegen die besten N in Prozent von deren Mittel"),
               &Paarkennwerte::gewinnBesteProzent, 4);
    }
    for (std::size_t s = 0; s + 1 < hoechstens; ++s) {
        const QString schritt = QStringLiteral("%1-%2").arg(s + 1).arg(s + 2);
        const QString von = QStringLiteral(" von der %1. zur %2. Sitzung").arg(s + 1).arg(s + 2);
        const auto dauer = [&](const QString& kopf, const QString& was,
                               std::optional<double> Paarkennwerte::*feld) {
            spalten.push_back({QStringLiteral("Offline-Gewinn %1 %2").arg(schritt, kopf), R,
                               was + von + '.', [s, feld](const Z& z) {
                                   // As the gains beside it: enough places that a test on
                                   // this table gives Gruppen.csv's figures.
                                   return s < z.gewinne.size() ? Zahl(z.gewinne[s].*feld, 4)
                                                               : QString();
                               }});
        };
        dauer(QStringLiteral("Sequenzdauer [ms]"),
              QStringLiteral("Der Gewinn an Tempo: Sequenzdauer der ersten N der späteren minus "
                             "der letzten N der früheren Sitzung (wie Sitzungen.csv); unter 0 "
                             "heißt schneller"),
              &Paarkennwerte::dauerGewinn);
        dauer(QStringLiteral("Sequenzdauer [%]"),
              QStringLiteral("Dieser Gewinn in Prozent der Sequenzdauer der letzten N"),
              &Paarkennwerte::dauerGewinnProzent);
    }
    spalten.push_back(
        {QStringLiteral("unterbrochen"), Spaltentyp::JaNein,
         QStringLiteral("1, wenn eine Sitzung des Probanden ein unterbrochener Lauf ist (siehe "
                        "Sitzungen.csv); sonst 0."),
         [&studie](const Z& z) {
             const auto unterbrochen = [&](const Teilnahme& t) {
                 return studie.sitzungen[t.sitzung].unterbrochen;
             };
             const Proband& p = *z.proband;
             return std::any_of(p.sitzungen.begin(), p.sitzungen.end(), unterbrochen) ||
                            std::any_of(p.ohneStelle.begin(), p.ohneStelle.end(), unterbrochen)
                        ? QStringLiteral("1")
                        : QStringLiteral("0");
         }});
    spalten.push_back({QStringLiteral("Sitzungen ohne Stelle"), G,
                       QStringLiteral("Sitzungen des Probanden, die nicht unter Sitzungen zählen: "
                                      "unterbrochene Läufe und, wenn sie sich nicht ordnen "
                                      "lassen, alle; ohne Offline-Gewinn, in Sitzungen.csv ohne "
                                      "Sitzung Nummer."),
                       [](const Z& z) { return ganzText(z.proband->ohneStelle.size()); }});
    for (std::size_t s = 0; s + 1 < hoechstens; ++s)
        spalten.push_back(
            {QStringLiteral("Abstand %1-%2 [h]").arg(s + 1).arg(s + 2), R,
             QStringLiteral("Stunden vom Ende der %1. Sitzung (ihr Beginn plus ihre "
                            "Testintervalle und die Pausen dazwischen) bis zum Beginn der %2.")
                 .arg(s + 1)
                 .arg(s + 2),
             [s, &studie](const Z& z) {
                 return Zahl(StundenSeitVoriger(*z.proband, s + 1, studie.sitzungen), 3);
             }});
    std::vector<Z> zeilen;
    for (const Proband& p : studie.aufbau.probanden) {
        Z z{&p, {}, {}, {}, Gewinne(studie, p)};
        for (const Teilnahme& t : p.sitzungen) {
            z.sitzungen.push_back(&studie.sitzungen[t.sitzung]);
            z.kennwerte.push_back(&studie.kennwerte[t.sitzung]);
            z.rand.push_back(
                RandmittelBerechnen(KorrekteSequenzen(studie.kennwerte[t.sitzung]), studie.n));
        }
        zeilen.push_back(std::move(z));
    }
    return TabelleBauen(QStringLiteral("Probanden.csv"), spalten, zeilen);
}

namespace {

std::vector<const Proband*> mitgliederVon(const Studie& studie, const QString& gruppe)
{
    std::vector<const Proband*> mitglieder;
    for (const Proband& p : studie.aufbau.probanden) {
        if (p.gruppe == gruppe)
            mitglieder.push_back(&p);
    }
    return mitglieder;
}

// The labels of places von..bis, when every member with those sessions has the same.
QString bezeichnungVon(const std::vector<const Proband*>& mitglieder, std::size_t von,
                       std::size_t bis)
{
    QString einig;
    bool erster = true;
    for (const Proband* p : mitglieder) {
        if (bis >= p->sitzungen.size())
            continue;
        QStringList teile;
        for (std::size_t s = von; s <= bis; ++s)
            teile.append(p->sitzungen[s].label);
        const QString b = teile.join(QLatin1Char('-'));
        if (erster)
            einig = b;
        else if (einig != b)
            return QString();
        erster = false;
    }
    return einig;
}

struct Gewinnart {
    const char* kennwert;
    std::optional<double> Paarkennwerte::*feld;
    int stellen;
};

const Gewinnart gewinnarten[] = {
    {"Offline-Gewinn letzte N", &Paarkennwerte::gewinnLetzte, 2},
    {"Offline-Gewinn letzte N [%]", &Paarkennwerte::gewinnLetzteProzent, 1},
    {"Offline-Gewinn beste N", &Paarkennwerte::gewinnBeste, 2},
    {"Offline-Gewinn beste N [%]", &Paarkennwerte::gewinnBesteProzent, 1},
    {"Offline-Gewinn Sequenzdauer [ms]", &Paarkennwerte::dauerGewinn, 1},
    {"Offline-Gewinn Sequenzdauer [%]", &Paarkennwerte::dauerGewinnProzent, 1}};

// One gain of one step: the values of a group's members that have it.
struct Gewinnreihe {
    std::size_t schritt; // 0 for 1-2
    const Gewinnart* art;
    QString bezeichnung;
    std::vector<double> werte;
};

// Step by step, each gain the group has a value of.
std::vector<Gewinnreihe> gewinnreihen(const Studie& studie,
                                      const std::vector<const Proband*>& mitglieder)
{
    std::vector<std::vector<Paarkennwerte>> gewinne;
    for (const Proband* p : mitglieder)
        gewinne.push_back(Gewinne(studie, *p));
    std::vector<Gewinnreihe> reihen;
    const std::size_t hoechstens = Sitzungshoechstzahl(studie.aufbau);
    for (std::size_t s = 0; s + 1 < hoechstens; ++s) {
        for (const Gewinnart& art : gewinnarten) {
            std::vector<double> werte;
            for (const auto& g : gewinne) {
                if (s < g.size() && g[s].*art.feld)
                    werte.push_back(*(g[s].*art.feld));
            }
            if (!werte.empty())
                reihen.push_back({s, &art, bezeichnungVon(mitglieder, s, s + 1), std::move(werte)});
        }
    }
    return reihen;
}

QString schrittText(std::size_t s)
{
    return QStringLiteral("%1-%2").arg(s + 1).arg(s + 2);
}

} // namespace

Tabelle GruppenTabelle(const Studie& studie)
{
    using Z = GruppenZeile;
    const Spaltentyp R = Spaltentyp::Zahl;
    const std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Gruppe"), Spaltentyp::Text,
         QStringLiteral("Die Gruppe; leer für die Probanden ohne Gruppe."),
         [](const Z& z) { return z.gruppe; }},
        {QStringLiteral("Kennwert"), Spaltentyp::Text,
         QStringLiteral("Was beschrieben wird: korrekte Sequenzen Mittelwert (je Sitzung) oder "
                        "ein Offline-Gewinn (je Schritt), wie in Probanden.csv."),
         [](const Z& z) { return z.kennwert; }},
        {QStringLiteral("Sitzung"), Spaltentyp::Text,
         QStringLiteral("Die Stelle der Sitzung in zeitlicher Reihenfolge (1, 2, ...) oder der "
                        "Schritt (1-2, 2-3, ...)."),
         [](const Z& z) { return z.sitzung; }},
        {QStringLiteral("Bezeichnung"), Spaltentyp::Text,
         QStringLiteral("Die Bezeichnungen der Sitzungen an dieser Stelle, wenn sie bei allen "
                        "Probanden der Gruppe gleich sind (z. B. Abend-Morgen); sonst leer."),
         [](const Z& z) { return z.bezeichnung; }},
        {QStringLiteral("n"), Spaltentyp::Ganzzahl, QStringLiteral("Probanden mit einem Wert."),
         [](const Z& z) { return ganzText(z.streuung.n); }},
        {QStringLiteral("Mittelwert"), R, QStringLiteral("Das arithmetische Mittel."),
         [](const Z& z) { return Zahl(z.streuung.mittel, z.stellen + 1); }},
        {QStringLiteral("Standardabweichung"), R,
         QStringLiteral("Die Standardabweichung der Stichprobe (durch n - 1); leer für n < 2."),
         [](const Z& z) { return Zahl(z.streuung.sd, z.stellen + 1); }},
        {QStringLiteral("Standardfehler"), R,
         QStringLiteral("Der Standardfehler des Mittelwerts, Standardabweichung durch Wurzel n."),
         [](const Z& z) { return Zahl(z.streuung.se, z.stellen + 1); }},
        {QStringLiteral("95 %-KI unten"), R,
         QStringLiteral("Untere Grenze des 95 %-Konfidenzintervalls des Mittelwerts: Mittelwert "
                        "minus t(0,975; n - 1) mal Standardfehler."),
         [](const Z& z) { return Zahl(z.streuung.kiUnten, z.stellen + 1); }},
        {QStringLiteral("95 %-KI oben"), R,
         QStringLiteral("Obere Grenze des 95 %-Konfidenzintervalls des Mittelwerts."),
         [](const Z& z) { return Zahl(z.streuung.kiOben, z.stellen + 1); }},
        {QStringLiteral("t gegen 0"), R,
         QStringLiteral("Der t-Test des Gewinns gegen 0 (eine Stichprobe): Mittelwert durch "
                        "Standardfehler; leer für die korrekten Sequenzen, für n < 2 und ohne "
                        "Streuung."),
         [](const Z& z) { return Zahl(z.test.t, 3); }},
        {QStringLiteral("Freiheitsgrade"), Spaltentyp::Ganzzahl,
         QStringLiteral("Die Freiheitsgrade dieses Tests, n - 1."),
         [](const Z& z) { return Zahl(z.test.df, 0); }},
        {QStringLiteral("p zweiseitig"), R,
         QStringLiteral("Der zweiseitige p-Wert dieses Tests aus Students t-Verteilung, auf 4 "
                        "geltende Ziffern (mindestens 4 Nachkommastellen; unter 0,0001 als "
                        "1.234e-12; 0 unter der kleinsten darstellbaren Zahl)."),
         [](const Z& z) { return PZahl(z.test.p); }},
        {QStringLiteral("Cohens d_z"), R,
         QStringLiteral("Die Effektstärke des Gewinns: Mittelwert durch Standardabweichung "
                        "(gleich t durch Wurzel n)."),
         [](const Z& z) { return Zahl(z.test.dz, 3); }},
        {QStringLiteral("d_z 95 %-KI unten"), R,
         QStringLiteral(
             "Untere Grenze des 95 %-Konfidenzintervalls von d_z aus der nichtzentralen "
             "t-Verteilung: der Nichtzentralitätsparameter, bei dem t das 97,5 %-Quantil "
             "ist, durch Wurzel n."),
         [](const Z& z) { return Zahl(z.test.dzUnten, 3); }},
        {QStringLiteral("d_z 95 %-KI oben"), R,
         QStringLiteral("Obere Grenze: der Nichtzentralitätsparameter, bei dem t das "
                        "2,5 %-Quantil ist, durch Wurzel n."),
         [](const Z& z) { return Zahl(z.test.dzOben, 3); }}};

    const std::size_t hoechstens = Sitzungshoechstzahl(studie.aufbau);
    std::vector<Z> zeilen;
    for (const QString& gruppe : Gruppen(studie.aufbau)) {
        const std::vector<const Proband*> mitglieder = mitgliederVon(studie, gruppe);
        for (std::size_t s = 0; s < hoechstens; ++s) {
            std::vector<double> werte;
            for (const Proband* p : mitglieder) {
                if (s < p->sitzungen.size()) {
                    const auto m =
                        Mittelwert(KorrekteSequenzen(studie.kennwerte[p->sitzungen[s].sitzung]));
                    if (m)
                        werte.push_back(*m);
                }
            }
            if (werte.empty())
                continue; // no member of the group has a session at this place
            zeilen.push_back({gruppe,
                              QStringLiteral("korrekte Sequenzen Mittelwert"),
                              ganzText(s + 1),
                              bezeichnungVon(mitglieder, s, s),
                              StreuungBerechnen(werte),
                              2,
                              {}});
        }
        for (const Gewinnreihe& r : gewinnreihen(studie, mitglieder))
            zeilen.push_back({gruppe, QString::fromUtf8(r.art->kennwert), schrittText(r.schritt),
                              r.bezeichnung, StreuungBerechnen(r.werte), r.art->stellen,
                              GegenNullTesten(r.werte)});
    }
    return TabelleBauen(QStringLiteral("Gruppen.csv"), spalten, zeilen);
}

Tabelle GruppenvergleichsTabelle(const Studie& studie)
{
    using Z = VergleichsZeile;
    const Spaltentyp R = Spaltentyp::Zahl;
    const Spaltentyp G = Spaltentyp::Ganzzahl;
    std::vector<Spalte<Z>> spalten = {{QStringLiteral("Kennwert"), Spaltentyp::Text,
                                       QStringLiteral("Der Offline-Gewinn, wie in Gruppen.csv."),
                                       [](const Z& z) { return z.kennwert; }},
                                      {QStringLiteral("Sitzung"), Spaltentyp::Text,
                                       QStringLiteral("Der Schritt (1-2, 2-3, ...)."),
                                       [](const Z& z) { return z.sitzung; }}};
    const auto seite = [&](const QString& x, QString Z::*gruppe, QString Z::*bezeichnung,
                           Streuung Z::*streuung) {
        const QString welche = x == QLatin1String("A")
                                   ? QStringLiteral("der im Namen frühere (Unicode-Ordnung)")
                                   : QStringLiteral("der im Namen spätere");
        spalten.push_back(
            {QStringLiteral("Gruppe ") + x, Spaltentyp::Text,
             QStringLiteral("Die Gruppe ") + x + QStringLiteral(", von beiden ") + welche + '.',
             [gruppe](const Z& z) { return z.*gruppe; }});
        spalten.push_back({QStringLiteral("Bezeichnung ") + x, Spaltentyp::Text,
                           QStringLiteral("Die Bezeichnungen dieses Schritts in Gruppe ") + x +
                               QStringLiteral(", wie in Gruppen.csv."),
                           [bezeichnung](const Z& z) { return z.*bezeichnung; }});
        spalten.push_back(
            {QStringLiteral("n ") + x, G,
             QStringLiteral("Probanden der Gruppe ") + x + QStringLiteral(" mit einem Wert."),
             [streuung](const Z& z) { return ganzText((z.*streuung).n); }});
        spalten.push_back(
            {QStringLiteral("Mittelwert ") + x, R,
             QStringLiteral("Das Mittel in Gruppe ") + x + '.',
             [streuung](const Z& z) { return Zahl((z.*streuung).mittel, z.stellen + 1); }});
        spalten.push_back(
            {QStringLiteral("Standardabweichung ") + x, R,
             QStringLiteral("Die Standardabweichung in Gruppe ") + x +
                 QStringLiteral(" (durch n - 1); leer für n < 2."),
             [streuung](const Z& z) { return Zahl((z.*streuung).sd, z.stellen + 1); }});
    };
    seite(QStringLiteral("A"), &Z::gruppeA, &Z::bezeichnungA, &Z::a);
    seite(QStringLiteral("B"), &Z::gruppeB, &Z::bezeichnungB, &Z::b);
    spalten = dahinter(
        spalten,
        {{QStringLiteral("Differenz A - B"), R, QStringLiteral("Mittelwert A minus Mittelwert B."),
          [](const Z& z) { return Zahl(z.test.differenz, z.stellen + 1); }},
         {QStringLiteral("Welch t"), R,
          QStringLiteral("Welchs t-Test für ungleiche Varianzen: die Differenz durch Wurzel aus "
                         "sA²/nA + sB²/nB; leer, wenn eine Gruppe n < 2 hat oder beide ohne "
                         "Streuung sind."),
          [](const Z& z) { return Zahl(z.test.t, 3); }},
         {QStringLiteral("Welch Freiheitsgrade"), R,
          QStringLiteral("Die Freiheitsgrade nach Welch und Satterthwaite: (vA + vB)² / (vA² / "
                         "(nA - 1) + vB² / (nB - 1)) mit v = s²/n."),
          [](const Z& z) { return Zahl(z.test.df, 3); }},
         {QStringLiteral("p zweiseitig"), R,
          QStringLiteral("Der zweiseitige p-Wert dieses Tests, geschrieben wie in Gruppen.csv."),
          [](const Z& z) { return PZahl(z.test.p); }},
         {QStringLiteral("Hedges g"), R,
          QStringLiteral("Die Effektstärke: die Differenz durch die gepoolte Standardabweichung "
                         "(Cohens d), mal die Korrektur J = Γ(df/2) / (Wurzel(df/2) Γ((df - 1)/2)) "
                         "mit df = nA + nB - 2."),
          [](const Z& z) { return Zahl(z.test.g, 3); }},
         {QStringLiteral("g 95 %-KI unten"), R,
          QStringLiteral("Untere Grenze des 95 %-Konfidenzintervalls von g aus der nichtzentralen "
                         "t-Verteilung des t-Tests mit gepoolter Varianz (df = nA + nB - 2): der "
                         "Nichtzentralitätsparameter, bei dem dieses t das 97,5 %-Quantil ist, mal "
                         "Wurzel(1/nA + 1/nB), mal J."),
          [](const Z& z) { return Zahl(z.test.gUnten, 3); }},
         {QStringLiteral("g 95 %-KI oben"), R,
          QStringLiteral("Obere Grenze, ebenso mit dem 2,5 %-Quantil."),
          [](const Z& z) { return Zahl(z.test.gOben, 3); }}});

    // The named groups in the order of their names, so that the sheet's order turns no sign.
    QStringList gruppen = Gruppen(studie.aufbau);
    gruppen.removeAll(QString());
    std::sort(gruppen.begin(), gruppen.end());
    std::vector<std::vector<Gewinnreihe>> reihen;
    for (const QString& g : gruppen)
        reihen.push_back(gewinnreihen(studie, mitgliederVon(studie, g)));
    std::vector<Z> zeilen;
    for (qsizetype i = 0; i < gruppen.size(); ++i) {
        for (qsizetype j = i + 1; j < gruppen.size(); ++j) {
            for (const Gewinnreihe& a : reihen[static_cast<std::size_t>(i)]) {
                for (const Gewinnreihe& b : reihen[static_cast<std::size_t>(j)]) {
                    if (a.schritt != b.schritt || a.art != b.art)
                        continue;
                    zeilen.push_back({QString::fromUtf8(a.art->kennwert), schrittText(a.schritt),
                                      gruppen[i], gruppen[j], a.bezeichnung, b.bezeichnung,
                                      StreuungBerechnen(a.werte), StreuungBerechnen(b.werte),
                                      a.art->stellen, WelchTesten(a.werte, b.werte)});
                }
            }
        }
    }
    return TabelleBauen(QStringLiteral("Gruppenvergleiche.csv"), spalten, zeilen);
}

Tabelle PruefTabelle(const Studie& studie)
{
    using Z = PruefZeile;
    const std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Name"), Spaltentyp::Text,
         QStringLiteral("Der Name in den Dateien der Sitzung."),
         [](const Z& z) { return z.sitzung->name; }},
        {QStringLiteral("Ergebnisdatei"), Spaltentyp::Text,
         QStringLiteral("Der Pfad der gelesenen Ergebnisdatei; leer, wenn sie fehlt."),
         [](const Z& z) {
             return z.sitzung->ergebnis ? QDir::toNativeSeparators(z.sitzung->ergebnis->pfad)
                                        : QString();
         }},
        {QStringLiteral("Tastenzeiten-Datei"), Spaltentyp::Text,
         QStringLiteral("Der Pfad der gelesenen Tastenzeiten-Datei; leer, wenn sie fehlt."),
         [](const Z& z) {
             return z.sitzung->tasten ? QDir::toNativeSeparators(z.sitzung->tasten->pfad)
                                      : QString();
         }},
        {QStringLiteral("Prüfung"), Spaltentyp::Text,
         QStringLiteral("stimmt überein, weicht ab, Ergebnisdatei fehlt oder Tastenzeiten-Datei "
                        "fehlt."),
         [](const Z& z) { return z.p->standText(); }},
        {QStringLiteral("Einzelheiten"), Spaltentyp::Text,
         QStringLiteral("Jede Abweichung, durch Semikolon getrennt."),
         [](const Z& z) { return z.p->einzelheiten.join(QStringLiteral("; ")); }}};
    std::vector<Z> zeilen;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i)
        zeilen.push_back({&studie.sitzungen[i], &studie.kennwerte[i].pruefung});
    return TabelleBauen(QStringLiteral("Pruefung.csv"), spalten, zeilen);
}

Tabelle SpaltenTabelle(const std::vector<Tabelle>& tabellen)
{
    struct Z {
        const Tabelle* t;
        qsizetype i;
        QString maschinenkopf;
    };
    const std::vector<Spalte<Z>> spalten = {
        {QStringLiteral("Tabelle"), Spaltentyp::Text, QStringLiteral("Der Dateiname der Tabelle."),
         [](const Z& z) { return z.t->dateiname; }},
        {QStringLiteral("Spalte"), Spaltentyp::Text,
         QStringLiteral("Der Spaltenkopf, wie er in der Tabelle steht."),
         [](const Z& z) { return z.t->kopf[z.i]; }},
        {QStringLiteral("Typ"), Spaltentyp::Text,
         QStringLiteral("Text, ganze Zahl, Zahl (Dezimalkomma bei Semikolon als Trennzeichen, "
                        "Dezimalpunkt bei Komma), Zeitpunkt (JJJJ-MM-TT hh:mm:ss) oder 0 oder 1. "
                        "Einem Text, der mit =, +, -, @, Tabulator oder "
                        "Wagenrücklauf beginnt, ist ein ' vorangestellt, damit eine "
                        "Tabellenkalkulation ihn nicht als Formel rechnet."),
         [](const Z& z) { return typText(z.t->typen[static_cast<std::size_t>(z.i)]); }},
        {QStringLiteral("Einheit"), Spaltentyp::Text,
         QStringLiteral("Die Einheit, wo der Kopf eine in eckigen Klammern nennt."),
         [](const Z& z) { return einheit(z.t->kopf[z.i]); }},
        {QStringLiteral("Bedeutung"), Spaltentyp::Text, QStringLiteral("Was die Spalte enthält."),
         [](const Z& z) { return z.t->bedeutungen[z.i]; }},
        {QStringLiteral("Maschinenkopf"), Spaltentyp::Text,
         QStringLiteral("Der Spaltenkopf für Programme: Kleinbuchstaben a-z, Ziffern und _, aus "
                        "dem deutschen Kopf gebildet (ä als ae, % als prozent), in der Tabelle "
                        "eindeutig; mit --maschinenkoepfe steht er statt des deutschen Kopfs in "
                        "der Tabelle."),
         [](const Z& z) { return z.maschinenkopf; }}};
    std::vector<Z> zeilen;
    for (const Tabelle& t : tabellen) {
        const QStringList maschinenkoepfe = Maschinenkoepfe(t.kopf);
        for (qsizetype i = 0; i < t.kopf.size(); ++i)
            zeilen.push_back({&t, i, maschinenkoepfe[i]});
    }
    Tabelle woerterbuch = TabelleBauen(QStringLiteral("Spalten.csv"), spalten, zeilen);
    // The dictionary names its own columns too.
    const Tabelle selbst = woerterbuch;
    const QStringList eigene = Maschinenkoepfe(selbst.kopf);
    for (qsizetype i = 0; i < selbst.kopf.size(); ++i)
        woerterbuch.zeilen.push_back({selbst.dateiname, selbst.kopf[i],
                                      typText(selbst.typen[static_cast<std::size_t>(i)]), QString(),
                                      selbst.bedeutungen[i], eigene[i]});
    return woerterbuch;
}

} // namespace korvelin::auswertung
