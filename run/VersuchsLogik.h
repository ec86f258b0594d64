#pragma once

#include "platform/Eingabesperre.h"
#include "platform/Laufprioritaet.h"
#include "platform/Tastenereignis.h"
#include "platform/Tongeber.h"
#include "platform/Uhr.h"
#include "platform/Zeitgeber.h"
#include "results/Laufdaten.h"
#include "run/Laufzustand.h"
#include "run/VersuchsAnzeige.h"
#include "settings/Schnittstelle.h"

namespace korvelin {

// The run logic of the trial window: key dispatch, keystroke capture, interval clock, start
// and abort. It knows no widget; the same code runs in the program and in virtual time.
class VersuchsLogik {
public:
    VersuchsLogik(const Schnittstelle& einstellungen, VersuchsAnzeige& anzeige,
                  Zeitgeber& testTimer, Tongeber& ton, Eingabesperre& sperre,
                  Auswertungsablage& ablage, const Uhr& uhr, Laufprioritaet* prioritaet = nullptr);
    // Releases the input lock if it is still held and lowers a raised priority.
    ~VersuchsLogik();
    VersuchsLogik(const VersuchsLogik&) = delete;
    VersuchsLogik& operator=(const VersuchsLogik&) = delete;

    // The window's Activate handler: start screen, reset, layout.
    void aktivieren();
    // The window's KeyDown handler.
    void tasteGedrueckt(const Tastenereignis& taste);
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
    void laufBeenden();
    void AuswertungSchreiben();
    void prioritaetAbsenken() noexcept;
    // Last resort for an unexpected exception in a handler: input must not stay blocked.
    void notfall(const char* wo, const char* was) noexcept;

    const Schnittstelle& m_einstellungen;
    VersuchsAnzeige& m_anzeige;
    Zeitgeber& m_timer;
    Tongeber& m_ton;
    Eingabesperre& m_sperre;
    Auswertungsablage& m_ablage;
    const Uhr& m_uhr;
    // Raised from ENTER to the end of the run's last tone; may be absent.
    Laufprioritaet* m_prioritaet;
    Laufzustand m_zustand;
    // Per run, for the keystroke-times file.
    QDateTime m_beginn;
    Zeit m_beginnMonoton{};
    std::vector<Zeit> m_durchgangsBeginn;
    int m_versuch = 1;
};

} // namespace korvelin
