#include "auswertung/Auswertung.h"

#include "auswertung/Bids.h"
#include "auswertung/Einlesen.h"
#include "auswertung/Lernkurven.h"
#include "auswertung/SvgBild.h"
#include "auswertung/Tabellen.h"
#include "platform/Windows1252.h"
#include "results/Ergebnisablage.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <cmath>

namespace korvelin::auswertung {

namespace {

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

QString geschrieben(const QString& basis)
{
    return SvgMoeglich() ? QStringLiteral("Geschrieben: %1.png, .svg").arg(anzeige(basis))
                         : QStringLiteral("Geschrieben: %1.png").arg(anzeige(basis));
}

QString vonDateiText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    text.clear();
    for (const char c : bytes)
        text += zeichenAusWindows1252(static_cast<unsigned char>(c));
    return text;
}

bool gleicherOrdner(const QString& a, const QString& b)
{
    const QString ca = QFileInfo(a).absoluteFilePath();
    const QString cb = QFileInfo(b).absoluteFilePath();
    return QDir::cleanPath(ca) == QDir::cleanPath(cb);
}

} // namespace

bool PaarLesen(const QString& text, Paar& paar)
{
    const qsizetype gleich = text.indexOf(QLatin1Char('='));
    if (gleich < 0)
        return false;
    paar.training = text.left(gleich).trimmed();
    paar.retest = text.mid(gleich + 1).trimmed();
    return !paar.training.isEmpty() && !paar.retest.isEmpty() && paar.training != paar.retest;
}

bool PaarDateiLesen(const QByteArray& bytes, std::vector<Paar>& paare, QString& fehler)
{
    const QStringList zeilen = vonDateiText(bytes).split(QLatin1Char('\n'));
    int nummer = 0;
    for (QString zeile : zeilen) {
        ++nummer;
        if (zeile.endsWith(QLatin1Char('\r')))
            zeile.chop(1);
        if (zeile.trimmed().isEmpty())
            continue;
        QString trenner;
        for (const QString& t : {QStringLiteral("="), QStringLiteral("\t"), QStringLiteral(";"),
                                 QStringLiteral(",")}) {
            if (zeile.count(t) == 1) {
                trenner = t;
                break;
            }
        }
        if (trenner.isEmpty()) {
            fehler = QStringLiteral("Zeile %1 nennt nicht genau zwei Namen: „%2“")
                         .arg(nummer)
                         .arg(zeile);
            return false;
        }
        const qsizetype stelle = zeile.indexOf(trenner);
        Paar p{zeile.left(stelle).trimmed(), zeile.mid(stelle + 1).trimmed()};
        if (paare.empty() && p.training == QStringLiteral("Training") &&
            p.retest == QStringLiteral("Retest"))
            continue;
        if (p.training.isEmpty() || p.retest.isEmpty() || p.training == p.retest) {
            fehler = QStringLiteral("Zeile %1 nennt nicht zwei verschiedene Namen: „%2“")
                         .arg(nummer)
                         .arg(zeile);
            return false;
        }
        paare.push_back(p);
    }
    return true;
}

namespace {

// A target folder is used only when it is new or empty, unless the caller allows replacing the
// files in it; it must not be one of the folders read.
bool zielVorbereiten(const QString& ziel, const Optionen& o, QString& fehler)
{
    for (const QString& q : o.ordner) {
        if (gleicherOrdner(ziel, q) || gleicherOrdner(ziel, QDir(q).filePath("Tastenzeiten"))) {
            fehler = QStringLiteral("Der Zielordner „%1“ ist ein Ordner, der gelesen wird.")
                         .arg(anzeige(ziel));
            return false;
        }
    }
    const QFileInfo info(ziel);
    if (info.exists() && !info.isDir()) {
        fehler = QStringLiteral("„%1“ ist eine Datei, kein Ordner.").arg(anzeige(ziel));
        return false;
    }
    if (info.isDir() &&
        !QDir(ziel).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) &&
        !o.ueberschreiben) {
        fehler = QStringLiteral("Der Zielordner „%1“ ist nicht leer. Nichts wurde geschrieben; mit "
                                "--ueberschreiben werden die Dateien darin ersetzt.")
                     .arg(anzeige(ziel));
        return false;
    }
    if (!QDir().mkpath(ziel)) {
        fehler =
            QStringLiteral("Der Zielordner „%1“ kann nicht angelegt werden.").arg(anzeige(ziel));
        return false;
    }
    return true;
}

bool dateiSchreiben(const QString& pfad, const QByteArray& inhalt, QString& fehler)
{
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size() ||
        !datei.commit()) {
        fehler = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                     .arg(anzeige(pfad), datei.errorString());
        return false;
    }
    return true;
}

