#include "results/Dateijournal.h"

#include "platform/Dateidienste.h"
#include "platform/Systemgrund.h"
#include "results/Ablageordner.h"
#include "results/Ergebnisablage.h"
#include "results/Journalformat.h"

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

Dateijournal::Dateijournal(QString auswertungsordner)
    : m_ordner(Arbeitsordner(auswertungsordner)), m_faden([this] { arbeiten(); })
{
}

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
        if (m_auftraege.empty())
            break;
        const Auftrag auftrag = std::move(m_auftraege.front());
        m_auftraege.pop_front();
        m_beschaeftigt = true;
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

QString durchgaenge(int n)
{
    return n == 1 ? QStringLiteral("1 abgeschlossener Durchgang")
                  : QStringLiteral("%1 abgeschlossene Durchgänge").arg(n);
}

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

} // namespace

Wiederherstellung JournaleWiederherstellen(const QString& auswertungsordner)
{
    Wiederherstellung w;
    const QDir arbeit(Dateijournal::Arbeitsordner(auswertungsordner));
    if (!arbeit.exists())
        return w;
    const Ordnerzugang journale =
        Ordnerzugang::oeffnen(auswertungsordner).unterordner(OrdnerJournal, false);
    // A link in place of the working folder leads elsewhere: nothing there is read or removed.
    if (!journale.ok()) {
        ++w.verblieben;
        w.meldung = QStringLiteral("Die Laufjournale wurden nicht wiederhergestellt.\n\n%1\n\n"
                                   "Korvelin liest und entfernt dort nichts.")
                        .arg(journale.fehler().meldung);
        return w;
    }
    const QStringList namen = arbeit.entryList({QLatin1Char('*') + Endung + QStringLiteral(".*")},
                                               QDir::Files | QDir::System, QDir::Name);
    const QString ziel = QDir(auswertungsordner).filePath(OrdnerUnterbrochen);
    QStringList meldungen;
    QStringList belegt;
    for (const QString& name : namen) {
        const QString pfad = arbeit.filePath(name);
        // Held until the journal is removed: a journal whose lock another holds belongs to a
        // run that is going (or to another start recovering it) and is not touched.
        QFile datei;
        Sperrstand sperre = Sperrstand::Unmoeglich;
        if (const Dateiergebnis r = journale.gesperrtOeffnen(name, datei, sperre); !r.ok) {
            ++w.verblieben;
            meldungen << QStringLiteral("Das Laufjournal „%1“ konnte nicht gelesen werden: %2")
                             .arg(anzeige(pfad), r.meldung);
            continue;
        }
        if (sperre == Sperrstand::Belegt) {
            ++w.belegt;
            belegt << QStringLiteral("„%1“").arg(anzeige(pfad));
            continue;
        }
        if (sperre == Sperrstand::Entfernt)
            continue;
        const journalformat::Inhalt inhalt = journalformat::Lesen(datei.readAll());
        const int n = inhalt.abgeschlossen();
        const QString proband = inhalt.einstellungen.Proband;
        const QString beginn = inhalt.beginn.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        if (n == 0) {
            // Nothing had ended: there is no trial to save.
            if (inhalt.kopf) {
                meldungen << QStringLiteral("Der Lauf von „%1“ vom %2 wurde im ersten Durchgang "
                                            "unterbrochen; es gab noch keinen abgeschlossenen "
                                            "Durchgang zu sichern.")
                                 .arg(proband, beginn);
            }
            journale.entfernen(name);
            continue;
        }
        // Unterbrochen made inside Auswertungen, never reached through a link at its name.
        Schreibergebnis r;
        const Ordnerzugang oben = Ordnerzugang::oeffnen(auswertungsordner);
        const Ordnerzugang unterbrochen =
            oben.ok() ? oben.unterordner(OrdnerUnterbrochen, true) : Ordnerzugang{};
        if (!oben.ok())
            r = {false, oben.fehler().meldung};
        else if (!unterbrochen.ok())
            r = {false, unterbrochen.fehler().meldung};
        if (r.ok)
            r = Ergebnisablage::inOrdnerSchreiben(ziel, laufdaten(inhalt, n));
        if (!r.ok) {
            ++w.verblieben;
            meldungen << QStringLiteral("Der unterbrochene Lauf von „%1“ vom %2 konnte nicht "
                                        "gesichert werden; das Programm versucht es beim "
                                        "nächsten Start wieder.\n\n%3")
                             .arg(proband, beginn, r.meldung);
            continue;
        }
        ++w.gesichert;
        const QString dateiname = Ergebnisablage::Dateiname(proband);
        QString text =
            QStringLiteral("Der Lauf von „%1“ vom %2 wurde unterbrochen. Gesichert: %3 von %4, "
                           "in\n„%5“ und\n„%6“.")
                .arg(proband, beginn, durchgaenge(n),
                     QString::number(inhalt.einstellungen.Wiederholungen),
                     anzeige(QDir(ziel).filePath(dateiname)),
                     anzeige(
                         QDir(ziel).filePath(OrdnerTastenzeiten + QLatin1Char('/') + dateiname)));
        if (inhalt.abgeschnitten)
            text += QStringLiteral(
                "\nEin unvollständig geschriebener Eintrag am Ende des Journals wurde verworfen.");
        meldungen << text;
        journale.entfernen(name);
    }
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
    QDir().rmdir(arbeit.absolutePath());
    w.meldung = meldungen.join(QStringLiteral("\n\n"));
    return w;
}

} // namespace korvelin
