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

QStringList sitzungsfelder(const Sitzung& s)
{
    return {s.name, s.sequenz(), s.beginn()};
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
    Tabelle t;
    t.dateiname = QStringLiteral("Durchgaenge.csv");
    t.kopf = {QStringLiteral("Proband"),
              QStringLiteral("Sequenz"),
              QStringLiteral("Beginn"),
              QStringLiteral("Durchgang"),
              QStringLiteral("Sequenzen insgesamt"),
              QStringLiteral("korrekte Sequenzen"),
              QStringLiteral("Einzelfehler"),
              QStringLiteral("Tasten"),
              QStringLiteral("Tasten pro Sekunde"),
              QStringLiteral("Sequenzdauer Mittelwert [ms]"),
              QStringLiteral("Sequenzdauer Median [ms]"),
              QStringLiteral("Haltedauer Mittelwert [ms]"),
              QStringLiteral("Haltedauer Median [ms]")};
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const QStringList vorn = sitzungsfelder(studie.sitzungen[i]);
        for (const Durchgangskennwerte& d : studie.kennwerte[i].durchgaenge) {
            t.zeilen.push_back(vorn + QStringList{QString::number(d.durchgang),
                                                  QString::number(d.wertung.SequenzenInsgesamt),
                                                  QString::number(d.wertung.KorrekteSequenzen),
                                                  QString::number(d.wertung.Einzelfehler),
                                                  ganz(d.tasten), Zahl(d.tastenProSekunde, 2),
                                                  Zahl(d.dauerMittel, 1), Zahl(d.dauerMedian, 1),
                                                  Zahl(d.haltenMittel, 1),
                                                  Zahl(d.haltenMedian, 1)});
        }
    }
    return t;
}

Tabelle UebergangsTabelle(const Studie& studie)
{
    Tabelle t;
    t.dateiname = QStringLiteral("Uebergaenge.csv");
    t.kopf = {QStringLiteral("Proband"),
              QStringLiteral("Sequenz"),
              QStringLiteral("Beginn"),
              QStringLiteral("Durchgang"),
              QStringLiteral("Stelle"),
              QStringLiteral("Übergang"),
              QStringLiteral("zwischen Sequenzen"),
              QStringLiteral("Anzahl"),
              QStringLiteral("Intervall Mittelwert [ms]"),
              QStringLiteral("Intervall Median [ms]")};
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const QStringList vorn = sitzungsfelder(studie.sitzungen[i]);
        for (const Uebergangskennwerte& u : studie.kennwerte[i].uebergaenge) {
            t.zeilen.push_back(
                vorn +
                QStringList{QString::number(u.durchgang), QString::number(u.stelle), u.uebergang,
                            u.zwischenSequenzen ? QStringLiteral("1") : QStringLiteral("0"),
                            QString::number(u.anzahl), Zahl(u.mittel, 1), Zahl(u.median, 1)});
        }
    }
    return t;
}

Tabelle ProbandenTabelle(const Studie& studie)
{
    Tabelle t;
    t.dateiname = QStringLiteral("Probanden.csv");
    t.kopf = {QStringLiteral("Proband"),
              QStringLiteral("Sequenz"),
              QStringLiteral("Beginn"),
              QStringLiteral("Durchgänge"),
              QStringLiteral("Steigung [korrekte Sequenzen je Durchgang]"),
              QStringLiteral("Zuwachs letzte N - erste N"),
              QStringLiteral("Rolle"),
              QStringLiteral("Partner"),
              QStringLiteral("N"),
              QStringLiteral("Training letzte N"),
              QStringLiteral("Training beste N"),
              QStringLiteral("Retest erste N"),
              QStringLiteral("Offline-Gewinn letzte N"),
              QStringLiteral("Offline-Gewinn letzte N [%]"),
              QStringLiteral("Offline-Gewinn beste N"),
              QStringLiteral("Offline-Gewinn beste N [%]")};
    const auto index = [&](const QString& name) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
            if (studie.sitzungen[i].name == name)
                return i;
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const Sitzung& s = studie.sitzungen[i];
        const Sitzungskennwerte& k = studie.kennwerte[i];
        QStringList z = sitzungsfelder(s);
        z << QString::number(k.durchgaenge.size()) << Zahl(k.steigung, 3) << Zahl(k.zuwachs, 2);
        const Paar* paar = nullptr;
        bool training = false;
        for (const Paar& p : studie.paare) {
            if (p.training == s.name || p.retest == s.name) {
                paar = &p;
                training = p.training == s.name;
                break;
            }
        }
        const auto ti = paar ? index(paar->training) : std::nullopt;
        const auto ri = paar ? index(paar->retest) : std::nullopt;
        if (paar && ti && ri) {
            const Paarkennwerte pk =
                PaarBerechnen(KorrekteSequenzen(studie.kennwerte[*ti]),
                              KorrekteSequenzen(studie.kennwerte[*ri]), studie.n);
            z << (training ? QStringLiteral("Training") : QStringLiteral("Retest"))
              << (training ? paar->retest : paar->training) << QString::number(pk.n)
              << Zahl(pk.trainingLetzte, 2) << Zahl(pk.trainingBeste, 2) << Zahl(pk.retestErste, 2)
              << Zahl(pk.gewinnLetzte, 2) << Zahl(pk.gewinnLetzteProzent, 1)
              << Zahl(pk.gewinnBeste, 2) << Zahl(pk.gewinnBesteProzent, 1);
        } else {
            for (int leer = 0; leer < 10; ++leer)
                z << QString();
        }
        t.zeilen.push_back(z);
    }
    return t;
}

Tabelle PruefTabelle(const Studie& studie)
{
    Tabelle t;
    t.dateiname = QStringLiteral("Pruefung.csv");
    t.kopf = {QStringLiteral("Proband"), QStringLiteral("Ergebnisdatei"),
              QStringLiteral("Tastenzeiten-Datei"), QStringLiteral("Prüfung"),
              QStringLiteral("Einzelheiten")};
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const Sitzung& s = studie.sitzungen[i];
        const Pruefung& p = studie.kennwerte[i].pruefung;
        t.zeilen.push_back({s.name,
                            s.ergebnis ? QDir::toNativeSeparators(s.ergebnis->pfad) : QString(),
                            s.tasten ? QDir::toNativeSeparators(s.tasten->pfad) : QString(),
                            p.standText(), p.einzelheiten.join(QStringLiteral("; "))});
    }
    return t;
}

} // namespace korvelin::auswertung
