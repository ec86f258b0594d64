#pragma once

#include "platform/Uhr.h"

namespace korvelin {

// Waits until `ziel` on the monotonic clock as exactly as the system allows.
void feinWartenBis(Zeit ziel);

// Holds the system's finest timer resolution while requested (while a run's timer is enabled),
// where the system's default would make timers and waits coarse; released when destroyed.
class Zeitaufloesung {
public:
    Zeitaufloesung() = default;
    ~Zeitaufloesung() { anfordern(false); }
    Zeitaufloesung(const Zeitaufloesung&) = delete;
    Zeitaufloesung& operator=(const Zeitaufloesung&) = delete;

    void anfordern(bool fein);
    bool angefordert() const { return m_fein; }

private:
    bool m_fein = false;
};

} // namespace korvelin