// Every pair names two sessions that were read, and no session stands in two pairs.
bool paarePruefen(const Studie& studie, QString& fehler)
{
    const auto findet = [&](const QString& name) {
        for (const Sitzung& s : studie.sitzungen) {
            if (s.name == name)
                return true;
        }
        return false;
    };
    QStringList gepaart;
    for (const Paar& p : studie.paare) {
        for (const QString& name : {p.training, p.retest}) {
            if (!findet(name)) {
                fehler = QStringLiteral("Zum Paar „%1=%2“ fehlt die Sitzung „%3“: keine "
                                        "Ergebnisdatei und keine Tastenzeiten-Datei dieses "
                                        "Namens. Nichts wurde geschrieben.")
                             .arg(p.training, p.retest, name);
                return false;
            }
            if (gepaart.contains(name)) {
                fehler = QStringLiteral("„%1“ steht in mehr als einem Paar. Nichts wurde "
                                        "geschrieben.")
                             .arg(name);
                return false;
            }
            gepaart.append(name);
        }
    }
    return true;
}

// A pair too short for N trials gets no offline gain; it is said, not left blank unseen.
QStringList kurzePaare(const Studie& studie)
{
    QStringList hinweise;
    for (const Paar& p : studie.paare) {
        for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
            const Sitzung& s = studie.sitzungen[i];
            if ((s.name == p.training || s.name == p.retest) &&
                studie.kennwerte[i].durchgaenge.size() < static_cast<std::size_t>(studie.n))
                hinweise.append(QStringLiteral("Hinweis: „%1“ hat %2 Durchgänge, weniger als N = "
                                               "%3; das Paar „%4=%5“ bekommt keinen "
                                               "Offline-Gewinn.")
                                    .arg(s.name)
                                    .arg(studie.kennwerte[i].durchgaenge.size())
                                    .arg(studie.n)
                                    .arg(p.training, p.retest));
        }
    }
    return hinweise;
}

// The BIDS labels first, then the target folder and the BIDS folder: all before anything is
// written.
bool zieleVorbereiten(const Optionen& o, const Studie& studie, BidsExport& bids, QString& fehler)
{
    if (!o.bids.isEmpty() && !bids.vorbereiten(studie.sitzungen, fehler)) {
        fehler += QStringLiteral(" Nichts wurde geschrieben.");
        return false;
    }
    if (!zielVorbereiten(o.ziel, o, fehler))
        return false;
    if (!o.bids.isEmpty()) {
        if (gleicherOrdner(o.bids, o.ziel)) {
            fehler = QStringLiteral("Der BIDS-Ordner muss ein anderer als der Zielordner sein.");
            return false;
        }
        if (!zielVorbereiten(o.bids, o, fehler))
            return false;
    }
    return true;
}

bool tabellenSchreiben(const Studie& studie, const Optionen& o, QStringList& meldungen,
                       QString& fehler)
{
    const Tabellenformat format{o.trennzeichen, o.utf8};
    const QDir ziel(o.ziel);
    for (const Tabelle& t : {DurchgangsTabelle(studie), UebergangsTabelle(studie),
                             ProbandenTabelle(studie), PruefTabelle(studie)}) {
        if (!dateiSchreiben(ziel.filePath(t.dateiname), TabelleAlsText(t, format), fehler))
            return false;
        meldungen.append(
            QStringLiteral("Geschrieben: %1").arg(anzeige(ziel.filePath(t.dateiname))));
    }
    return true;
}

// One plot, and the name of its files without the extension.
struct Lernkurve {
    Diagramm diagramm;
    QString datei;
};

// One plot per session, a pair's two sessions in one.
std::vector<Lernkurve> lernkurvenDerSitzungen(const Studie& studie)
{
    const auto kurve = [&](const QString& name, bool retest, bool gepaart) {
        const QString legende =
            gepaart ? (retest ? QStringLiteral("Retest: ") : QStringLiteral("Training: ")) + name
                    : name;
        for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
            if (studie.sitzungen[i].name == name)
                return Kurve{legende, KorrekteSequenzen(studie.kennwerte[i]), retest};
        }
        return Kurve{legende, {}, retest};
    };
    std::vector<Lernkurve> kurven;
    for (const Sitzung& s : studie.sitzungen) {
        const Paar* paar = nullptr;
        for (const Paar& p : studie.paare) {
            if (p.training == s.name || p.retest == s.name)
                paar = &p;
        }
        if (paar && paar->retest == s.name)
            continue; // drawn with its training
        Lernkurve l;
        if (paar) {
            l.diagramm.titel = paar->training + QStringLiteral(" / ") + paar->retest;
            l.diagramm.kurven = {kurve(paar->training, false, true),
                                 kurve(paar->retest, true, true)};
            l.datei =
                Ergebnisablage::Dateiname(paar->training + QStringLiteral(" - ") + paar->retest);
        } else {
            l.diagramm.titel = s.name;
            l.diagramm.kurven = {kurve(s.name, false, false)};
            l.datei = Ergebnisablage::Dateiname(s.name);
        }
        l.datei.chop(4);
        l.datei.replace(QLatin1Char(':'), QLatin1Char('_'));
        kurven.push_back(std::move(l));
    }
    return kurven;
}

