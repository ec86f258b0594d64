#include "results/Dateijournal.h"

#include "platform/Dateidienste.h"
#include "platform/Systemgrund.h"
#include "results/Ablageordner.h"
#include "results/Ergebnisablage.h"
#include "results/Ergebnisdatei.h"
#include "results/Journalformat.h"
#include "settings/Einstellungen.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace korvelin {

namespace {

const QString OrdnerJournal = QStringLiteral(".Laufjournal");
const QString Endung = QStringLiteral(".journal");

QString anzeige(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad);
}

} // namespace

// The thread starts inside the initialiser list and locks the mutex at once, so m_faden has to
// stay the last member declared: the queue and the flags then exist before arbeiten() uses them.
Dateijournal::Dateijournal(QString auswertungsordner)
    : m_ordner(Arbeitsordner(auswertungsordner)), m_faden([this] { arbeiten(); })
{
}

// The flag is set under the mutex so that the worker cannot miss it between testing its condition
// and going to sleep. The join waits for the remaining writes and has to come before the members
// the worker uses are destroyed.
Dateijournal::~Dateijournal()
{
    {
        std::lock_guard lock(m_mutex);
        m_ende = true;
    }
    m_neu.notify_one();
    m_faden.join();
}

QString Dateijournal::Arbeitsordner(const QString& auswertungsordner)
{
    return QDir(auswertungsordner).filePath(OrdnerJournal);
}

void Dateijournal::beginnen(const Schnittstelle& einstellungen, const QDateTime& beginn,
                            Zeit beginnMonoton)
{
    einstellen(Art::Beginnen, journalformat::Kopf(einstellungen, beginn, beginnMonoton));
}

void Dateijournal::durchgangBeendet(const Journaldurchgang& durchgang)
{
    einstellen(Art::Anhaengen, journalformat::Durchgang(durchgang));
}

void Dateijournal::schliessen()
{
    einstellen(Art::Schliessen, {});
}

// The lock covers the push and no disk work. Jobs keep their order, which ausfuehren() relies on:
// a trial's record is dropped unless an earlier Beginnen has opened a file.
void Dateijournal::einstellen(Art art, QByteArray daten)
{
    {
        std::lock_guard lock(m_mutex);
        m_auftraege.push_back({art, std::move(daten)});
    }
    m_neu.notify_one();
}

void Dateijournal::abwarten()
{
    std::unique_lock lock(m_mutex);
    m_erledigt.wait(lock, [this] { return m_auftraege.empty() && !m_beschaeftigt; });
}

QString Dateijournal::pfad() const
{
    std::lock_guard lock(m_mutex);
    return m_pfad;
}

QString Dateijournal::bereitschaft(std::chrono::milliseconds frist)
{
    std::unique_lock lock(m_mutex);
    const std::uint64_t nummer = ++m_pruefungen;
    m_auftraege.push_back({Art::Pruefen, {}});
    m_neu.notify_one();
    if (!m_erledigt.wait_for(lock, frist, [&] { return m_beantwortet >= nummer; }))
        return QStringLiteral("der Datenträger von „%1“ antwortet nicht (nach %2 s)")
            .arg(anzeige(QFileInfo(m_ordner).absolutePath()))
            .arg(std::chrono::duration<double>(frist).count());
    return m_pruefergebnis;
}

QString Dateijournal::stoerung() const
{
    std::lock_guard lock(m_mutex);
    return m_stoerung;
}

void Dateijournal::stoeren(const QString& grund)
{
    qWarning("Korvelin: %s", qUtf8Printable(grund));
    std::lock_guard lock(m_mutex);
    m_stoerung = grund;
}

