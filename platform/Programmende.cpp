/*
 * Holds a flag and one save function; the first request sets the flag, then takes the function out
 * and runs it.
 */
#include "platform/Programmende.h"

#include <atomic>
#include <utility>

namespace korvelin {

namespace {

std::atomic<bool> g_angefordert{false};

std::function<void()>& sicherung()
{
    static std::function<void()> s;
    return s;
}

} // namespace

bool programmendeAngefordert()
{
    return g_angefordert.load();
}

void programmendeAnfordern()
{
    // The flag is already set while the function runs, so a nested request returns here.
    if (g_angefordert.exchange(true))
        return;
    // Taken out first: whatever it does, it runs once.
    const std::function<void()> s = std::exchange(sicherung(), {});
    if (s)
        s();
}

std::function<void()> beiProgrammende(std::function<void()> sichern)
{
    return std::exchange(sicherung(), std::move(sichern));
}

void programmendeVergessen()
{
    // Clears only the flag; a function already run must be registered again.
    g_angefordert.store(false);
}

} // namespace korvelin