// Each session's plot, then all of them side by side.
bool lernkurvenSchreiben(const Studie& studie, const QString& ziel, QStringList& meldungen,
                         QString& fehler)
{
    const QString bilder = QDir(ziel).filePath(QStringLiteral("Lernkurven"));
    if (!QDir().mkpath(bilder)) {
        fehler = QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(anzeige(bilder));
        return false;
    }
    std::vector<Diagramm> alle;
    for (const Lernkurve& l : lernkurvenDerSitzungen(studie)) {
        alle.push_back(l.diagramm);
        const QString basis = QDir(bilder).filePath(l.datei);
        if (!DiagrammeSpeichern(basis, QString(), {l.diagramm}, 1, &fehler))
            return false;
        meldungen.append(geschrieben(basis));
    }
    if (!alle.empty()) {
        const int spalten =
            static_cast<int>(std::ceil(std::sqrt(static_cast<double>(alle.size()))));
        const QString basis = QDir(bilder).filePath(QStringLiteral("Uebersicht"));
        if (!DiagrammeSpeichern(basis, QStringLiteral("Lernkurven aller Probanden"), alle, spalten,
                                &fehler))
            return false;
        meldungen.append(geschrieben(basis));
    }
    return true;
}

// The check lines, each one said, the disagreements first.
void pruefzeilenMelden(const Studie& studie, Ablauf& a)
{
    int abweichend = 0;
    for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
        const Pruefung& p = studie.kennwerte[i].pruefung;
        QString zeile =
            QStringLiteral("Prüfung %1: %2").arg(studie.sitzungen[i].name, p.standText());
        if (!p.einzelheiten.isEmpty())
            zeile += QStringLiteral(" (") + p.einzelheiten.join(QStringLiteral("; ")) +
                     QStringLiteral(")");
        if (p.ok()) {
            a.meldungen.append(zeile);
        } else {
            a.fehler.append(zeile);
            ++abweichend;
        }
    }
    if (abweichend > 0) {
        a.rueckgabe = 2;
        a.fehler.append(
            QStringLiteral("%1 von %2 Sitzungen: Ergebnisdatei und Tastenzeiten "
                           "stimmen nicht überein oder eine fehlt (siehe Pruefung.csv).")
                .arg(abweichend)
                .arg(studie.sitzungen.size()));
    }
}

} // namespace

Ablauf AuswertungAusfuehren(const Optionen& o)
{
    Ablauf a;
    const auto ablehnen = [&](const QString& text) {
        a.rueckgabe = 1;
        a.fehler.append(text);
        return a;
    };
    if (o.ordner.isEmpty())
        return ablehnen(QStringLiteral("Bitte mindestens einen Ordner Auswertungen angeben."));
    if (o.n < 1)
        return ablehnen(QStringLiteral("--n muss mindestens 1 sein."));

    auto gelesen = OrdnerLesen(o.ordner);
    if (!gelesen.ok)
        return ablehnen(gelesen.meldung + QStringLiteral(" Nichts wurde geschrieben."));
    Studie studie;
    studie.sitzungen = std::move(gelesen.daten);
    studie.paare = o.paare;
    studie.n = o.n;
    QString fehler;
    if (!paarePruefen(studie, fehler))
        return ablehnen(fehler);

    for (const Sitzung& s : studie.sitzungen)
        studie.kennwerte.push_back(KennwerteBerechnen(s, o.n));
    a.fehler.append(kurzePaare(studie));

    BidsExport bids;
    if (!zieleVorbereiten(o, studie, bids, fehler))
        return ablehnen(fehler);
    if (!tabellenSchreiben(studie, o, a.meldungen, fehler))
        return ablehnen(fehler);
    if (!o.ohneBilder && !lernkurvenSchreiben(studie, o.ziel, a.meldungen, fehler))
        return ablehnen(fehler);
    if (!o.bids.isEmpty()) {
        if (!bids.schreiben(o.bids, studie.sitzungen, fehler))
            return ablehnen(fehler);
        a.meldungen.append(QStringLiteral("BIDS-Export geschrieben: %1").arg(anzeige(o.bids)));
    }

    pruefzeilenMelden(studie, a);
    return a;
}

} // namespace korvelin::auswertung
