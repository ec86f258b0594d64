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

// A target folder is used only when it is new or empty, unless the caller allows replacing the
// files in it; it must not be one of the folders read.
static bool zielVorbereiten(const QString& ziel, const Optionen& o, QString& fehler)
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

static bool dateiSchreiben(const QString& pfad, const QByteArray& inhalt, QString& fehler)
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
            if (!findet(name))
                return ablehnen(QStringLiteral("Zum Paar „%1=%2“ fehlt die Sitzung „%3“: keine "
                                               "Ergebnisdatei und keine Tastenzeiten-Datei dieses "
                                               "Namens. Nichts wurde geschrieben.")
                                    .arg(p.training, p.retest, name));
            if (gepaart.contains(name))
                return ablehnen(QStringLiteral("„%1“ steht in mehr als einem Paar. Nichts wurde "
                                               "geschrieben.")
                                    .arg(name));
            gepaart.append(name);
        }
    }
    for (const Sitzung& s : studie.sitzungen)
        studie.kennwerte.push_back(KennwerteBerechnen(s, o.n));
    // A pair too short for N trials gets no offline gain; it is said, not left blank unseen.
    for (const Paar& p : studie.paare) {
        for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
            const Sitzung& s = studie.sitzungen[i];
            if ((s.name == p.training || s.name == p.retest) &&
                studie.kennwerte[i].durchgaenge.size() < static_cast<std::size_t>(o.n))
                a.fehler.append(QStringLiteral("Hinweis: „%1“ hat %2 Durchgänge, weniger als N = "
                                               "%3; das Paar „%4=%5“ bekommt keinen "
                                               "Offline-Gewinn.")
                                    .arg(s.name)
                                    .arg(studie.kennwerte[i].durchgaenge.size())
                                    .arg(o.n)
                                    .arg(p.training, p.retest));
        }
    }

    // The BIDS labels are checked before anything is written.
    BidsExport bids;
    if (!o.bids.isEmpty()) {
        QString fehler;
        if (!bids.vorbereiten(studie.sitzungen, fehler))
            return ablehnen(fehler + QStringLiteral(" Nichts wurde geschrieben."));
    }

    QString fehler;
    if (!zielVorbereiten(o.ziel, o, fehler))
        return ablehnen(fehler);
    if (!o.bids.isEmpty()) {
        if (gleicherOrdner(o.bids, o.ziel))
            return ablehnen(QStringLiteral("Der BIDS-Ordner muss ein anderer als der Zielordner "
                                           "sein."));
        if (!zielVorbereiten(o.bids, o, fehler))
            return ablehnen(fehler);
    }

    const Tabellenformat format{o.trennzeichen, o.utf8};
    const QDir ziel(o.ziel);
    for (const Tabelle& t : {DurchgangsTabelle(studie), UebergangsTabelle(studie),
                             ProbandenTabelle(studie), PruefTabelle(studie)}) {
        if (!dateiSchreiben(ziel.filePath(t.dateiname), TabelleAlsText(t, format), fehler))
            return ablehnen(fehler);
        a.meldungen.append(
            QStringLiteral("Geschrieben: %1").arg(anzeige(ziel.filePath(t.dateiname))));
    }

    if (!o.ohneBilder) {
        // One plot per session, a pair's two sessions in one; then all of them side by side.
        const QString bilder = ziel.filePath(QStringLiteral("Lernkurven"));
        if (!QDir().mkpath(bilder))
            return ablehnen(
                QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(anzeige(bilder)));
        std::vector<Diagramm> alle;
        const auto kurve = [&](const QString& name, bool retest, bool gepaart) {
            const QString legende =
                gepaart
                    ? (retest ? QStringLiteral("Retest: ") : QStringLiteral("Training: ")) + name
                    : name;
            for (std::size_t i = 0; i < studie.sitzungen.size(); ++i) {
                if (studie.sitzungen[i].name == name)
                    return Kurve{legende, KorrekteSequenzen(studie.kennwerte[i]), retest};
            }
            return Kurve{legende, {}, retest};
        };
        for (const Sitzung& s : studie.sitzungen) {
            const Paar* paar = nullptr;
            for (const Paar& p : studie.paare) {
                if (p.training == s.name || p.retest == s.name)
                    paar = &p;
            }
            if (paar && paar->retest == s.name)
                continue; // drawn with its training
            Diagramm d;
            QString datei;
            if (paar) {
                d.titel = paar->training + QStringLiteral(" / ") + paar->retest;
                d.kurven = {kurve(paar->training, false, true), kurve(paar->retest, true, true)};
                datei = Ergebnisablage::Dateiname(paar->training + QStringLiteral(" - ") +
                                                  paar->retest);
            } else {
                d.titel = s.name;
                d.kurven = {kurve(s.name, false, false)};
                datei = Ergebnisablage::Dateiname(s.name);
            }
            alle.push_back(d);
            datei.chop(4);
            datei.replace(QLatin1Char(':'), QLatin1Char('_'));
            const QString basis = QDir(bilder).filePath(datei);
            if (!DiagrammeSpeichern(basis, QString(), {d}, 1, &fehler))
                return ablehnen(fehler);
            a.meldungen.append(geschrieben(basis));
        }
        if (!alle.empty()) {
            const int spalten =
                static_cast<int>(std::ceil(std::sqrt(static_cast<double>(alle.size()))));
            const QString basis = QDir(bilder).filePath(QStringLiteral("Uebersicht"));
            if (!DiagrammeSpeichern(basis, QStringLiteral("Lernkurven aller Probanden"), alle,
                                    spalten, &fehler))
                return ablehnen(fehler);
            a.meldungen.append(geschrieben(basis));
        }
    }

    if (!o.bids.isEmpty()) {
        if (!bids.schreiben(o.bids, studie.sitzungen, fehler))
            return ablehnen(fehler);
        a.meldungen.append(QStringLiteral("BIDS-Export geschrieben: %1").arg(anzeige(o.bids)));
    }

    // The check lines, each one said, the disagreements first.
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
    return a;
}

} // namespace korvelin::auswertung
