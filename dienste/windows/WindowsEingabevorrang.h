#pragma once

#include "platform/Eingabevorrang.h"

#include <cstdint>

namespace korvelin {

// Waiting input before a due tick on the Windows message loop. Windows puts every key and click
// into the thread's queue as it happens, also while the GUI thread sits in a tone, but Qt's
// precise timer arrives as a posted message, which Windows hands out before input. This lets Qt
// handle the queue's input messages until none is left; timers and socket notifiers wait
// meanwhile.
class WindowsEingabevorrang final : public Systemvorrang {
public:
    void wartendeEingabeAusliefern(Zeit faellig, Zeit bis) override;

    std::uint64_t zurueckgekehrt() const override { return m_zurueck; }
    std::uint64_t ausgeblieben() const override { return m_ausgeblieben; }

private:
    bool m_laeuft = false;
    std::uint64_t m_zurueck = 0;
    std::uint64_t m_ausgeblieben = 0;
};

} // namespace korvelin
