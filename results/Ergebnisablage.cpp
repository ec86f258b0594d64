/*
 * Saves a run as a results file and a keystroke-times file, without overwriting an earlier file of
 * the same name. schreiben prepares the folders and passes on to inOrdnerSchreiben, which builds
 * each file as an Entwurf and then commits it; the Schreibergebnis names the files still missing.
 * On failure, fehlschlagBehandeln takes that result and asks for other folders until the missing
 * files are saved or given up. If the program is asked to end meanwhile, the same missing files go
 * once into a new emergency folder through notkopieMelden and notkopieSchreiben.
 */
#include "results/Ergebnisablage.h"

#include "platform/Dateigrenzen.h"
#include "platform/Programmende.h"
#include "results/Ergebnisdatei.h"
#include "results/Haltepunkt.h"
#include "results/Laufjournal.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <functional>
#include <memory>
#include <utility>

namespace korvelin {

namespace {

// Hyphens separate the time parts because Windows allows no colon in file names. The pattern must
// stay as long as the text it produces (19 characters here), since DateiablageIn uses its size as
// the length of a time stamp.
const QString Zeitformat = QStringLiteral("yyyy-MM-dd HH-mm-ss");
// Bounds the search for a free name, both for earlier files moved aside and for emergency folders.
// DateiablageIn counts its digits into the room a name needs, so a longer number shortens what is
// left for the name itself.
constexpr int kHoechsterZaehler = 999;

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

Dateiergebnis ordnerSicherstellen(const QString& pfad)
{
    if (ordnerExistiert(pfad))
        return {};
    return ordnerAnlegen(pfad);
}

// A file written completely beside its target before it takes the target's name. Every step
// goes by names inside the folder and never through a link: a link at the target's name is
// moved aside like any earlier file, and the new file is an ordinary one.
class Entwurf {
public:
    // Does all the writing up front. A failure is not thrown but kept in m_ergebnis, and
    // festschreiben returns it before touching the target, so an earlier file stays where it is
    // when the new one could not be written.
    Entwurf(const Ordnerzugang& ordner, QString name,
            const std::function<bool(Textschreiber&)>& inhalt)
        : m_ordner(ordner), m_name(std::move(name)), m_ziel(ordner.pfadVon(m_name))
    {
        if (!m_ordner.ok()) {
            m_ergebnis = m_ordner.fehler();
            return;
        }
        // A folder is refused here, before anything is written; any other entry of that name is
        // left for festschreiben to move aside.
        if (m_ordner.eintrag(m_name) == Eintrag::Ordner) {
            m_ergebnis = Dateiergebnis::fehler(
                QStringLiteral("Die Datei „%1“ konnte nicht angelegt werden: Dort steht ein "
                               "Ordner dieses Namens.")
                    .arg(anzeige(m_ziel)));
            return;
        }
        if (auto r = m_ordner.neueDatei(m_name, m_datei, m_entwurf); !r.ok) {
            m_ergebnis = Dateiergebnis::fehler(
                QStringLiteral("Die Datei „%1“ konnte nicht angelegt werden: %2")
                    .arg(anzeige(m_ziel), r.meldung));
            return;
        }
        // The bytes are flushed and synced to disk before the file gets its name.
        Textschreiber schreiber(m_datei, m_ziel);
        // The callback's return value is not used. The outcome is read from the writer after
        // schliessen, so that errors which show up only on closing count as well.
        inhalt(schreiber);
        schreiber.schliessen();
        m_datei.close();
        m_ergebnis = schreiber.ergebnis();
        if (!m_ergebnis.ok)
            verwerfen();
    }
    // Covers every way out without a commit: a draft that never got its final name is removed.
    // After a successful rename m_entwurf is empty and nothing happens.
    ~Entwurf() { verwerfen(); }
    Entwurf(const Entwurf&) = delete;
    Entwurf& operator=(const Entwurf&) = delete;

    const Dateiergebnis& ergebnis() const { return m_ergebnis; }

