#pragma once

#include "platform/Uhr.h"

#include <optional>

namespace korvelin {

// The semantics of the repeating timer, kept apart from any event loop so that the real
// timer and the virtual-time timer share one implementation.
class TimerLogik {
public:
    explicit TimerLogik(int periodeMs = 1000) : m_periode(periodeMs) {}

    // Enabling a disabled timer starts a new period at `jetzt`; enabling an enabled one
    // changes nothing.
    void setzeAktiv(bool aktiv, Zeit jetzt);
    // Enabling as of `ab`: the time stamp of the event being handled when that lies at most
    // 25 ms before `jetzt`, or a moment ahead of `jetzt`.
    void setzeAktivAb(Zeit ab, Zeit jetzt);
    bool aktiv() const { return m_aktiv; }
    // While enabled, a new period starts at `jetzt`; inside a tick handler, at the tick's own
    // moment, so that the handler's run time and a late delivery do not add up over a run.
    // A disabled timer only keeps the value.
    void setzePeriode(int millisekunden, Zeit jetzt);
    int periode() const { return m_periode; }

    // The next due time, or nothing while disabled (or with a period of 0 or less).
    std::optional<Zeit> faellig() const;
    // True when a tick is due at `jetzt`; the tick is then taken: however many periods have
    // passed, one tick results, and the next one is due at the first period boundary after
    // `jetzt`.
    // `tonende` is when the last tone that held the thread ended: a tick that this tone held
    // up belongs to the moment the tone ended.
    bool taktNehmen(Zeit jetzt, Zeit tonende = Zeit::min());
    // The tick handler has returned; periods set from now on start when they are set.
    void taktBeendet() { m_imTakt = false; }

private:
    bool m_aktiv = false;
    int m_periode;
    // How late after its due time or its tone's end a tick still counts as on time, and how
    // old an event's stamp may be to start the timer. A machine under load holds the GUI
    // thread up to about 20 ms now and then (the X server's answers, the scheduler); counted
    // from such a late moment, every later tick of the run would keep the delay.
    static constexpr Zeit kNachlauf = std::chrono::milliseconds(25);

    Zeit m_faellig{};
    bool m_imTakt = false;
    Zeit m_taktMoment{};
};

} // namespace korvelin
