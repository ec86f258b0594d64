#include "auswertung/Einlesen.h"
#include "auswertung/Programmdatei.h"
#include "platform/Systemgrund.h"
#include "results/Ablageordner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

// Folder discovery: the files of each Auswertungen folder, paired into sessions.
namespace korvelin::auswertung {

namespace {

// The file names of one Auswertungen folder: its results files and those in Tastenzeiten.
struct Ordnerinhalt {
    QDir ordner;
    QDir tastenOrdner;
    QStringList ergebnisse;
    QStringList tasten;
};

bool ordnerAuflisten(const QString& o, Ordnerinhalt& inhalt, QString& meldung)
{
    if (!QFileInfo(o).isDir()) {
        meldung = QStringLiteral("„%1“ ist kein Ordner.").arg(Anzeige(o));
        return false;
    }
    inhalt.ordner = QDir(o);
    inhalt.ergebnisse =
        inhalt.ordner.entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::System, QDir::Name);
    inhalt.tastenOrdner = QDir(inhalt.ordner.filePath(OrdnerTastenzeiten));
    inhalt.tasten = inhalt.tastenOrdner.exists()
                        ? inhalt.tastenOrdner.entryList({QStringLiteral("*.csv")},
                                                        QDir::Files | QDir::System, QDir::Name)
                        : QStringList();
    if (inhalt.ergebnisse.isEmpty() && inhalt.tasten.isEmpty()) {
        meldung = QStringLiteral("In „%1“ liegt weder eine Ergebnisdatei noch eine "
                                 "Tastenzeiten-Datei.")
                      .arg(Anzeige(o));
        // The program's folder given instead of the results folder beside the program.
        const QString auswertungen = inhalt.ordner.filePath(OrdnerAuswertungen);
        if (QFileInfo(auswertungen).isDir())
            meldung += QStringLiteral(" Gemeint ist wohl „%1“.").arg(Anzeige(auswertungen));
        return false;
    }
    return true;
}

// What reading the folders found wrong, every file of it, and the notes on the files read.
struct Befunde {
    QStringList fehler;
    QStringList hinweise;
};

template <typename Daten>
void dateiEinlesen(const QString& pfad, Gelesen<Daten> (*lesen)(const QByteArray&, const QString&),
                   std::optional<Daten>& ziel, Befunde& befunde)
{
    const auto bytes = DateiLesen(pfad);
    if (!bytes.ok) {
        befunde.fehler.append(bytes.meldung);
        return;
    }
    auto gelesen = lesen(bytes.daten, pfad);
    if (!gelesen.ok) {
        befunde.fehler.append(gelesen.meldung);
        return;
    }
    befunde.hinweise.append(gelesen.hinweise);
    ziel = std::move(gelesen.daten);
}

// The results file and the keystroke-times file of one file name, as far as there are; false
// when one of them could not be read.
bool sitzungLesen(const Ordnerinhalt& inhalt, const QString& dateiname, Sitzung& s,
                  Befunde& befunde)
{
    const qsizetype vorher = befunde.fehler.size();
    if (inhalt.ergebnisse.contains(dateiname))
        dateiEinlesen(inhalt.ordner.filePath(dateiname),
                      s.unterbrochen ? &UnterbrochenLesen : &ErgebnisdateiLesen, s.ergebnis,
                      befunde);
    if (inhalt.tasten.contains(dateiname))
        dateiEinlesen(inhalt.tastenOrdner.filePath(dateiname), &TastenzeitenLesen, s.tasten,
                      befunde);
    if (befunde.fehler.size() != vorher)
        return false;
    // The name as the run stored it; a keystroke file without rows only has its file name.
    if (s.ergebnis)
        s.name = s.ergebnis->proband;
    else if (s.tasten && !s.tasten->zeilen.empty())
        s.name = s.tasten->proband;
    else
        s.name = QFileInfo(dateiname).completeBaseName();
    if (s.unterbrochen)
        s.name += UnterbrochenZusatz;
    return true;
}

// The sessions of one folder; `herkunft` knows every name read so far and the file it came from.
// What cannot be read, and a name read twice, goes to `befunde`.
void ordnerSitzungen(const Ordnerinhalt& inhalt, const QString& o, bool unterbrochen,
                     QHash<QString, QString>& herkunft, std::vector<Sitzung>& sitzungen,
                     Befunde& befunde)
{
    QStringList namen = inhalt.ergebnisse;
    for (const QString& n : inhalt.tasten) {
        if (!namen.contains(n))
            namen.append(n);
    }
    for (const QString& dateiname : namen) {
        Sitzung s;
        s.ordner = o;
        s.unterbrochen = unterbrochen;
        if (!sitzungLesen(inhalt, dateiname, s, befunde))
            continue;
        const QString pfad = s.ergebnis ? s.ergebnis->pfad : s.tasten->pfad;
        if (herkunft.contains(s.name)) {
            befunde.fehler.append(QStringLiteral("Der Name „%1“ kommt zweimal vor: in „%2“ und in "
                                                 "„%3“. Bitte nur einen der Ordner angeben.")
                                      .arg(s.name, Anzeige(herkunft.value(s.name)), Anzeige(pfad)));
            continue;
        }
        herkunft.insert(s.name, pfad);
        sitzungen.push_back(std::move(s));
    }
}

} // namespace