    // Moves an earlier entry of the target's name into the subfolder `ersetzt`, then gives
    // the new file its name.
    Dateiergebnis festschreiben(const QString& ersetzt, const QString& stamm)
    {
        if (!m_ergebnis.ok)
            return m_ergebnis;
        // The target is looked up again at commit time, so an entry that appeared while the draft
        // was being written is moved aside too. The subfolder is created only when there is
        // something to put in it.
        if (m_ordner.eintrag(m_name) != Eintrag::Keiner) {
            const Ordnerzugang ersetztOrdner = m_ordner.unterordner(ersetzt, true);
            if (!ersetztOrdner.ok())
                return ersetztOrdner.fehler();
            if (auto r = beiseiteLegen(ersetztOrdner, stamm); !r.ok)
                return r;
        }
        // Must follow the moving aside, which frees the name. If this rename fails, the earlier
        // file is found in the subfolder, and the destructor removes the draft.
        if (auto r = m_ordner.umbenennen(m_entwurf, m_ordner, m_name); !r.ok) {
            return Dateiergebnis::fehler(
                QStringLiteral("Die Datei „%1“ konnte nicht gespeichert werden: %2")
                    .arg(anzeige(m_ziel), r.meldung));
        }
        // Cleared as soon as the rename has succeeded, since the draft's name no longer belongs to
        // this object. The folder sync comes after it: if that fails, the caller gets an error
        // although the file already bears its name.
        m_entwurf.clear();
        return m_ordner.sichern();
    }

private:
    void verwerfen()
    {
        if (m_entwurf.isEmpty())
            return;
        m_ordner.entfernen(m_entwurf);
        m_entwurf.clear();
    }

    Dateiergebnis beiseiteLegen(const Ordnerzugang& ersetztOrdner, const QString& stamm)
    {
        // The stamp is the earlier file's own modification time, not the time of the move, so it
        // has to be read before the rename takes the file away from m_name.
        const QString zeit = m_ordner.geaendert(m_name).toLocalTime().toString(Zeitformat);
        // Never overwrite what is already there: the rename refuses an existing name.
        for (int n = 1; n <= kHoechsterZaehler; ++n) {
            const QString name = Ergebnisablage::ErsetztName(stamm, zeit, n);
            if (ersetztOrdner.eintrag(name) != Eintrag::Keiner)
                continue;
            const Dateiergebnis r = m_ordner.umbenennen(m_name, ersetztOrdner, name);
            if (r.ok)
                return ersetztOrdner.sichern();
            // Tells two kinds of failure apart. If the name exists now, something took it after
            // the check above, and the next number is tried. If it is still free, the rename
            // failed for another reason that a new number would not cure, so it is reported.
            if (ersetztOrdner.eintrag(name) == Eintrag::Keiner) {
                return Dateiergebnis::fehler(
                    QStringLiteral("Die frühere Datei „%1“ konnte nicht nach „%2“ verschoben "
                                   "werden: %3")
                        .arg(anzeige(m_ziel), anzeige(ersetztOrdner.pfadVon(name)), r.meldung));
            }
        }
        return Dateiergebnis::fehler(
            QStringLiteral("Die frühere Datei „%1“ konnte nicht verschoben werden: Im Ordner "
                           "„%2“ ist kein freier Name mehr.")
                .arg(anzeige(m_ziel), anzeige(ersetztOrdner.pfad())));
    }

