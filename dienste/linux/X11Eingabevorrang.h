#pragma once

#include "platform/Eingabevorrang.h"

#include <QAbstractNativeEventFilter>
#include <cstdint>
#include <optional>

namespace korvelin {

// Waiting input before a due tick on Qt's X11 connection. Qt reads X events on a thread of its
// own while the GUI thread sits in a tone, but its loop hands out an expired timer before the
// events read meanwhile. For a tick that was held up, this sends the program a marker through
// the X server and lets Qt handle its input until the marker comes back: every event the server
// made before the marker (every key stamped up to now) has then been handed to its window. A
// tick on time finds the loop just free; one turn of it hands out what Qt has read (the round
// trip would only make every tick late). Timers and socket notifiers wait meanwhile. The marker
// for a tick that a tone held leaves at the tone's end, which is the tick's own moment, so that a
// busy server answers it while the rest of the tone's handler runs. Without an X server
// (offscreen, Wayland) one turn of the loop stands in for the marker.
class X11Eingabevorrang final : public Systemvorrang, private QAbstractNativeEventFilter {
public:
    X11Eingabevorrang();
    ~X11Eingabevorrang() override;
    X11Eingabevorrang(const X11Eingabevorrang&) = delete;
    X11Eingabevorrang& operator=(const X11Eingabevorrang&) = delete;

    void wartendeEingabeAusliefern(Zeit faellig, Zeit bis) override;
    // Sends the marker at once, for the tick the tone may have held.
    void tonBeendet() override;

    // How many markers came back in time, and how many did not (then the tick waited no longer).
    std::uint64_t zurueckgekehrt() const override { return m_zurueck; }
    std::uint64_t ausgeblieben() const override { return m_ausgeblieben; }
    std::uint64_t vomTonende() const override { return m_vomTonende; }

private:
    bool nativeEventFilter(const QByteArray& art, void* nachricht, qintptr* ergebnis) override;
    bool bereit();
    void markeSenden();

    unsigned long m_fenster = 0; // an unmapped input-only window, the marker's address
    unsigned long m_atom = 0;
    std::uint32_t m_gesendet = 0;
    std::uint32_t m_gesehen = 0;
    bool m_eingerichtet = false;
    bool m_laeuft = false;
    std::uint64_t m_zurueck = 0;
    std::uint64_t m_ausgeblieben = 0;
    std::uint64_t m_vomTonende = 0;
    // When the marker was sent at a tone's end, until a tick takes it.
    std::optional<Zeit> m_amTonende;
};

} // namespace korvelin
