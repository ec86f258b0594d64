/*
 * Matches a key press against the last release to recognise repeats.
 */
#include "platform/Tastatur.h"

namespace korvelin {

void Tastenwiederholung::losgelassen(std::uint32_t keycode, std::uint64_t zeit)
{
    m_keycode = keycode;
    m_zeit = zeit;
}

bool Tastenwiederholung::istWiederholung(std::uint32_t keycode, std::uint64_t zeit)
{
    // Keycode 0 stands for no remembered release.
    const bool wiederholung = keycode != 0 && keycode == m_keycode && zeit == m_zeit;
    // Forgotten after any press, so a release pairs only with the next one.
    m_keycode = 0;
    return wiederholung;
}

} // namespace korvelin