    // Only a reference: the folder access must outlive the draft, because the destructor may still
    // remove a file through it. inOrdnerSchreiben therefore keeps the folder in a wider scope than
    // the Entwurf.
    const Ordnerzugang& m_ordner;
    // Must stay declared before m_ziel: members are initialised in this order, and m_ziel is
    // computed from m_name after the constructor's parameter has been moved from.
    QString m_name;
    QString m_ziel;
    // Name of the temporary file while this object has to remove it; empty means there is nothing
    // to clean up.
    QString m_entwurf;
    QFile m_datei;
    Dateiergebnis m_ergebnis;
};

void (*haltepunkt)(Haltepunkt) = nullptr;

} // namespace

void HaltepunktSetzen(void (*halt)(Haltepunkt))
{
    haltepunkt = halt;
}

// Called after a file has been committed and its folder synced, and not for a file that failed.
// Without a function set it does nothing.
void HaltepunktErreicht(Haltepunkt punkt)
{
    if (haltepunkt)
        haltepunkt(punkt);
}

Ergebnisablage::Ergebnisablage(QString programmordner, Rueckfrage& rueckfrage)
    : Ergebnisablage(Ablageort{Ablageort::Art::Programmordner, std::move(programmordner), {}},
                     rueckfrage)
{
}

Ergebnisablage::Ergebnisablage(Ablageort ort, Rueckfrage& rueckfrage)
    : m_ort(std::move(ort)), m_rueckfrage(rueckfrage)
{
}

QString Ergebnisablage::auswertungsordner() const
{
    return QDir(m_ort.ordner).filePath(OrdnerAuswertungen);
}

QString Ergebnisablage::ErsetztName(const QString& stamm, const QString& zeit, int n)
{
    // Both values go into one arg call on purpose. Chained calls would also replace place markers
    // inside the inserted text, so a stem such as "P%2" would swallow the time stamp. With stem
    // P7, n = 1 gives "P7 zeit.csv" and n = 2 gives "P7 zeit (2).csv", where zeit is the stamp.
    return n == 1 ? QStringLiteral("%1 %2.csv").arg(stamm, zeit)
                  : QStringLiteral("%1 %2 (%3).csv").arg(stamm, zeit, QString::number(n));
}

Dateiablage Ergebnisablage::dateiablage() const
{
    // With no base folder set, an empty path is passed on instead of a relative one, and
    // DateiablageIn then leaves tiefsterOrdner unset.
    return DateiablageIn(m_ort.ordner.isEmpty() ? QString() : auswertungsordner());
}

// Gathers the system's limits and the room the program's own additions take from them. The
// addition is measured by building a real name with an empty stem: a space, 19 characters of time
// stamp, " (999)" and ".csv" make 1 + 19 + 6 + 4 = 30.
Dateiablage Ergebnisablage::DateiablageIn(const QString& auswertungsordner)
{
    const Dateigrenzen grenzen = DateigrenzenDesSystems();
    Dateiablage a;
    a.system = grenzen.system;
    a.utf16 = grenzen.utf16;
    a.hoechstensName = grenzen.hoechstensName;
    a.hoechstensPfad = grenzen.hoechstensPfad;
    // The longest name of all: an earlier file in Ersetzt with the highest counter (the
    // temporary files, name.csv.XXXXXX, are shorter).
    a.zusatz = static_cast<int>(
        ErsetztName(QString(), QString(Zeitformat.size(), u'0'), kHoechsterZaehler).size());
    // The deepest folder is that of the earlier keystroke files of a recovered run.
    if (!auswertungsordner.isEmpty()) {
        a.tiefsterOrdner =
            anzeige(QDir(auswertungsordner)
                        .filePath(OrdnerUnterbrochen + QLatin1Char('/') + OrdnerTastenzeiten +
                                  QLatin1Char('/') + OrdnerErsetzt));
    }
    return a;
}

// Replaces separators and the null character, so that the name stays a single entry in its folder:
// "A/B" becomes "A_B.csv". The ending must keep its four characters, because inOrdnerSchreiben
// cuts off exactly that many to get the stem.
QString Ergebnisablage::Dateiname(const QString& proband)
{
    QString name = proband;
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0))
            c = QLatin1Char('_');
    }
    return name + QStringLiteral(".csv");
}

Schreibergebnis Ergebnisablage::schreiben(const Laufdaten& daten)
{
    // Only a place of the kind Dokumente has its base folder created. For the other kind a missing
    // folder is an error, reported by the check further down.
    if (m_ort.art == Ablageort::Art::Dokumente && !m_ort.ordner.isEmpty() &&
        !ordnerExistiert(m_ort.ordner)) {
        // The documents folder and Korvelin inside it may not exist yet on a new account.
        errno = 0;
        // mkpath returns only true or false, so the reason is taken from errno. It is zeroed
        // beforehand to keep an older error from being reported, and copied at once because later
        // calls may change it.
        if (!QDir().mkpath(m_ort.ordner)) {
            const int nummer = errno;
            return {false, QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
                               .arg(anzeige(m_ort.ordner),
                                    nummer != 0 ? systemGrund(nummer)
                                                : QStringLiteral("unbekannter Grund"))};
        }
    }
    if (m_ort.ordner.isEmpty() || !ordnerExistiert(m_ort.ordner)) {
        return {false, QStringLiteral("Der Programmordner „%1“ wurde nicht gefunden.")
                           .arg(anzeige(m_ort.ordner))};
    }
    const QString ordner = auswertungsordner();
    if (auto r = ordnerSicherstellen(ordner); !r.ok)
        return {false, r.meldung};
    return inOrdnerSchreiben(ordner, daten);
}

Schreibergebnis Ergebnisablage::inOrdnerSchreiben(const QString& ordner, const Laufdaten& daten,
                                                  Dateien welche)
{
    // The opened folder is a temporary that lives until the inner call returns, which is long
    // enough for the drafts referring to it. Whether it opened is not checked here: the Entwurf
    // constructor takes over its error.
    return inOrdnerSchreiben(Ordnerzugang::oeffnen(ordner), daten, welche,
                             Dateiname(daten.einstellungen.Proband));
}