QString Dateijournal::pruefen() const
{
    // Auswertungen itself is made at ENTER: until then the nearest folder that exists must
    // take a new file.
    const QString auswertungen = QFileInfo(m_ordner).absolutePath();
    QString stufe = auswertungen;
    while (!QFileInfo::exists(stufe) && !QFileInfo(stufe).isSymLink()) {
        const QString oben = QFileInfo(stufe).absolutePath();
        if (oben == stufe)
            break;
        stufe = oben;
    }
    const QFileInfo info(stufe);
    if (!info.isDir() || info.isSymLink())
        return QStringLiteral("„%1“ ist kein Ordner").arg(anzeige(stufe));
    QString ort = stufe;
    if (stufe == auswertungen) {
        const QFileInfo arbeit(m_ordner);
        if (arbeit.isSymLink())
            return QStringLiteral("an der Stelle des Ordners „%1“ steht ein Verweis")
                .arg(anzeige(m_ordner));
        if (arbeit.exists() && !arbeit.isDir())
            return QStringLiteral("„%1“ ist kein Ordner").arg(anzeige(m_ordner));
        if (arbeit.exists())
            ort = m_ordner;
    }
    QTemporaryFile probe(QDir(ort).filePath(QStringLiteral(".korvelin-probe-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("in „%1“ lässt sich keine Datei anlegen: %2")
            .arg(anzeige(ort), SystemGrund(probe.errorString()));
    return {};
}

void Dateijournal::arbeiten()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_neu.wait(lock, [this] { return m_ende || !m_auftraege.empty(); });
        // The wait ends with an empty queue only when m_ende is set, so jobs queued before the
        // destructor ran are done first.
        if (m_auftraege.empty())
            break;
        const Auftrag auftrag = std::move(m_auftraege.front());
        m_auftraege.pop_front();
        // Set under the same lock as the removal from the queue; otherwise abwarten() could see an
        // empty queue and an idle worker while this job is still unwritten.
        m_beschaeftigt = true;
        // Besides letting einstellen() and pfad() through during slow file work, this is needed
        // because ausfuehren() locks the same mutex to change m_pfad and would deadlock.
        lock.unlock();
        ausfuehren(auftrag);
        lock.lock();
        m_beschaeftigt = false;
        m_erledigt.notify_all();
    }
    // Closed without removal: a journal still open at the end is a run that did not end.
    m_datei.reset();
}

void Dateijournal::ausfuehren(const Auftrag& auftrag)
{
    const auto entfernen = [this] {
        if (!m_datei)
            return;
        m_datei.reset();
        if (auto r = m_arbeit.entfernen(m_name); !r.ok)
            qWarning("Korvelin: Laufjournal %s nicht entfernt: %s",
                     qUtf8Printable(m_arbeit.pfadVon(m_name)), qUtf8Printable(r.meldung));
        m_arbeit.sichern();
        m_arbeit = {};
        // The working folder goes when its last journal has gone; it stays while others remain.
        // So does Auswertungen when the journal made it: a run left early leaves nothing.
        QDir().rmdir(m_ordner);
        if (m_auswertungenAngelegt && QDir().rmdir(QFileInfo(m_ordner).absolutePath()))
            m_auswertungenAngelegt = false;
        std::lock_guard lock(m_mutex);
        m_pfad.clear();
    };
    switch (auftrag.art) {
    case Art::Pruefen: {
        const QString ergebnis = pruefen();
        std::lock_guard lock(m_mutex);
        // A new run is about to start: the last one's trouble is told already.
        m_stoerung.clear();
        m_pruefergebnis = ergebnis;
        ++m_beantwortet;
        return;
    }
    case Art::Schliessen:
        entfernen();
        return;
    case Art::Beginnen: {
        m_datei.reset();
        {
            std::lock_guard lock(m_mutex);
            m_stoerung.clear();
        }
        const QString auswertungen = QFileInfo(m_ordner).absolutePath();
        m_auswertungenAngelegt = m_auswertungenAngelegt || !QFileInfo::exists(auswertungen);
        if (!QDir().mkpath(auswertungen)) {
            stoeren(QStringLiteral("Der Ordner „%1“ für das Laufjournal ließ sich nicht anlegen.")
                        .arg(anzeige(auswertungen)));
            return;
        }
        const QString stamm =
            QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
            QLatin1Char('-') + QString::number(QCoreApplication::applicationPid()) + Endung;
        std::unique_ptr<QFile> datei;
        // The lock is the run's claim on its journal: no start beside it takes a locked one.
        // Should another start take the new, still empty file before the lock (or remove the
        // folder as empty), it removes that file, and a new one is made.
        for (int versuch = 1;; ++versuch) {
            // Never through a link: neither a link in place of the working folder nor one at
            // the journal's name is followed.
            const Ordnerzugang oben = Ordnerzugang::oeffnen(auswertungen);
            m_arbeit = oben.ok() ? oben.unterordner(OrdnerJournal, true) : Ordnerzugang{};
            if (!m_arbeit.ok()) {
                stoeren(QStringLiteral("Kein Laufjournal: %1")
                            .arg(oben.ok() ? m_arbeit.fehler().meldung : oben.fehler().meldung));
                m_arbeit = {};
                return;
            }
            ordnerVerbergen(m_ordner);
            datei = std::make_unique<QFile>();
            Dateiergebnis r = m_arbeit.neueDatei(stamm, *datei, m_name);
            if (r.ok) {
                QString grund;
                const Sperrstand sperre = dateiSperren(*datei, &grund);
                if (sperre == Sperrstand::Gesperrt)
                    break;
                if (sperre == Sperrstand::Unmoeglich) {
                    qWarning("Korvelin: Laufjournal %s ohne Sperre: %s",
                             qUtf8Printable(m_arbeit.pfadVon(m_name)), qUtf8Printable(grund));
                    break;
                }
                r = Dateiergebnis::fehler(QStringLiteral("von einem anderen Start übernommen"));
            }
            if (versuch == 3) {
                stoeren(QStringLiteral("Das Laufjournal in „%1“ ließ sich nicht anlegen: %2")
                            .arg(anzeige(m_ordner), r.meldung));
                m_arbeit = {};
                return;
            }
        }
        m_datei = std::move(datei);
        {
            std::lock_guard lock(m_mutex);
            m_pfad = m_arbeit.pfadVon(m_name);
        }
        break;
    }
    case Art::Anhaengen:
        if (!m_datei)
            return;
        break;
    }
    if (m_datei->write(auftrag.daten) != auftrag.daten.size() || !m_datei->flush()) {
        stoeren(QStringLiteral("Das Laufjournal „%1“ ließ sich nicht schreiben: %2")
                    .arg(anzeige(m_arbeit.pfadVon(m_name)), SystemGrund(m_datei->errorString())));
        return;
    }
    if (auto r = dateiSichern(*m_datei); !r.ok)
        stoeren(QStringLiteral("Das Laufjournal „%1“ ließ sich nicht auf die Platte sichern: %2")
                    .arg(anzeige(m_arbeit.pfadVon(m_name)), r.meldung));
    if (auftrag.art == Art::Beginnen)
        m_arbeit.sichern();
}

namespace {

// A journal's data lie below its lock's byte at 1 GiB: anything larger is no journal.
constexpr qint64 HoechstesJournal = qint64{1} << 30;

QString durchgaenge(int n)
{
    return n == 1 ? QStringLiteral("1 abgeschlossener Durchgang")
                  : QStringLiteral("%1 abgeschlossene Durchgänge").arg(n);
}

// Builds the data of a run that stopped after n trials, in the form the normal save takes. Every
// number from 1 to n must be in the journal. The three lists stay parallel: trial 2 lands at index
// 1 of each.
Laufdaten laufdaten(const journalformat::Inhalt& inhalt, int n)
{
    Laufdaten daten;
    daten.einstellungen = inhalt.einstellungen;
    daten.beginn = inhalt.beginn;
    daten.beginnMonoton = inhalt.beginnMonoton;
    daten.abgeschlossen = n;
    for (int d = 1; d <= n; ++d) {
        const Journaldurchgang& j = inhalt.durchgaenge.at(d);
        daten.tastenprotokoll.push_back(j.protokoll);
        daten.tasten.push_back(j.tasten);
        daten.durchgangsBeginn.push_back(j.beginn);
    }
    return daten;
}

// A name for messages: a control character in it (which no name the setup takes has) shows as
// a replacement character, never as a line break.
QString lesbar(const QString& text)
{
    QString aus = text;
    for (QChar& c : aus) {
        if (c.category() == QChar::Other_Control)
            c = QChar(QChar::ReplacementCharacter);
    }
    return aus;
}

QByteArray alsBytes(bool (*schreiben)(Textschreiber&, const Laufdaten&), const Laufdaten& daten)
{
    QBuffer puffer;
    puffer.open(QIODevice::WriteOnly);
    Textschreiber aus(puffer, QString());
    schreiben(aus, daten);
    aus.schliessen();
    return puffer.data();
}

// True when the ordinary file `name` in `ordner` holds exactly these bytes.
bool liegtSchon(const Ordnerzugang& ordner, const QString& name, const QByteArray& erwartet)
{
    QByteArray da;
    return ordner.ok() && ordner.lesen(name, erwartet.size(), da).ok && da == erwartet;
}

// Trials 1 to n whose times hold together: each starts after the ENTER and the trial before,
// no key lies before its trial's start (its time in the trial would be negative) and none is
// released before it was pressed. The first trial that breaks one ends the trials saved.
int stimmigeDurchgaenge(const journalformat::Inhalt& inhalt, int n, QString& grund)
{
    Zeit vorher = inhalt.beginnMonoton;
    for (int d = 1; d <= n; ++d) {
        const Journaldurchgang& j = inhalt.durchgaenge.at(d);
        if (j.beginn < vorher) {
            grund = QStringLiteral("Durchgang %1 beginnt vor dem Lauf oder vor dem Durchgang "
                                   "davor")
                        .arg(d);
            return d - 1;
        }
        for (const ErfassteTaste& t : j.tasten) {
            if (t.ereignis.zeit < j.beginn) {
                grund = QStringLiteral("in Durchgang %1 liegt eine Taste vor dem Beginn des "
                                       "Durchgangs")
                            .arg(d);
                return d - 1;
            }
            if (t.losgelassen && *t.losgelassen < t.ereignis.zeit) {
                grund = QStringLiteral("in Durchgang %1 wird eine Taste losgelassen, bevor sie "
                                       "gedrückt wurde")
                            .arg(d);
                return d - 1;
            }
        }
        vorher = j.beginn;
    }
    return n;
}

QString nummern(const QList<int>& liste)
{
    QStringList texte;
    for (const int n : liste)
        texte << QString::number(n);
    return texte.join(QStringLiteral(", "));
}

// The name of a run's files: the participant's, or, where the file system would refuse that
// as too long, its longest start that the setup would take here.
QString dateinameFuer(const Schnittstelle& e, const Dateiablage& ablage, bool& gekuerzt)
{
    Schnittstelle kurz = e;
    gekuerzt = false;
    while (!kurz.Proband.isEmpty() && EinstellungenNachpruefen(kurz, ablage)) {
        kurz.Proband.chop(kurz.Proband.size() > 1 && kurz.Proband.back().isLowSurrogate() ? 2 : 1);
        gekuerzt = true;
    }
    return Ergebnisablage::Dateiname(kurz.Proband.isEmpty() ? QStringLiteral("Proband")
                                                            : kurz.Proband);
}

// Recovery of the journals in one Auswertungen, reached through one open folder.
class Wiederherstellen {
public:
    Wiederherstellen(const QString& auswertungsordner, const Ordnerzugang& auswertungen,
                     const Ordnerzugang& journale, Wiederherstellung& w)
        : m_auswertungen(auswertungen), m_journale(journale), m_w(w),
          m_ablage(Ergebnisablage::DateiablageIn(auswertungsordner))
    {
    }

    QStringList meldungen;

    // A journal whose lock is held in `datei`.
    void journal(const QString& name, QFile& datei);
    // Moves the journal `name` into Unterbrochen/Unlesbar as it is; the sentence that says
    // where, or why it stays.
    QString beiseite(const QString& name);

private:
    void unlesbar(const QString& name, const QString& grund);

    const Ordnerzugang& m_auswertungen;
    const Ordnerzugang& m_journale;
    Wiederherstellung& m_w;
    const Dateiablage m_ablage;
};

QString Wiederherstellen::beiseite(const QString& name)
{
    const Ordnerzugang unterbrochen = m_auswertungen.unterordner(OrdnerUnterbrochen, true);
    const Ordnerzugang ziel = unterbrochen.unterordner(OrdnerUnlesbar, true);
    Dateiergebnis r = ziel.fehler();
    for (int n = 1; r.ok && n <= 999; ++n) {
        const QString neu = n == 1 ? name : QStringLiteral("%1 (%2)").arg(name, QString::number(n));
        if (ziel.eintrag(neu) != Eintrag::Keiner)
            continue;
        r = m_journale.umbenennen(name, ziel, neu);
        if (r.ok) {
            ziel.sichern();
            m_journale.sichern();
            return QStringLiteral("Es liegt jetzt unverändert in „%1“.")
                .arg(anzeige(ziel.pfadVon(neu)));
        }
    }
    ++m_w.verblieben;
    return QStringLiteral("Es konnte nicht beiseitegelegt werden und bleibt in „%1“; der "
                          "nächste Start versucht es wieder.%2")
        .arg(anzeige(m_journale.pfadVon(name)),
             r.ok ? QString() : QStringLiteral("\n\n") + r.meldung);
}

void Wiederherstellen::unlesbar(const QString& name, const QString& grund)
{
    meldungen << QStringLiteral("Das Laufjournal „%1“ wurde nicht wiederhergestellt: %2 Nichts "
                                "daraus wurde gesichert, nichts davon entfernt. %3")
                     .arg(anzeige(m_journale.pfadVon(name)), grund, beiseite(name));
}

void Wiederherstellen::journal(const QString& name, QFile& datei)
{
    if (datei.size() > HoechstesJournal)
        return unlesbar(name, QStringLiteral("Es ist größer als 1 GiB, also kein Laufjournal."));
    const QByteArray bytes = datei.readAll();
    // Made, and killed before its first record: there was nothing in it.
    if (bytes.isEmpty()) {
        m_journale.entfernen(name);
        return;
    }
    const journalformat::Inhalt inhalt = journalformat::Lesen(bytes);
    if (!inhalt.kopf)
        return unlesbar(name, QStringLiteral("Sein erster Eintrag, der die Einstellungen des Laufs "
                                             "hält, ist unvollständig oder beschädigt; alles "
                                             "darin wurde verworfen."));
    const Schnittstelle& e = inhalt.einstellungen;
    const QString proband = lesbar(e.Proband);
    const QString beginn = inhalt.beginn.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    // The setup's rules, the name's length aside: a name too long for a file name here is
    // saved under a shorter file name.
    Dateiablage ohneLaenge = m_ablage;
    ohneLaenge.hoechstensName = 1 << 20;
    ohneLaenge.tiefsterOrdner.clear();
    if (const auto grund = EinstellungenNachpruefen(e, ohneLaenge)) {
        return unlesbar(name,
                        QStringLiteral("Seine Einstellungen (Lauf von „%1“ vom %2, %3 "
                                       "darin) hätte das Programm nicht angenommen: %4")
                            .arg(proband, beginn,
                                 durchgaenge(static_cast<int>(inhalt.durchgaenge.size())), *grund));
    }

    // What of the journal the files will not hold: said, and the journal kept.
    QStringList verworfen;
    QString zeitgrund;
    const int n = stimmigeDurchgaenge(inhalt, inhalt.abgeschlossen(), zeitgrund);
    if (!zeitgrund.isEmpty())
        verworfen
            << QStringLiteral("Durchgang %1 und alle danach, denn %2").arg(n + 1).arg(zeitgrund);
    QList<int> luecke;
    QList<int> ueber;
    for (const auto& [nummer, d] : inhalt.durchgaenge) {
        if (nummer > e.Wiederholungen)
            ueber << nummer;
        else if (nummer > n && zeitgrund.isEmpty())
            luecke << nummer;
    }
    if (!luecke.isEmpty())
        verworfen << QStringLiteral("Durchgang %1, denn Durchgang %2 fehlt")
                         .arg(nummern(luecke))
                         .arg(n + 1);
    if (!ueber.isEmpty())
        verworfen << QStringLiteral("Durchgang %1, denn der Lauf hatte %2 Durchgänge")
                         .arg(nummern(ueber))
                         .arg(e.Wiederholungen);
    if (inhalt.abgeschnitten)
        verworfen << QStringLiteral("ein unvollständig geschriebener oder beschädigter Eintrag "
                                    "am Ende des Journals");
    const auto ende = [&](QString text) {
        if (verworfen.isEmpty()) {
            m_journale.entfernen(name);
        } else {
            if (!text.isEmpty())
                text += QLatin1Char('\n');
            text += QStringLiteral("Aus dem Laufjournal „%1“ verworfen: %2. %3")
                        .arg(anzeige(m_journale.pfadVon(name)),
                             verworfen.join(QStringLiteral("; ")), beiseite(name));
        }
        if (!text.isEmpty())
            meldungen << text;
    };

    if (n == 0) {
        ende(QStringLiteral("Der Lauf von „%1“ vom %2 wurde im ersten Durchgang unterbrochen; es "
                            "gab noch keinen abgeschlossenen Durchgang zu sichern.")
                 .arg(proband, beginn));
        return;
    }
    bool gekuerzt = false;
    const QString dateiname = dateinameFuer(e, m_ablage, gekuerzt);

    // A complete run whose files were being put in place: what is there already is its own
    // (byte for byte), and only what is missing is written, beside it.
    if (n == e.Wiederholungen && !gekuerzt) {
        const Laufdaten voll = laufdaten(inhalt, n);
        const Ordnerzugang tasten = m_auswertungen.unterordner(OrdnerTastenzeiten, false);
        const bool ergebnisDa =
            liegtSchon(m_auswertungen, dateiname, alsBytes(ErgebnisdateiSchreiben, voll));
        const bool tastenDa = liegtSchon(tasten, dateiname, alsBytes(TastenzeitenSchreiben, voll));
        if (ergebnisDa && tastenDa) {
            ende(QString());
            return;
        }
        if (ergebnisDa || tastenDa) {
            const Dateien fehlt = ergebnisDa ? Dateien::Tastenzeiten : Dateien::Ergebnisdatei;
            const Schreibergebnis r =
                Ergebnisablage::inOrdnerSchreiben(m_auswertungen, voll, fehlt, dateiname);
            if (!r.ok) {
                ++m_w.verblieben;
                meldungen << QStringLiteral("Der Lauf von „%1“ vom %2 wurde beim Speichern "
                                            "unterbrochen und konnte nicht vervollständigt "
                                            "werden; das Programm versucht es beim nächsten "
                                            "Start wieder.\n\n%3")
                                 .arg(proband, beginn, r.meldung);
                return;
            }
            const QString ergebnisPfad = m_auswertungen.pfadVon(dateiname);
            const QString tastenPfad =
                tasten.ok()
                    ? tasten.pfadVon(dateiname)
                    : m_auswertungen.pfadVon(OrdnerTastenzeiten + QLatin1Char('/') + dateiname);
            ende(QStringLiteral("Der Lauf von „%1“ vom %2 war vollständig und wurde beim "
                                "Speichern unterbrochen: „%3“ war gespeichert, „%4“ ist es "
                                "jetzt auch.")
                     .arg(proband, beginn, anzeige(ergebnisDa ? ergebnisPfad : tastenPfad),
                          anzeige(ergebnisDa ? tastenPfad : ergebnisPfad)));
            return;
        }
    }

    // Unterbrochen made inside Auswertungen, never reached through a link at its name; a file
    // of this run already there (a recovery killed halfway) is neither moved nor written again.
    const Laufdaten daten = laufdaten(inhalt, n);
    const Ordnerzugang unterbrochen = m_auswertungen.unterordner(OrdnerUnterbrochen, true);
    const bool ergebnisDa =
        liegtSchon(unterbrochen, dateiname, alsBytes(ErgebnisdateiSchreiben, daten));
    const bool tastenDa = liegtSchon(
        unterbrochen.ok() ? unterbrochen.unterordner(OrdnerTastenzeiten, false) : Ordnerzugang{},
        dateiname, alsBytes(TastenzeitenSchreiben, daten));
    Schreibergebnis r;
    if (!unterbrochen.ok())
        r = {false, unterbrochen.fehler().meldung};
    else if (!ergebnisDa || !tastenDa)
        r = Ergebnisablage::inOrdnerSchreiben(unterbrochen, daten,
                                              ergebnisDa ? Dateien::Tastenzeiten
                                              : tastenDa ? Dateien::Ergebnisdatei
                                                         : Dateien::Beide,
                                              dateiname);
    if (!r.ok) {
        ++m_w.verblieben;
        meldungen << QStringLiteral("Der unterbrochene Lauf von „%1“ vom %2 konnte nicht "
                                    "gesichert werden; das Programm versucht es beim "
                                    "nächsten Start wieder.\n\n%3")
                         .arg(proband, beginn, r.meldung);
        return;
    }
    ++m_w.gesichert;
    QString text =
        QStringLiteral("Der Lauf von „%1“ vom %2 wurde unterbrochen. Gesichert: %3 von %4, "
                       "in\n„%5“ und\n„%6“.")
            .arg(proband, beginn, durchgaenge(n), QString::number(e.Wiederholungen),
                 anzeige(unterbrochen.pfadVon(dateiname)),
                 anzeige(unterbrochen.pfadVon(OrdnerTastenzeiten + QLatin1Char('/') + dateiname)));
    if (gekuerzt)
        text += QStringLiteral("\nDer Name ist zu lang für einen Dateinamen; die Dateien tragen "
                               "seinen Anfang, ihr Inhalt den ganzen Namen.");
    ende(text);
}

} // namespace

Wiederherstellung JournaleWiederherstellen(const QString& auswertungsordner)
{
    Wiederherstellung w;
    if (!ordnerExistiert(auswertungsordner))
        return w;
    // Auswertungen opened once; every folder inside it is reached from there, never through a
    // link at its name, whatever stands at its path meanwhile.
    const Ordnerzugang auswertungen = Ordnerzugang::oeffnen(auswertungsordner);
    if (auswertungen.eintrag(OrdnerJournal) == Eintrag::Keiner)
        return w;
    const Ordnerzugang journale = auswertungen.unterordner(OrdnerJournal, false);
    // A link in place of the working folder leads elsewhere: nothing there is read or removed.
    if (!journale.ok()) {
        ++w.verblieben;
        w.meldung = QStringLiteral("Die Laufjournale wurden nicht wiederhergestellt.\n\n%1\n\n"
                                   "Korvelin liest und entfernt dort nichts.")
                        .arg(journale.fehler().meldung);
        return w;
    }
    Wiederherstellen wieder(auswertungsordner, auswertungen, journale, w);
    QStringList belegt;
    for (const QString& name : journale.eintraege()) {
        if (name.indexOf(Endung + QLatin1Char('.')) < 0 ||
            journale.eintrag(name) == Eintrag::Ordner)
            continue;
        const QString pfad = journale.pfadVon(name);
        // Held until the journal is removed: a journal whose lock another holds belongs to a
        // run that is going (or to another start recovering it) and is not touched.
        QFile datei;
        Sperrstand sperre = Sperrstand::Unmoeglich;
        if (const Dateiergebnis r = journale.gesperrtOeffnen(name, datei, sperre); !r.ok) {
            // Never opened, never removed: a link or a pipe moves aside as it is.
            wieder.meldungen << QStringLiteral("Das Laufjournal „%1“ konnte nicht gelesen "
                                               "werden: %2. %3")
                                    .arg(anzeige(pfad), r.meldung, wieder.beiseite(name));
            continue;
        }
        if (sperre == Sperrstand::Belegt) {
            ++w.belegt;
            belegt << QStringLiteral("„%1“").arg(anzeige(pfad));
            continue;
        }
        if (sperre == Sperrstand::Entfernt)
            continue;
        wieder.journal(name, datei);
    }
    QStringList meldungen = wieder.meldungen;
    if (!belegt.isEmpty()) {
        meldungen << QStringLiteral("In diesen Ordner schreibt gerade ein anderer Lauf: Ein "
                                    "Korvelin, das noch läuft (auf diesem oder einem anderen "
                                    "Rechner), hält %1 %2. %3 unberührt; jenes Programm "
                                    "speichert seine Ergebnisse selbst.")
                         .arg(belegt.size() == 1 ? QStringLiteral("das Laufjournal")
                                                 : QStringLiteral("die Laufjournale"),
                              belegt.join(QStringLiteral(", ")),
                              belegt.size() == 1 ? QStringLiteral("Es bleibt")
                                                 : QStringLiteral("Sie bleiben"));
    }
    journale.sichern();
    // The working folder goes when it is empty; a run that makes it again meanwhile is fine.
    auswertungen.ordnerEntfernen(OrdnerJournal);
    w.meldung = meldungen.join(QStringLiteral("\n\n"));
    return w;
}

} // namespace korvelin
