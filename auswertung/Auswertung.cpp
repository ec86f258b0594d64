/*
 * Runs one evaluation from the options to the finished folders: sessions are read, arranged into
 * participants by a study sheet or by pairs, given their key figures, and written as tables, plots
 * and, if asked for, a BIDS export. One Studie carries the data; its kennwerte run parallel to its
 * sitzungen and the participants refer to both by index, so neither vector may be reordered once
 * the participants are set up. Refusals come before writing, output is built beside the targets,
 * and the messages about written files are held back until the folders stand in place. The check
 * lines come last, because they judge a run whose output exists.
 */
#include "auswertung/Auswertung.h"

#include "auswertung/Bids.h"
#include "auswertung/Dateinamen.h"
#include "auswertung/Datensaetze.h"
#include "auswertung/Einlesen.h"
#include "auswertung/Lernkurven.h"
#include "auswertung/Neubau.h"
#include "auswertung/Studienaufbau.h"
#include "auswertung/SvgBild.h"
#include "auswertung/Tabellen.h"
#include "auswertung/Textkodierung.h"
#include "platform/Systemgrund.h"
#include "results/Ablageordner.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QThread>
#include <atomic>
#include <cmath>
#include <optional>
#include <thread>

namespace korvelin::auswertung {

namespace {

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

// The path comes without an extension, as BildSpeichern gets it. The SVG is named only where
// SvgMoeglich() says that one can be made, so the message does not promise a file that is not
// there.
QString geschrieben(const QString& basis)
{
    return SvgMoeglich() ? QStringLiteral("Geschrieben: %1.png, .svg").arg(anzeige(basis))
                         : QStringLiteral("Geschrieben: %1.png").arg(anzeige(basis));
}

// Containment in both directions holds only for one and the same folder. Equality so inherits the
// path comparison of GleichOderDarin, where comparing the strings would take two spellings of a
// folder for two folders.
bool gleicherOrdner(const QString& a, const QString& b)
{
    return GleichOderDarin(a, b) && GleichOderDarin(b, a);
}

} // namespace

// Splits at the first "=", so "A=B=C" gives the training "A" and the retest "B=C". The pair is
// filled even where the result is false, as for "A=" or "A=A", so a caller may use it only after
// true.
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
    const Textkodierung kodierung = KodierungErkennen(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (kodierung.zeichensatz == Zeichensatz::Utf16) {
        fehler = QStringLiteral("Sie ist in UTF-16 gespeichert (so speichern manche Editoren "
                                "„Unicode“); bitte wieder als Windows-1252 oder UTF-8 speichern.");
        return false;
    }
    const std::vector<std::string_view> zeilen = ZeilenVon(kodierung.inhalt);
    const auto zweiNamen = [](const std::vector<std::string_view>& f) { return f.size() == 2; };
    int nummer = 0;
    for (const std::string_view bytesDerZeile : zeilen) {
        // Counted before blank lines are skipped, so the number in a message is the line number an
        // editor shows.
        ++nummer;
        const QString zeile = kodierung.text(bytesDerZeile);
        if (zeile.trimmed().isEmpty())
            continue;
        // Each line stands alone: its own delimiter, the one it holds once.
        const std::optional<char> trenner = TrennzeichenErkennen(bytesDerZeile, "=\t;,", zweiNamen);
        Datensatz satz;
        // The order of the three tests matters: the delimiter may be dereferenced only once it is
        // known to exist, and the fields mean something only once a record was read. A name that
        // holds the delimiter has to be quoted, or the line has more than two fields.
        if (!trenner ||
            !Datensatzleser(bytesDerZeile, *trenner, Lesart::Nachsichtig).naechster(satz) ||
            satz.felder.size() != 2) {
            fehler = QStringLiteral("Zeile %1 nennt nicht genau zwei Namen: „%2“")
                         .arg(nummer)
                         .arg(zeile);
            return false;
        }
        Paar p{kodierung.text(satz.felder[0]).trimmed(), kodierung.text(satz.felder[1]).trimmed()};
        // The header is recognised only while no pair has been taken. After a real pair, the same
        // line names two sessions called Training and Retest.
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

// A target must not be one of the folders read nor hold one (replacing it would delete it);
// compared by canonical paths, so that a link or "..", or on Windows another case, cannot
// hide it.
bool zielPruefen(const QString& ziel, const QString& art, const Optionen& o, QString& fehler)
{
    for (const QString& q : o.ordner) {
        // The subfolder for keystroke times is asked for by name, because the containment test
        // below would let it pass: it lies inside the folder read and does not hold it.
        if (gleicherOrdner(ziel, q) || gleicherOrdner(ziel, QDir(q).filePath(OrdnerTastenzeiten))) {
            fehler = QStringLiteral("Der %1 „%2“ ist ein Ordner, der gelesen wird. Nichts wurde "
                                    "geschrieben.")
                         .arg(art, anzeige(ziel));
            return false;
        }
        // Asks whether the folder read lies in the target, not the reverse. With "Studie/Tag1"
        // being read, the target "Studie" is refused, while "Studie/Tag1/Tabellen" is accepted,
        // since replacing that folder leaves the data beside it alone.
        if (GleichOderDarin(q, ziel)) {
            fehler = QStringLiteral("Der %1 „%2“ enthält den Ordner „%3“, der gelesen wird. "
                                    "Nichts wurde geschrieben.")
                         .arg(art, anzeige(ziel), anzeige(q));
            return false;
        }
    }
    return true;
}

bool dateiSchreiben(const QString& pfad, const QByteArray& inhalt, QString& fehler)
{
    // QSaveFile writes to a temporary file and gives it its real name only in commit(). A write
    // that fails halfway so leaves no truncated table, and leaving out commit() would discard the
    // data even after a successful write.
    QSaveFile datei(pfad);
    if (!datei.open(QIODevice::WriteOnly) || datei.write(inhalt) != inhalt.size() ||
        !datei.commit()) {
        fehler = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                     .arg(anzeige(pfad), SystemGrund(datei.errorString()));
        return false;
    }
    return true;
}

// Every pair names two sessions that were read, and no session stands in two pairs.
bool paarePruefen(const std::vector<Sitzung>& sitzungen, const std::vector<Paar>& paare,
                  QString& fehler)
{
    // Gives the first session of that name, or null. The pointer goes into the caller's vector,
    // which stays unchanged during the check.
    const auto finden = [&](const QString& name) -> const Sitzung* {
        for (const Sitzung& s : sitzungen) {
            if (s.name == name)
                return &s;
        }
        return nullptr;
    };
    // One list serves both roles, so a session is refused a second time whatever its place: with
    // the pairs "A=B" and "B=C", B is found here when the second pair is checked, though it is the
    // retest of one and the training of the other.
    QStringList gepaart;
    for (const Paar& p : paare) {
        for (const QString& name : {p.training, p.retest}) {
            const Sitzung* s = finden(name);
            if (s && s->unterbrochen) {
                // An interrupted run lacks trials: its gain would not be the session's.
                fehler = QStringLiteral("„%1“ ist ein unterbrochener Lauf und kann in keinem "
                                        "Paar stehen. Nichts wurde geschrieben.")
                             .arg(name);
                return false;
            }
            if (!s) {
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

// A session too short for N trials gives no offline gain to or from it; it is said, not left
// blank unseen.
QStringList kurzeSitzungen(const Studie& studie)
{
    QStringList hinweise;
    for (const Proband& p : studie.aufbau.probanden) {
        // With a single session there is no step to a next one, so a short session costs this
        // participant no gain and needs no note.
        if (p.sitzungen.size() < 2)
            continue;
        for (const Teilnahme& t : p.sitzungen) {
            const std::size_t durchgaenge = studie.kennwerte[t.sitzung].durchgaenge.size();
            // The cast relies on N being at least 1, which AuswertungAusfuehren ensures before it
            // reads anything. A negative N would become a huge unsigned number and mark every
            // session as short.
            if (durchgaenge >= static_cast<std::size_t>(studie.n))
                continue;
            const QString& name = studie.sitzungen[t.sitzung].name;
            // Without a sheet the participants come from the pairs, so the note names the pair
            // instead of a code. Places 0 and 1 can be read because participants with fewer than
            // two sessions were skipped above.
            hinweise.append(
                studie.aufbau.mitBogen
                    ? QStringLiteral("Hinweis: „%1“ hat %2 Durchgänge, weniger als N = %3; "
                                     "Proband „%4“ bekommt zu und ab dieser Sitzung keinen "
                                     "Offline-Gewinn.")
                          .arg(name)
                          .arg(durchgaenge)
                          .arg(studie.n)
                          .arg(p.code)
                    : QStringLiteral("Hinweis: „%1“ hat %2 Durchgänge, weniger als N = %3; das "
                                     "Paar „%4=%5“ bekommt keinen Offline-Gewinn.")
                          .arg(name)
                          .arg(durchgaenge)
                          .arg(studie.n)
                          .arg(studie.sitzungen[p.sitzungen[0].sitzung].name,
                               studie.sitzungen[p.sitzungen[1].sitzung].name));
        }
    }
    return hinweise;
}

// The study sheet of --studie, every fault of it in one message.
bool bogenLesen(const QString& pfad, Studienbogen& bogen, QStringList& hinweise, QString& fehler)
{
    QFile datei(pfad);
    // Asked apart from the reading so that a mistyped path gets a plain message of its own instead
    // of the reason a failed read gives.
    if (!datei.exists()) {
        fehler = QStringLiteral("Den Studienbogen „%1“ gibt es nicht. Nichts wurde geschrieben.")
                     .arg(anzeige(pfad));
        return false;
    }
    const Gelesen<QByteArray> bytes = DateiLesen(pfad);
    if (!bytes.ok) {
        fehler = QStringLiteral("Studienbogen: %1 Nichts wurde geschrieben.").arg(bytes.meldung);
        return false;
    }
    const BogenGelesen g = StudienbogenLesen(bytes.daten);
    if (!g.ok) {
        fehler = QStringLiteral("Studienbogen „%1“: %2 Nichts wurde geschrieben.")
                     .arg(anzeige(pfad), g.fehler.join(QLatin1Char(' ')));
        return false;
    }
    for (const QString& h : g.hinweise)
        hinweise.append(QStringLiteral("Hinweis: ") + h);
    // The sheet and its notes are handed over only after every test has passed, so a refused sheet
    // leaves both as the caller had them.
    bogen = g.bogen;
    return true;
}

// The BIDS labels first, then the target folder and the BIDS folder, each begun beside its
// place: all before anything is written.
bool zieleVorbereiten(const Optionen& o, const Studie& studie, const Studienaufbau& aufbau,
                      BidsExport& bids, Neubau& ziel, Neubau& bidsZiel, QString& fehler)
{
    if (!o.bids.isEmpty() && !bids.vorbereiten(studie.sitzungen, aufbau, fehler)) {
        fehler += QStringLiteral(" Nichts wurde geschrieben.");
        return false;
    }
    if (!zielPruefen(o.ziel, QStringLiteral("Zielordner"), o, fehler))
        return false;
    if (!o.bids.isEmpty()) {
        // Each target is set in place as a whole, so of two nested folders the one would lie in
        // the way of the other's exchange. GleichOderDarin looks one way only, hence both
        // directions; two equal paths are caught by either.
        if (GleichOderDarin(o.bids, o.ziel) || GleichOderDarin(o.ziel, o.bids)) {
            fehler = QStringLiteral("Der BIDS-Ordner muss ein anderer als der Zielordner sein und "
                                    "darf weder in ihm liegen noch ihn enthalten. Nichts wurde "
                                    "geschrieben.");
            return false;
        }
        if (!zielPruefen(o.bids, QStringLiteral("BIDS-Ordner"), o, fehler))
            return false;
    }
    // Folders are begun only after the checks above, so a refusal up to this point has created
    // nothing on the disk.
    if (!ziel.anlegen(o.ziel, o.ueberschreiben, fehler))
        return false;
    if (!o.bids.isEmpty() && !bidsZiel.anlegen(o.bids, o.ueberschreiben, fehler))
        return false;
    return true;
}

// Both folders into their places, or neither.
bool zieleEinsetzen(const Optionen& o, Neubau& ziel, Neubau& bidsZiel, QString& fehler)
{
    if (!ziel.einsetzen(fehler))
        return false;
    // At this moment the target folder is already in its place, so a failure of the second one has
    // to take the first back. That is why abschliessen() is called for neither before both have
    // succeeded.
    if (!o.bids.isEmpty() && !bidsZiel.einsetzen(fehler)) {
        ziel.zuruecknehmen();
        return false;
    }
    ziel.abschliessen();
    bidsZiel.abschliessen();
    return true;
}

bool tabellenSchreiben(const Studie& studie, const Optionen& o, const QString& ort,
                       QStringList& meldungen, QString& fehler)
{
    const Tabellenformat format{o.trennzeichen,
                                o.windows1252 ? Tabellenkodierung::Windows1252
                                              : Tabellenkodierung::Utf8MitBom,
                                o.maschinenkoepfe};
    const QDir ziel(o.ziel);
    std::vector<Tabelle> tabellen = {SitzungsTabelle(studie),   ProbandenTabelle(studie),
                                     GruppenTabelle(studie),    DurchgangsTabelle(studie),
                                     UebergangsTabelle(studie), PruefTabelle(studie)};
    // Built from the six tables already in the list, since it describes their columns, and
    // appended after them. A new table has to join the list above this line, or its columns are
    // not passed on here.
    tabellen.push_back(SpaltenTabelle(tabellen));
    for (const Tabelle& t : tabellen) {
        if (!dateiSchreiben(QDir(ort).filePath(t.dateiname), TabelleAlsText(t, format), fehler))
            return false;
        meldungen.append(
            QStringLiteral("Geschrieben: %1").arg(anzeige(ziel.filePath(t.dateiname))));
    }
    return true;
}

QString abschnittTitel(const Sitzung& s, const QString& label)
{
    // With the label "Training", a start of "2026-12-21 20:15:01" gives "Training (21.12. 20:15)".
    // A start that is empty or written otherwise does not parse, and the label then stands alone.
    const QDateTime beginn =
        QDateTime::fromString(s.beginn(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return beginn.isValid() ? QStringLiteral("%1 (%2)").arg(
                                  label, beginn.toString(QStringLiteral("dd.MM. HH:mm")))
                            : label;
}

// A participant's sessions one after the other, each in its own colour.
Diagramm probandenDiagramm(const Studie& studie, const Proband& p)
{
    Diagramm d;
    d.titel = p.gruppe.isEmpty() ? p.code : QStringLiteral("%1 (%2)").arg(p.code, p.gruppe);
    for (std::size_t i = 0; i < p.sitzungen.size(); ++i) {
        const Teilnahme& t = p.sitzungen[i];
        const std::vector<double> werte = KorrekteSequenzen(studie.kennwerte[t.sitzung]);
        d.abschnitte.push_back(
            {abschnittTitel(studie.sitzungen[t.sitzung], t.label), static_cast<int>(werte.size())});
        // The empty braces leave the curve without error values, since a single participant has no
        // spread. The position i serves both as the section the curve is drawn in and as its
        // colour.
        d.kurven.push_back({t.label, werte, {}, static_cast<int>(i), static_cast<int>(i)});
    }
    return d;
}

// Per group the mean curve of every session place with its standard-error band.
Diagramm gruppenDiagramm(const Studie& studie, const QStringList& gruppen)
{
    const Studienaufbau& aufbau = studie.aufbau;
    const std::size_t stellen = Sitzungshoechstzahl(aufbau);
    Diagramm d;
    d.titel = QStringLiteral("Mittlere Lernkurve je Gruppe (Band: ± 1 Standardfehler)");
    for (std::size_t s = 0; s < stellen; ++s) {
        // Starts at 1 so that a session place keeps some width even where none of its sessions has
        // a trial. Otherwise the longest session decides, and shorter ones end before the right
        // edge.
        int laengste = 1;
        QString label;
        bool einig = true;
        bool erster = true;
        for (const Proband& p : aufbau.probanden) {
            if (s >= p.sitzungen.size())
                continue;
            laengste = std::max(
                laengste,
                static_cast<int>(studie.kennwerte[p.sitzungen[s].sitzung].durchgaenge.size()));
            if (erster)
                label = p.sitzungen[s].label;
            else if (label != p.sitzungen[s].label)
                einig = false;
            erster = false;
        }
        // The participants' own label heads the section only if they agree on it. If the first
        // place is "Training" for one and "Tag 1" for another, the heading is "Sitzung 1".
        d.abschnitte.push_back({einig ? label : QStringLiteral("Sitzung %1").arg(s + 1), laengste});
    }
    for (qsizetype g = 0; g < gruppen.size(); ++g) {
        std::size_t mitglieder = 0;
        for (const Proband& p : aufbau.probanden)
            mitglieder += p.gruppe == gruppen[g] ? 1 : 0;
        for (std::size_t s = 0; s < stellen; ++s) {
            // Entry i gathers the scores of trial i over the group's members. It grows to the
            // longest session: with members of 12 and 10 trials, the first ten entries hold two
            // values and the last two hold one, so late means may rest on fewer people.
            std::vector<std::vector<double>> jeDurchgang;
            for (const Proband& p : aufbau.probanden) {
                if (p.gruppe != gruppen[g] || s >= p.sitzungen.size())
                    continue;
                const std::vector<double> w =
                    KorrekteSequenzen(studie.kennwerte[p.sitzungen[s].sitzung]);
                if (jeDurchgang.size() < w.size())
                    jeDurchgang.resize(w.size());
                for (std::size_t i = 0; i < w.size(); ++i)
                    jeDurchgang[i].push_back(w[i]);
            }
            Kurve k;
            k.abschnitt = static_cast<int>(s);
            k.farbe = static_cast<int>(g);
            // Only the curve of the first session place carries the group's name; the later ones
            // stay unnamed and share its colour. The n is the size of the group, including members
            // without a session at some place, and not the number of values behind each mean.
            if (s == 0)
                k.name = QStringLiteral("%1 (n = %2)")
                             .arg(gruppen[g].isEmpty() ? QStringLiteral("ohne Gruppe") : gruppen[g])
                             .arg(mitglieder);
            // A single trial without a standard error takes the band from the whole curve. The
            // zeros put in for missing errors merely keep both lists equally long in the loop;
            // drawn, they would look like a mean without any spread.
            bool band = true;
            for (const std::vector<double>& werte : jeDurchgang) {
                const Streuung st = StreuungBerechnen(werte);
                k.werte.push_back(st.mittel.value_or(0));
                k.fehler.push_back(st.se.value_or(0));
                band = band && st.se.has_value();
            }
            if (!band)
                k.fehler.clear();
            if (!k.werte.empty())
                d.kurven.push_back(std::move(k));
        }
    }
    return d;
}

// Per step from one session to the next, the offline gain of every participant by group.
std::vector<Punktdiagramm> gewinnDiagramme(const Studie& studie, const QStringList& gruppen,
                                           double& yVon, double& yBis)
{
    const std::size_t stellen = Sitzungshoechstzahl(studie.aufbau);
    std::vector<Punktdiagramm> diagramme;
    // The range starts as 0 to 1 and is only widened, so zero stays visible and the axis has a
    // height even without gains. Gains of -2.5 and 4 give -2.5 to 4, a lone 0.3 leaves 0 to 1. All
    // steps share the range, which makes the plots comparable.
    yVon = 0;
    yBis = 1;
    // Written as s + 1 < stellen because the count is unsigned: stellen - 1 would wrap round to a
    // huge number if there were no sessions. Three session places give two plots, from 1 to 2 and
    // from 2 to 3.
    for (std::size_t s = 0; s + 1 < stellen; ++s) {
        Punktdiagramm d;
        d.titel = QStringLiteral("Offline-Gewinn von Sitzung %1 zu %2").arg(s + 1).arg(s + 2);
        d.achse = QStringLiteral("erste N minus letzte N [korrekte Sequenzen]");
        for (const QString& gruppe : gruppen) {
            // A group without a gain at this step still gets its empty series, so the series stand
            // in the order of the groups in every plot.
            Punktreihe r{gruppe, {}};
            for (const Proband& p : studie.aufbau.probanden) {
                if (p.gruppe != gruppe)
                    continue;
                const std::vector<Paarkennwerte> g = Gewinne(studie, p);
                if (s < g.size() && g[s].gewinnLetzte) {
                    r.werte.push_back(*g[s].gewinnLetzte);
                    yVon = std::min(yVon, *g[s].gewinnLetzte);
                    yBis = std::max(yBis, *g[s].gewinnLetzte);
                }
            }
            d.reihen.push_back(std::move(r));
        }
        diagramme.push_back(std::move(d));
    }
    return diagramme;
}

double yHoechstwert(const Studie& studie)
{
    // Starts at 1 so that the axis has a height even if nobody typed a correct sequence. The one
    // maximum over all sessions is used for every learning curve, so that two participants' plots
    // can be compared by eye.
    double y = 1;
    for (const Sitzungskennwerte& k : studie.kennwerte) {
        for (const double w : KorrekteSequenzen(k))
            y = std::max(y, w);
    }
    return y;
}

// Each participant's plot, the groups' mean curves, the offline gain per group and an
// overview of both, whose size does not grow with the number of participants. Written into
// `ort`; the messages name `ziel`, where they will stand.
bool lernkurvenSchreiben(const Studie& studie, const QString& ort, const QString& ziel,
                         QStringList& meldungen, QString& fehler)
{
    const QString bilder = QDir(ort).filePath(QStringLiteral("Lernkurven"));
    const QString bilderZiel = QDir(ziel).filePath(QStringLiteral("Lernkurven"));
    const QString einzeln = QDir(bilder).filePath(QStringLiteral("Probanden"));
    if (!QDir().mkpath(einzeln)) {
        fehler =
            QStringLiteral("Der Ordner „%1“ kann nicht angelegt werden.").arg(anzeige(einzeln));
        return false;
    }
    const double yMax = yHoechstwert(studie);
    const QString beschreibung = QStringLiteral("Lernkurve: korrekte Sequenzen je Durchgang");
    const std::vector<Proband>& probanden = studie.aufbau.probanden;
    // Two participants never on one file, each name within the file system's limits.
    std::vector<QString> codes;
    for (const Proband& p : probanden)
        codes.push_back(p.code);
    // Entry i belongs to participant i; the base paths, the error list and the messages below rely
    // on that order.
    const std::vector<QString> dateien = EindeutigeDateinamen(codes);
    std::vector<QString> basen;
    for (const QString& d : dateien)
        basen.push_back(QDir(einzeln).filePath(d));
    // Encoding the PNGs takes most of the time (libpng and zlib: 70 % of it for 500 plots): up
    // to six threads, one per eight participants, each drawing its own images.
    std::vector<QString> fehlerJeBild(probanden.size());
    // Work is handed out by this counter: each thread takes the next index with ++, so no
    // participant is drawn twice and no lock is needed. A thread writes only to the error entry of
    // the index it took, and that list has its full size before the threads start.
    std::atomic<std::size_t> naechstes{0};
    std::atomic<bool> gescheitert{false};
    const auto arbeiten = [&] {
        for (std::size_t i = naechstes++; i < probanden.size() && !gescheitert; i = naechstes++) {
            const Diagramm d = probandenDiagramm(studie, probanden[i]);
            const QSizeF groesse(1000, 620);
            if (!BildSpeichern(
                    basen[i], groesse, d.titel, beschreibung,
                    [&](QPainter& m) {
                        DiagrammZeichnen(m, QRectF(QPointF(0, 0), groesse), d, yMax, 1.0);
                    },
                    &fehlerJeBild[i]))
                gescheitert = true;
        }
    };
    // The smallest of three numbers counts. On a machine with at least six threads, 500
    // participants give 500 / 8 = 62, capped at 6; 20 participants give 2; fewer than 16 give 1,
    // and the calling thread then does the work alone.
    const std::size_t anzahl =
        std::min<std::size_t>({static_cast<std::size_t>(std::max(1, QThread::idealThreadCount())),
                               6, std::max<std::size_t>(1, probanden.size() / 8)});
    std::vector<std::thread> helfer;
    for (std::size_t t = 1; t < anzahl; ++t)
        helfer.emplace_back(arbeiten);
    arbeiten();
    // The threads use local variables of this function by reference and fill the error list, so
    // they must end before the list is read or the function returns. Destroying a std::thread that
    // was not joined would also end the program.
    for (std::thread& t : helfer)
        t.join();
    // Going by index and not by the order of finishing keeps the messages in the participants'
    // order, and of several failures the one with the lowest index is reported.
    for (std::size_t i = 0; i < probanden.size(); ++i) {
        if (!fehlerJeBild[i].isEmpty()) {
            fehler = fehlerJeBild[i];
            return false;
        }
        meldungen.append(
            geschrieben(QDir(bilderZiel).filePath(QStringLiteral("Probanden/") + dateien[i])));
    }
    // Without participants there are no groups to average and no axes worth drawing. The run still
    // succeeds, with an empty picture folder.
    if (probanden.empty())
        return true;

    const QStringList gruppen = Gruppen(studie.aufbau);
    const Diagramm mittel = gruppenDiagramm(studie, gruppen);
    double yVon = 0, yBis = 1;
    const std::vector<Punktdiagramm> gewinne = gewinnDiagramme(studie, gruppen, yVon, yBis);
    // Five per cent of the range as a margin, so that points at the extremes do not sit on the
    // frame: -2 to 8 becomes -2.5 to 8.5. It is computed before either end is moved.
    const double rand = (yBis - yVon) * 0.05;
    yVon -= rand;
    yBis += rand;

    const QSizeF kurvenGroesse(1100, 640);
    const QString kurvenBasis = QDir(bilder).filePath(QStringLiteral("Gruppen"));
    if (!BildSpeichern(
            kurvenBasis, kurvenGroesse, mittel.titel, beschreibung,
            [&](QPainter& m) {
                DiagrammZeichnen(m, QRectF(QPointF(0, 0), kurvenGroesse), mittel, yMax, 1.0);
            },
            &fehler))
        return false;
    meldungen.append(geschrieben(QDir(bilderZiel).filePath(QStringLiteral("Gruppen"))));

    // The width grows with the number of groups, counting at least two: one or two groups give
    // 520, three give 680. Each step from session to session takes this width once, so two steps
    // with three groups make a picture 1360 wide.
    const double gewinnBreite =
        200.0 + 160.0 * static_cast<double>(std::max<qsizetype>(gruppen.size(), 2));
    if (!gewinne.empty()) {
        const QSizeF groesse(gewinnBreite * static_cast<double>(gewinne.size()), 640);
        const QString basis = QDir(bilder).filePath(QStringLiteral("Offline-Gewinn"));
        if (!BildSpeichern(
                basis, groesse, QStringLiteral("Offline-Gewinn je Gruppe"),
                QStringLiteral("Offline-Gewinn je Proband und Gruppe"),
                [&](QPainter& m) {
                    for (std::size_t i = 0; i < gewinne.size(); ++i)
                        PunktdiagrammZeichnen(m,
                                              QRectF(gewinnBreite * static_cast<double>(i), 0,
                                                     gewinnBreite, groesse.height()),
                                              gewinne[i], yVon, yBis, 1.0);
                },
                &fehler))
            return false;
        meldungen.append(geschrieben(QDir(bilderZiel).filePath(QStringLiteral("Offline-Gewinn"))));
    }

    // The mean curves stand on the left, the gain plots beside them, and 50 units are added on top
    // for the title. With three groups and two steps that is 1100 + 1360 = 2460 by 690.
    const QSizeF uebersicht(kurvenGroesse.width() +
                                gewinnBreite * static_cast<double>(gewinne.size()),
                            kurvenGroesse.height() + 50);
    const QString basis = QDir(bilder).filePath(QStringLiteral("Uebersicht"));
    // A list that holds nothing but one empty name means that nobody was given a group, so the
    // title leaves the number of groups out instead of speaking of one group.
    const bool ohneGruppen = gruppen == QStringList{QString()};
    const QString titel =
        ohneGruppen
            ? QStringLiteral("Übersicht: %1 Probanden").arg(studie.aufbau.probanden.size())
            : QStringLiteral("Übersicht: %1 Probanden in %2 %3")
                  .arg(studie.aufbau.probanden.size())
                  .arg(gruppen.size())
                  .arg(gruppen.size() == 1 ? QStringLiteral("Gruppe") : QStringLiteral("Gruppen"));
    if (!BildSpeichern(
            basis, uebersicht, titel, beschreibung,
            [&](QPainter& m) {
                m.setPen(QColor(0x22, 0x22, 0x22));
                QFont f(QStringLiteral("Liberation Sans"));
                f.setPixelSize(22);
                f.setBold(true);
                m.setFont(f);
                m.drawText(QRectF(0, 8, uebersicht.width(), 34), Qt::AlignCenter, titel);
                DiagrammZeichnen(m, QRectF(0, 50, kurvenGroesse.width(), kurvenGroesse.height()),
                                 mittel, yMax, 1.0);
                for (std::size_t i = 0; i < gewinne.size(); ++i)
                    PunktdiagrammZeichnen(
                        m,
                        QRectF(kurvenGroesse.width() + gewinnBreite * static_cast<double>(i), 50,
                               gewinnBreite, kurvenGroesse.height()),
                        gewinne[i], yVon, yBis, 1.0);
            },
            &fehler))
        return false;
    meldungen.append(geschrieben(QDir(bilderZiel).filePath(QStringLiteral("Uebersicht"))));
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
        // Agreeing lines go to standard output and the others to standard error, so a caller who
        // looks at the error stream alone still sees each disagreement.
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
    // Returns a copy of the result gathered so far, so notes from the reading or the sheet still
    // reach the user beside the reason for the refusal.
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
    a.fehler.append(gelesen.hinweise);
    Studie studie;
    studie.sitzungen = std::move(gelesen.daten);
    studie.n = o.n;
    QString fehler;
    if (!o.studienbogen.isEmpty()) {
        // Both would assign sessions to participants, and they could contradict each other. The
        // combination is refused rather than one of them ignored without a word.
        if (!o.paare.empty())
            return ablehnen(QStringLiteral("Mit einem Studienbogen (--studie) gibt es keine Paare "
                                           "(--paar, --paare): der Bogen ordnet die Sitzungen "
                                           "den Probanden zu. Nichts wurde geschrieben."));
        Studienbogen bogen;
        if (!bogenLesen(o.studienbogen, bogen, a.fehler, fehler))
            return ablehnen(fehler);
        studie.aufbau = AufbauNachBogen(bogen, studie.sitzungen);
    } else {
        if (!paarePruefen(studie.sitzungen, o.paare, fehler))
            return ablehnen(fehler);
        studie.aufbau = AufbauNachPaaren(o.paare, studie.sitzungen);
    }
    a.fehler.append(studie.aufbau.hinweise);

    // Pushed in the order of the sessions, which is what makes entry i belong to session i.
    // Skipping a session here would shift the figures of the ones after it.
    for (const Sitzung& s : studie.sitzungen)
        studie.kennwerte.push_back(KennwerteBerechnen(s, o.n));
    // Needs the participants and the trial counts, so it can run only after both have been filled
    // in.
    a.fehler.append(kurzeSitzungen(studie));

    // Everything is built beside the targets and only said once it stands in their place.
    BidsExport bids;
    Neubau ziel;
    Neubau bidsZiel;
    QStringList geschriebenes;
    // Adds the closing words that the messages of the writing steps lack. bogenLesen and
    // paarePruefen put them into their own messages and therefore go through ablehnen directly.
    const auto scheitern = [&](const QString& grund) {
        return ablehnen(grund + QStringLiteral(" Nichts wurde geschrieben."));
    };
    if (!zieleVorbereiten(o, studie, studie.aufbau, bids, ziel, bidsZiel, fehler))
        return ablehnen(fehler);
    if (!tabellenSchreiben(studie, o, ziel.ort(), geschriebenes, fehler))
        return scheitern(fehler);
    if (!o.ohneBilder && !lernkurvenSchreiben(studie, ziel.ort(), o.ziel, geschriebenes, fehler))
        return scheitern(fehler);
    if (!o.bids.isEmpty()) {
        if (!bids.schreiben(bidsZiel.ort(), studie.sitzungen, studie.kennwerte, studie.aufbau,
                            fehler))
            return scheitern(fehler);
        geschriebenes.append(QStringLiteral("BIDS-Export geschrieben: %1").arg(anzeige(o.bids)));
    }
    if (!zieleEinsetzen(o, ziel, bidsZiel, fehler))
        return scheitern(fehler);
    a.meldungen.append(geschriebenes);

    pruefzeilenMelden(studie, a);
    return a;
}

} // namespace korvelin::auswertung
