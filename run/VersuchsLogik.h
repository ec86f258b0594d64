#pragma once

#include "platform/Eingabesperre.h"
#include "platform/Laufprioritaet.h"
#include "platform/Tastenereignis.h"
#include "platform/Tongeber.h"
#include "platform/Uhr.h"
#include "platform/Zeitgeber.h"
#include "results/Laufdaten.h"
#include "results/Laufjournal.h"
#include "run/Laufzustand.h"
#include "run/VersuchsAnzeige.h"
#include "settings/Schnittstelle.h"

#include <optional>

namespace korvelin {

// The run logic of the trial window: key dispatch, keystroke capture, interval clock, start
// and abort. It knows no widget; the same code runs in the program and in virtual time.
class VersuchsLogik {
public:
    VersuchsLogik(const Schnittstelle& einstellungen, VersuchsAnzeige& anzeige,
                  Zeitgeber& testTimer, Tongeber& ton, Eingabesperre& sperre,
                  Auswertungsablage& ablage, const Uhr& uhr, Laufprioritaet* prioritaet = nullptr,
                  Laufjournal* journal = nullptr);
    // Releases the input lock if it is still held and lowers a raised priority.
    ~VersuchsLogik();
    VersuchsLogik(const VersuchsLogik&) = delete;
    VersuchsLogik& operator=(const VersuchsLogik&) = delete;

    // The window's Activate handler: start screen, reset, layout.
    void aktivieren();
    // The window's KeyDown handler.
    void tasteGedrueckt(const Tastenereignis& taste);
    // The window's KeyUp handler: ends the hold of a key recorded in this test interval. A
    // release flagged as a repeat (half of the platform's release/press pair) ends nothing.
    void tasteLosgelassen(const Tastenereignis& taste);
    // The tick handler of TestTimer (connected by the constructor).
    void takt();

    void VersuchStarten(const Tastenereignis& enter);
    void VersuchAbbrechen();
    void TasteErfassen(QChar tastentext, const Tastenereignis& taste);

    const Laufzustand& zustand() const { return m_zustand; }
    // For tests that set up a state directly (leftover keys, for instance).
    Laufzustand& zustand() { return m_zustand; }

private:
    void taktAusfuehren();
    // Places the tone of the next tick, if it has one, at that tick's due time: the timer's,
    // or `frei`, the end of the tone this tick plays, when that is later. `testphase` and
    // `restzeit` are as this tick leaves them.
    void naechstenTonPlanen(bool testphase, int restzeit, Zeit frei);
    // When the tone this tick plays begins: where it was planned, else now.
    Zeit tonbeginn();
    void laufBeenden();
    void AuswertungSchreiben();
    void prioritaetAbsenken() noexcept;
    // Last resort for an unexpected exception in a handler: input must not stay blocked.
    void notfall(const char* wo, const char* was) noexcept;
    // Hands trial `durchgang` (from 1) to the journal as it stands now.
    void journalisieren(int durchgang);
    void journalSchliessen();
    void loslassen(const Tastenereignis& taste);

    const Schnittstelle& m_einstellungen;
    VersuchsAnzeige& m_anzeige;
    Zeitgeber& m_timer;
    Tongeber& m_ton;
    Eingabesperre& m_sperre;
    Auswertungsablage& m_ablage;
    const Uhr& m_uhr;
    // Raised from ENTER to the end of the run's last tone; may be absent.
    Laufprioritaet* m_prioritaet;
    // The crash journal each run keeps; may be absent.
    Laufjournal* m_laufjournal;
    Laufzustand m_zustand;
    // The due time of the tone planned for the next tick, until that tick takes it.
    std::optional<Zeit> m_geplant;
    // The run's crash journal, from ENTER until its results are saved or it is left; may be
    // absent. Trials 1 to m_journalisiert have been handed to it.
    Laufjournal* m_journal = nullptr;
    int m_journalisiert = 0;
};

} // namespace korvelin
