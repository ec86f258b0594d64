#include "run/VersuchsLogik.h"

#include "platform/Windows1252.h"
#include "run/Konstanten.h"

#include <QDebug>
#include <algorithm>
#include <exception>
#include <utility>

namespace korvelin {

namespace k = konstanten;

VersuchsLogik::VersuchsLogik(const Schnittstelle& einstellungen, VersuchsAnzeige& anzeige,
                             Zeitgeber& testTimer, Tongeber& ton, Eingabesperre& sperre,
                             Auswertungsablage& ablage, const Uhr& uhr, Laufprioritaet* prioritaet,
                             Laufjournal* journal)
    : m_einstellungen(einstellungen), m_anzeige(anzeige), m_timer(testTimer), m_ton(ton),
      m_sperre(sperre), m_ablage(ablage), m_uhr(uhr), m_prioritaet(prioritaet),
      m_laufjournal(journal)
{
    m_timer.setzeTaktHandler([this] { takt(); });
}

VersuchsLogik::~VersuchsLogik()
{
    m_timer.setzeTaktHandler({});
    if (m_sperre.gesperrt())
        m_sperre.blockInput(false);
    prioritaetAbsenken();
}

void VersuchsLogik::prioritaetAbsenken() noexcept
{
    try {
        if (m_prioritaet && m_prioritaet->angehoben())
            m_prioritaet->absenken();
    } catch (...) {
    }
}

void VersuchsLogik::aktivieren()
{
    try {
        m_anzeige.startZeigen(m_einstellungen.Sequenz);
        m_zustand.Punkte = {};
        m_zustand.Zuruecksetzen(m_einstellungen.Wiederholungen);
        // The start screen waits for the ENTER that starts the run: raised already, so that a
        // busy machine delays its delivery and handling no more than the run's own events.
        if (m_prioritaet)
            m_prioritaet->anheben();
    } catch (const std::exception& e) {
        notfall("Aktivierung", e.what());
    } catch (...) {
        notfall("Aktivierung", "unbekannter Fehler");
    }
}

void VersuchsLogik::tasteGedrueckt(const Tastenereignis& taste)
{
    try {
        // The release before this repeat did not end the hold; the key is still down, also
        // when the test interval has ended meanwhile.
        if (taste.wiederholung) {
            auto& losgelassen = m_zustand.Losgelassen;
            const auto frueher = losgelassen.find(taste.code);
            if (frueher != losgelassen.end()) {
                const Laufzustand::Stelle stelle = frueher->second;
                losgelassen.erase(frueher);
                auto& tasten = m_zustand.Tastenzeiten;
                if (stelle.durchgang < tasten.size() &&
                    stelle.taste < tasten[stelle.durchgang].size()) {
                    tasten[stelle.durchgang][stelle.taste].losgelassen.reset();
                    // A trial already in the journal changed in the pause after it.
                    if (static_cast<int>(stelle.durchgang) < m_journalisiert)
                        journalisieren(static_cast<int>(stelle.durchgang) + 1);
                }
                if (m_zustand.Testphase)
                    m_zustand.Gehalten[taste.code] = stelle;
            }
        }
        if (taste.code == k::TasteEnter) {
            if (!m_timer.aktiv() && !m_zustand.Beendet)
                VersuchStarten(taste);
        } else if (taste.code == k::TasteNumPlus) {
            VersuchAbbrechen();
        } else if (m_zustand.Testphase) {
            // Virtual-key codes lie below 256; anything else is no key of a keyboard.
            if (taste.code >= 0 && taste.code <= 255)
                TasteErfassen(zeichenAusWindows1252(static_cast<unsigned char>(taste.code)), taste);
        }
    } catch (const std::exception& e) {
        notfall("Tastendruck", e.what());
    } catch (...) {
        notfall("Tastendruck", "unbekannter Fehler");
    }
}

void VersuchsLogik::tasteLosgelassen(const Tastenereignis& taste)
{
    try {
        loslassen(taste);
    } catch (const std::exception& e) {
        notfall("Loslassen", e.what());
    } catch (...) {
        notfall("Loslassen", "unbekannter Fehler");
    }
}

void VersuchsLogik::loslassen(const Tastenereignis& taste)
{
    if (taste.wiederholung)
        return;
    const auto gehalten = m_zustand.Gehalten.find(taste.code);
    if (gehalten == m_zustand.Gehalten.end())
        return;
    const Laufzustand::Stelle stelle = gehalten->second;
    m_zustand.Gehalten.erase(gehalten);
    auto& tasten = m_zustand.Tastenzeiten;
    if (stelle.durchgang >= tasten.size() || stelle.taste >= tasten[stelle.durchgang].size())
        return;
    ErfassteTaste& erfasst = tasten[stelle.durchgang][stelle.taste];
    erfasst.losgelassen = std::max(taste.zeit, erfasst.ereignis.zeit);
    m_zustand.Losgelassen[taste.code] = stelle;
}

void VersuchsLogik::TasteErfassen(QChar tastentext, const Tastenereignis& taste)
{
    Laufzustand& z = m_zustand;
    const auto index = static_cast<std::size_t>(z.Durchgang) - 1;
    Q_ASSERT(z.Durchgang >= 1 && index < z.Tastenprotokoll.size());
    // Only a run without trials could get here; the setup never starts one.
    if (z.Durchgang < 1 || index >= z.Tastenprotokoll.size() || index >= z.Tastenzeiten.size())
        return;
    z.protokoll(z.Durchgang).append(tastentext);
    z.Eingabe.append(tastentext);
    z.Tastenzeiten[index].push_back({taste, z.Versuch, static_cast<int>(z.Eingabe.size()), {}});
    if (!taste.wiederholung) {
        z.Gehalten[taste.code] = {index, z.Tastenzeiten[index].size() - 1};
        z.Losgelassen.erase(taste.code);
    }

    if (z.PunkteAufbau)
        z.Punkte.aufbauen(z.Eingabe.size() == 1);
    else
        z.Punkte.abbauen();
    m_anzeige.punkteZeigen(z.Punkte);

    if (z.Eingabe.size() == z.SequenzLaenge) {
        z.PunkteAufbau = !z.PunkteAufbau;
        z.Eingabe.clear();
        ++z.Versuch;
    }
}

void VersuchsLogik::VersuchStarten(const Tastenereignis& enter)
{
    Laufzustand& z = m_zustand;
    // The run's timing threads compete with nothing else on the machine until it ends (raised
    // as a rule since the start screen came up).
    if (m_prioritaet)
        m_prioritaet->anheben();
    z.SequenzLaenge = static_cast<std::uint8_t>(m_einstellungen.Sequenz.size());
    z.Durchgang = 1;
    z.Restzeit = m_einstellungen.TestIntervall;
    z.Beginn = m_uhr.ortszeit();
    z.Durchgangsbeginn.assign(m_einstellungen.Wiederholungen, Zeit{});
    z.Versuch = 1;
    z.halteVergessen();

    m_anzeige.testZeigen();
    // The tone holds the thread; the sequence must already be on screen when it begins.
    m_anzeige.zeichnen();
    {
        Sperrwaechter waechter(m_sperre);
        m_sperre.blockInput(true);
        // The run counts from the start tone's first sample, placed as every other tone at the
        // earliest moment the stream allows after the ENTER: the handler's work up to here
        // delays neither the tone nor the first trial, and every tick and tone after it keeps
        // its distance from it as the participant hears it.
        const Zeit null = m_ton.fruehesterBeginn(std::min(enter.zeit, m_uhr.jetzt()));
        z.BeginnMonoton = null;
        if (!z.Durchgangsbeginn.empty())
            z.Durchgangsbeginn.front() = null;
        m_journal = m_laufjournal;
        m_journalisiert = 0;
        if (m_journal)
            m_journal->beginnen(m_einstellungen, z.Beginn, z.BeginnMonoton);
        m_timer.setzeAktivAb(null);
        // Planned before the first tick's tone, which the stream then plays after it.
        m_ton.planen(k::WechseltonHz, k::WechseltonMs, null);
        naechstenTonPlanen(true, z.Restzeit, null + Millisekunden(k::WechseltonMs));
        // Input stays locked until the tone's sound has ended.
        m_ton.beepAb(k::WechseltonHz, k::WechseltonMs, null);
        m_sperre.blockInput(false);
    }
    z.Testphase = true;
}

void VersuchsLogik::VersuchAbbrechen()
{
    m_timer.setzeAktiv(false);
    m_ton.planVerwerfen();
    m_geplant.reset();
    prioritaetAbsenken();
    // A run left before its end writes no file, so its journal goes; a finished run's journal
    // is closed once its results are saved, and stays if they never were.
    if (!m_zustand.Beendet)
        journalSchliessen();
    m_zustand.Zuruecksetzen(m_einstellungen.Wiederholungen);
    // A plus key typed during the tone that ends a test interval arrives with the pause's
    // lock already taken; leaving must never leave input blocked.
    if (m_sperre.gesperrt())
        m_sperre.blockInput(false);
    m_anzeige.verbergen();
}

void VersuchsLogik::takt()
{
    try {
        taktAusfuehren();
    } catch (const std::exception& e) {
        notfall("Takt", e.what());
    } catch (...) {
        notfall("Takt", "unbekannter Fehler");
    }
}

void VersuchsLogik::taktAusfuehren()
{
    Laufzustand& z = m_zustand;
    const Zeit taktBeginn = m_uhr.jetzt();
    // An interval of 0 s cannot come from the setup; should one slip through, it ends at
    // once instead of wrapping round to 255 s.
    if (z.Restzeit > 0)
        --z.Restzeit;
    const int r = z.Restzeit;

    if (r == 4 && !z.Testphase) {
        m_timer.setzePeriode(k::PeriodeWarnung);
        naechstenTonPlanen(false, r, tonbeginn() + Millisekunden(k::WarntonMs));
        m_ton.beep(k::WarntonHz, k::WarntonMs);
        return;
    }
    if (r >= 1 && r <= 3 && !z.Testphase) {
        naechstenTonPlanen(false, r, tonbeginn() + Millisekunden(k::WarntonMs));
        m_ton.beep(k::WarntonHz, k::WarntonMs);
        return;
    }
    if (r != 0) {
        m_timer.setzePeriode(k::PeriodeNormal);
        naechstenTonPlanen(z.Testphase, r, taktBeginn);
        return;
    }

    m_timer.setzePeriode(k::PeriodeWechsel);
    {
        const Zeit ende = tonbeginn() + Millisekunden(k::WechseltonMs);
        // As the switch below leaves the phase and the seconds; the run's end plans nothing.
        const bool test = !z.Testphase;
        if (test || z.Durchgang != m_einstellungen.Wiederholungen)
            naechstenTonPlanen(
                test, test ? m_einstellungen.TestIntervall : m_einstellungen.PausenIntervall, ende);
    }
    m_ton.beep(k::WechseltonHz, k::WechseltonMs);
    z.Testphase = !z.Testphase;
    if (!z.Testphase) {
        // A key still down at the end of the test interval keeps an empty hold.
        z.Gehalten.clear();
        m_sperre.blockInput(true);
        // Input is blocked: the trial's keys are final but for a repeat still queued.
        journalisieren(z.Durchgang);
        if (z.Durchgang == m_einstellungen.Wiederholungen)
            laufBeenden();
        z.Restzeit = m_einstellungen.PausenIntervall;
        // The run's end shows its message instead.
        if (!z.Beendet)
            m_anzeige.pauseZeigen();
        z.Punkte = {};
        z.Eingabe.clear();
    } else {
        m_sperre.blockInput(false);
        z.Punkte = {};
        m_anzeige.testZeigen();
        z.PunkteAufbau = true;
        z.Restzeit = m_einstellungen.TestIntervall;
        z.Durchgang = static_cast<std::uint8_t>(z.Durchgang + 1);
        z.Versuch = 1;
        z.halteVergessen();
        const auto index = static_cast<std::size_t>(z.Durchgang - 1);
        if (index < z.Durchgangsbeginn.size())
            z.Durchgangsbeginn[index] = taktBeginn;
    }
    // On screen before the tick that fell due during the tone, which would otherwise wait for
    // the event loop's repaint; the run's end has painted its message already.
    if (!z.Beendet)
        m_anzeige.zeichnen();
}

Zeit VersuchsLogik::tonbeginn()
{
    const Zeit jetzt = m_uhr.jetzt();
    const auto geplant = std::exchange(m_geplant, std::nullopt);
    return geplant ? *geplant : jetzt;
}

void VersuchsLogik::naechstenTonPlanen(bool testphase, int restzeit, Zeit frei)
{
    m_geplant.reset();
    const auto faellig = m_timer.naechsterTakt();
    if (!faellig)
        return;
    // The next tick lowers the seconds by one (an interval of 0 s ends at once).
    const int r = restzeit > 0 ? restzeit - 1 : 0;
    const bool wechsel = r == 0;
    if (!wechsel && (testphase || r > 4))
        return;
    const Zeit wann = std::max(*faellig, frei);
    if (wechsel)
        m_ton.planen(k::WechseltonHz, k::WechseltonMs, wann);
    else
        m_ton.planen(k::WarntonHz, k::WarntonMs, wann);
    m_geplant = wann;
}

void VersuchsLogik::laufBeenden()
{
    {
        // Whatever happens on the way, input comes free again.
        Sperrwaechter waechter(m_sperre);
        // Raised until the end message is shown and input released, so that a busy machine
        // does not delay them; lowered before any file is touched.
        Prioritaetswaechter vorrang(m_prioritaet);
        m_zustand.Testphase = false;
        m_zustand.Beendet = true;
        m_timer.setzeAktiv(false);
        m_anzeige.endeZeigen();
        m_sperre.blockInput(false);
    }
    // On screen before the disk is touched, however long that takes.
    m_anzeige.zeichnen();
    // The data are in memory: a disk that stalls (a frozen file system, a share gone away) now
    // holds up only the files, never the system's keyboard and mouse.
    AuswertungSchreiben();
}

void VersuchsLogik::AuswertungSchreiben()
{
    Laufdaten daten;
    daten.einstellungen = m_einstellungen;
    daten.tastenprotokoll = m_zustand.Tastenprotokoll;
    daten.tasten = m_zustand.Tastenzeiten;
    daten.beginn = m_zustand.Beginn;
    daten.beginnMonoton = m_zustand.BeginnMonoton;
    daten.durchgangsBeginn = m_zustand.Durchgangsbeginn;
    if (m_journal)
        daten.journal = m_journal->pfad();

    Schreibergebnis ergebnis;
    try {
        ergebnis = m_ablage.schreiben(daten);
    } catch (const std::exception& e) {
        // The program's own texts are UTF-8; Windows' 8-bit code page would garble their umlauts.
        ergebnis = {false, QStringLiteral("Die Auswertung konnte nicht geschrieben werden: %1")
                               .arg(QString::fromUtf8(e.what()))};
    } catch (...) {
        ergebnis = {false,
                    QStringLiteral("Die Auswertung konnte nicht geschrieben werden: unbekannter "
                                   "Fehler.")};
    }
    if (ergebnis.ok) {
        journalSchliessen();
        return;
    }
    // The experimenter must be able to answer the dialogs that follow, which may take long.
    if (m_sperre.gesperrt())
        m_sperre.blockInput(false);
    prioritaetAbsenken();
    try {
        // Saved elsewhere, as an emergency copy or knowingly discarded; else the journal stays
        // for the next start.
        if (m_ablage.fehlschlagBehandeln(daten, ergebnis))
            journalSchliessen();
    } catch (const std::exception& e) {
        qCritical("Korvelin: Auswertung nicht gesichert: %s", e.what());
    } catch (...) {
        qCritical("Korvelin: Auswertung nicht gesichert: unbekannter Fehler");
    }
}

void VersuchsLogik::journalisieren(int durchgang)
{
    const auto index = static_cast<std::size_t>(durchgang - 1);
    if (!m_journal || durchgang < 1 || index >= m_zustand.Tastenprotokoll.size() ||
        index >= m_zustand.Tastenzeiten.size())
        return;
    const auto& beginne = m_zustand.Durchgangsbeginn;
    const Zeit beginn = index < beginne.size() ? beginne[index] : Zeit{};
    m_journal->durchgangBeendet(
        {durchgang, beginn, m_zustand.Tastenprotokoll[index], m_zustand.Tastenzeiten[index]});
    m_journalisiert = std::max(m_journalisiert, durchgang);
}

void VersuchsLogik::journalSchliessen()
{
    if (m_journal)
        m_journal->schliessen();
    m_journal = nullptr;
    m_journalisiert = 0;
}

void VersuchsLogik::notfall(const char* wo, const char* was) noexcept
{
    try {
        if (m_sperre.gesperrt())
            m_sperre.blockInput(false);
    } catch (...) {
    }
    try {
        m_ton.planVerwerfen();
        m_geplant.reset();
    } catch (...) {
    }
    prioritaetAbsenken();
    qCritical("Korvelin: unerwarteter Fehler (%s): %s", wo, was);
}

} // namespace korvelin