// Tries each requested file on its own, so a failure of the first does not stop the second. A file
// that was not requested keeps its default result, which counts as success. The returned set holds
// only what is still missing, so a retry does not write a saved file again.
Schreibergebnis Ergebnisablage::inOrdnerSchreiben(const Ordnerzugang& auswertungen,
                                                  const Laufdaten& daten, Dateien welche,
                                                  const QString& name)
{
    // "P7.csv" becomes "P7". The name must therefore end in a four-character extension.
    const QString stamm = name.chopped(4);
    const QString ergebnisPfad = auswertungen.pfadVon(name);
    const QString tastenPfad = QDir(auswertungen.pfadVon(OrdnerTastenzeiten)).filePath(name);

    // The results file first: it is the one the laboratory cannot do without.
    Dateiergebnis e;
    if (welche != Dateien::Tastenzeiten) {
        Entwurf ergebnis(auswertungen, name,
                         [&](Textschreiber& aus) { return ErgebnisdateiSchreiben(aus, daten); });
        e = ergebnis.festschreiben(OrdnerErsetzt, stamm);
        if (e.ok)
            HaltepunktErreicht(Haltepunkt::ErgebnisdateiFestgeschrieben);
    }
    Dateiergebnis t;
    if (welche != Dateien::Ergebnisdatei) {
        const Ordnerzugang tasten = auswertungen.unterordner(OrdnerTastenzeiten, true);
        t = tasten.fehler();
        if (t.ok) {
            Entwurf tastenzeiten(tasten, name, [&](Textschreiber& aus) {
                return TastenzeitenSchreiben(aus, daten);
            });
            t = tastenzeiten.festschreiben(OrdnerErsetzt, stamm);
            if (t.ok)
                HaltepunktErreicht(Haltepunkt::TastenzeitenFestgeschrieben);
        }
    }
    if (e.ok && t.ok)
        return {};
    // Both can fail only if both were requested, so welche is Beide here.
    if (!e.ok && !t.ok) {
        return {false, e.meldung + QStringLiteral("\n\n") + t.meldung, welche};
    }
    // One of the two is saved: the message says which is missing, where and why.
    if (!t.ok) {
        QString meldung = QStringLiteral("Die Tastenzeiten „%1“ wurden nicht gespeichert.\n\n%2")
                              .arg(anzeige(tastenPfad), t.meldung);
        // The other file is mentioned only if this call wrote it. On a retry for one file, nothing
        // is said of the one saved earlier, which may lie in a different folder.
        if (welche == Dateien::Beide)
            meldung += QStringLiteral("\n\nDie Ergebnisdatei „%1“ wurde gespeichert.")
                           .arg(anzeige(ergebnisPfad));
        return {false, meldung, Dateien::Tastenzeiten};
    }
    QString meldung = QStringLiteral("Die Ergebnisdatei „%1“ wurde nicht gespeichert.\n\n%2")
                          .arg(anzeige(ergebnisPfad), e.meldung);
    if (welche == Dateien::Beide)
        meldung += QStringLiteral("\n\nDie Tastenzeiten „%1“ wurden gespeichert.")
                       .arg(anzeige(tastenPfad));
    return {false, meldung, Dateien::Ergebnisdatei};
}

namespace {

// What the save-elsewhere dialog says of the files still missing.
struct Fehltexte {
    QString ordnerFrage;
    QString verwerfenFrage;
    // Still contains %1 for the folder, which fehlschlagBehandeln fills in once the files are
    // saved; verwerfenFrage already has the participant's name in it.
    QString gespeichert;
};

Fehltexte fehltexte(Dateien fehlt, const QString& proband)
{
    switch (fehlt) {
    case Dateien::Ergebnisdatei:
        return {QStringLiteral("Bitte einen anderen Ordner wählen, in dem die Ergebnisdatei "
                               "gespeichert wird."),
                QStringLiteral("Die Ergebnisdatei von „%1“ ist nicht gespeichert (die "
                               "Tastenzeiten wurden gespeichert). Soll sie wirklich verworfen "
                               "werden?")
                    .arg(proband),
                QStringLiteral("Die Ergebnisdatei wurde im Ordner „%1“ gespeichert.")};
    case Dateien::Tastenzeiten:
        return {QStringLiteral("Bitte einen anderen Ordner wählen, in dem die Tastenzeiten "
                               "gespeichert werden."),
                QStringLiteral("Die Tastenzeiten von „%1“ sind nicht gespeichert (die "
                               "Ergebnisdatei wurde gespeichert). Sollen sie wirklich verworfen "
                               "werden?")
                    .arg(proband),
                QStringLiteral("Die Tastenzeiten wurden im Ordner „%1“ gespeichert.")};
    case Dateien::Beide:
        break;
    }
    return {QStringLiteral("Bitte einen anderen Ordner wählen, in dem die Ergebnisse gespeichert "
                           "werden."),
            QStringLiteral("Die Ergebnisse von „%1“ sind nicht vollständig gespeichert. Sollen "
                           "sie wirklich verworfen werden?")
                .arg(proband),
            QStringLiteral("Die Ergebnisse wurden im Ordner „%1“ gespeichert.")};
}

} // namespace