Gelesen<QByteArray> DateiLesen(const QString& pfad, qint64 hoechstens)
{
    // A link whose target is gone (a disconnected share) is reported, a device or pipe is
    // never opened (it could block).
    const QFileInfo info(pfad);
    if (info.isSymLink() && !info.exists()) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: die Verknüpfung zeigt auf „%2“, "
                               "das es nicht gibt.")
                    .arg(Anzeige(pfad), Anzeige(info.symLinkTarget())),
                {}};
    }
    if (info.exists() && !info.isFile()) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: keine gewöhnliche Datei.")
                    .arg(Anzeige(pfad)),
                {}};
    }
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly)) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                    .arg(Anzeige(pfad), SystemGrund(datei.errorString())),
                {}};
    }
    if (datei.size() > hoechstens) {
        return {false,
                QStringLiteral("„%1“ wird nicht gelesen: mit %2 MB größer als jede Datei des "
                               "Programms (höchstens %3 MB).")
                    .arg(Anzeige(pfad))
                    .arg(datei.size() / (1024 * 1024))
                    .arg(hoechstens / (1024 * 1024)),
                {}};
    }
    // Read no more than allowed even where the file grew after the check.
    QByteArray bytes = datei.read(hoechstens + 1);
    if (bytes.size() > hoechstens) {
        return {false,
                QStringLiteral("„%1“ wird nicht gelesen: größer als jede Datei des Programms "
                               "(höchstens %2 MB).")
                    .arg(Anzeige(pfad))
                    .arg(hoechstens / (1024 * 1024)),
                {}};
    }
    if (datei.error() != QFileDevice::NoError) {
        return {false,
                QStringLiteral("„%1“ kann nicht gelesen werden: %2")
                    .arg(Anzeige(pfad), SystemGrund(datei.errorString())),
                {}};
    }
    return {true, {}, std::move(bytes)};
}

Gelesen<std::vector<Sitzung>> OrdnerLesen(const QStringList& ordner)
{
    Gelesen<std::vector<Sitzung>> r;
    Befunde befunde;
    QHash<QString, QString> herkunft; // name -> file that brought it
    for (const QString& o : ordner) {
        const bool selbst = QFileInfo(o).fileName() == OrdnerUnterbrochen;
        Ordnerinhalt inhalt;
        QString meldung;
        if (!ordnerAuflisten(o, inhalt, meldung)) {
            befunde.fehler.append(meldung);
            continue;
        }
        ordnerSitzungen(inhalt, o, selbst, herkunft, r.daten, befunde);
        // Interrupted runs beside the complete ones, when there are any.
        const QString u = QDir(o).filePath(OrdnerUnterbrochen);
        QString leer;
        Ordnerinhalt unterbrochen;
        if (!selbst && QFileInfo(u).isDir() && ordnerAuflisten(u, unterbrochen, leer))
            ordnerSitzungen(unterbrochen, u, true, herkunft, r.daten, befunde);
    }
    r.hinweise = befunde.hinweise;
    if (befunde.fehler.size() == 1) {
        r.meldung = befunde.fehler.front();
        return r;
    }
    if (!befunde.fehler.isEmpty()) {
        // All of them at once: one run of the program finds every file to mend.
        r.meldung = QStringLiteral("%1 Dateien oder Ordner können nicht ausgewertet werden:\n  ")
                        .arg(befunde.fehler.size()) +
                    befunde.fehler.join(QStringLiteral("\n  "));
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace korvelin::auswertung