QStringList Ergebnisablage::NotkopieOrte()
{
    QStringList orte;
    // Keeps the order of the calls, which is the order in which notkopieSchreiben tries the
    // places. Empty, relative and repeated paths are dropped, so one folder is not tried twice.
    const auto dazu = [&orte](const QString& ort) {
        if (!ort.isEmpty() && QDir::isAbsolutePath(ort) && !orte.contains(ort))
            orte.append(ort);
    };
    dazu(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
#ifdef Q_OS_UNIX
    // Qt resolves a relative TMPDIR (".", "tmp") against the current folder, wherever the
    // program was started from: then the system's own temporary folder.
    const QString tmpdir = qEnvironmentVariable("TMPDIR");
    // Unset or "/var/x" leads to Qt's temporary folder, while "tmp" leads to /tmp.
    dazu(tmpdir.isEmpty() || QDir::isAbsolutePath(tmpdir) ? QDir::tempPath()
                                                          : QStringLiteral("/tmp"));
#else
    dazu(QDir::tempPath());
#endif
    return orte;
}

// Tries the places in order and returns the first new folder that took all the requested files.
// `fehler` is set only when none did, and then holds the collected reasons, one after another.
std::optional<QString> Ergebnisablage::notkopieSchreiben(const Laufdaten& daten, Dateien welche,
                                                         const QStringList& orte, QString& fehler)
{
    const QString zeit = QDateTime::currentDateTime().toString(Zeitformat);
    QStringList gruende;
    for (const QString& ort : orte) {
        if (ort.isEmpty() || QDir::isRelativePath(ort)) {
            gruende.append(QStringLiteral("„%1“ ist kein vollständiger Pfad eines Ordners.")
                               .arg(anzeige(ort)));
            continue;
        }
        // A folder of its own, never one that is there already.
        QString ordner;
        for (int n = 1; n <= kHoechsterZaehler && ordner.isEmpty(); ++n) {
            const QString name = n == 1
                                     ? QStringLiteral("Korvelin-Notkopie %1").arg(zeit)
                                     : QStringLiteral("Korvelin-Notkopie %1 (%2)").arg(zeit).arg(n);
            const QString kandidat = QDir(ort).filePath(name);
            // exists follows links and says false for one whose target is gone, so links are asked
            // for separately.
            if (QFileInfo::exists(kandidat) || QFileInfo(kandidat).isSymLink())
                continue;
            // mkpath creates the place itself if it is missing. A failure ends the search here, as
            // another number would not help; `ordner` stays empty and the outer loop goes on to
            // the next place.
            if (!QDir().mkpath(ort) || !QDir().mkdir(kandidat)) {
                gruende.append(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden.")
                                   .arg(anzeige(kandidat)));
                break;
            }
            // The new folder's name on disk, before the copy in it counts as saved.
            ordnerSichern(ort);
            ordner = kandidat;
        }
        if (ordner.isEmpty())
            continue;
        // Each place gets the full set again, even if an earlier one took one of the files, so
        // that the folder returned holds everything asked for.
        const Schreibergebnis r = inOrdnerSchreiben(ordner, daten, welche);
        if (r.ok)
            return ordner;
        gruende.append(r.meldung);
    }
    fehler = gruende.join(QStringLiteral("\n"));
    return std::nullopt;
}

// Reports through the log instead of a dialog, since dialogs return at once when the program is
// ending. Returns whether the copy was saved.
bool Ergebnisablage::notkopieMelden(const Laufdaten& daten, Dateien welche) const
{
    QString fehler;
    const auto ordner = notkopieSchreiben(daten, welche, m_notkopieOrte, fehler);
    const QString proband = daten.einstellungen.Proband;
    if (ordner) {
        qCritical("Korvelin: %s",
                  qUtf8Printable(QStringLiteral("Programmende angefordert: Die nicht gespeicherten "
                                                "Ergebnisse von „%1“ wurden als Notkopie im "
                                                "Ordner „%2“ gespeichert.")
                                     .arg(proband, anzeige(*ordner))));
        return true;
    }
    QString text = QStringLiteral("Programmende angefordert: Die Ergebnisse von „%1“ konnten "
                                  "nirgends gespeichert werden: %2")
                       .arg(proband, fehler);
    // The run's journal stays: the next start makes the files of its trials from it.
    if (!daten.journal.isEmpty())
        text += QStringLiteral("\nDas Laufjournal „%1“ bleibt erhalten; der nächste Start "
                               "sichert daraus alle abgeschlossenen Durchgänge.")
                    .arg(anzeige(daten.journal));
    qCritical("Korvelin: %s", qUtf8Printable(text));
    return false;
}

// Returns true when the missing files were saved, were discarded with the user's consent, or went
// into an emergency copy. False comes back only when the program is ending and that copy failed
// too.
bool Ergebnisablage::fehlschlagBehandeln(const Laufdaten& daten, const Schreibergebnis& fehler)
{
    QString meldung = fehler.meldung;
    Dateien fehlt = fehler.fehlt;
    QString vorschlag = QDir::homePath();
    // A request to end the program makes every dialog return at once: the files still
    // missing then go to the emergency copy, once, and no question is asked any more.
    bool versucht = false;
    bool notkopieGespeichert = false;
    // Can be reached both from the handler for the program's end and from endet; `versucht` makes
    // the second call do nothing. It captures `fehlt` by reference and so copies what is missing
    // at that moment, not what was missing at the start.
    const auto notkopie = [&] {
        if (!std::exchange(versucht, true))
            notkopieGespeichert = notkopieMelden(daten, fehlt);
    };
    // Puts the previous handler back on every return. The one installed here refers to local
    // variables and must not outlive them; being declared after them, this object is destroyed
    // first.
    struct Wiederherstellen {
        std::function<void()> vorher;
        ~Wiederherstellen() { beiProgrammende(std::move(vorher)); }
    } wiederherstellen{beiProgrammende(notkopie)};
    // Has to be asked after each dialog before its answer is used: a dialog cut short by the
    // program's end looks like a cancelled one and must not lead to discarding.
    const auto endet = [&] {
        if (!programmendeAngefordert())
            return false;
        notkopie();
        return true;
    };
    for (;;) {
        if (endet())
            return notkopieGespeichert;
        const Fehltexte texte = fehltexte(fehlt, daten.einstellungen.Proband);
        m_rueckfrage.mitteilen(meldung + QStringLiteral("\n\n") + texte.ordnerFrage);
        // The inner loop repeats only the choice of folder, for a user who cancelled but did not
        // want to discard. A failed attempt leaves it, so that the outer loop shows the new
        // message first.
        for (;;) {
            if (endet())
                return notkopieGespeichert;
            const std::optional<QString> ordner = m_rueckfrage.ordnerWaehlen(vorschlag);
            if (endet())
                return notkopieGespeichert;
            if (!ordner) {
                const bool verwerfen = m_rueckfrage.verwerfenBestaetigen(texte.verwerfenFrage);
                if (endet())
                    return notkopieGespeichert;
                if (verwerfen)
                    return true;
                continue;
            }
            // Remembered even if saving there fails, so the next dialog starts from the last
            // choice.
            vorschlag = *ordner;
            Schreibergebnis r;
            // A chosen folder is not created if it is missing, and the files go directly into it,
            // without an Auswertungen folder in between.
            if (!ordnerExistiert(*ordner))
                r = {false,
                     QStringLiteral("Der Ordner „%1“ existiert nicht.").arg(anzeige(*ordner)),
                     fehlt};
            else
                r = inOrdnerSchreiben(*ordner, daten, fehlt);
            if (r.ok) {
                // Saved: nothing is left for an emergency copy.
                versucht = true;
                // Comes after `versucht` is set, because a request to end the program can arrive
                // while this dialog is open and would otherwise copy files that are already saved.
                m_rueckfrage.mitteilen(texte.gespeichert.arg(anzeige(*ordner)));
                return true;
            }
            meldung = r.meldung;
            // Narrows the next round. If both were missing and only the results file was saved
            // here, the next folder is asked for, and gets, just the keystroke times.
            fehlt = r.fehlt;
            break;
        }
    }
}

} // namespace korvelin
