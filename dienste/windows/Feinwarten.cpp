#include "dienste/Feinwarten.h"

#include <windows.h>

#include <thread>

namespace korvelin {

namespace {

// Windows 10 1803 and later; older systems take the flag as an error.
constexpr DWORD hoheAufloesung = 0x00000002;

HANDLE wartetimer()
{
    thread_local HANDLE timer = [] {
        HANDLE h = CreateWaitableTimerExW(nullptr, nullptr, hoheAufloesung, TIMER_ALL_ACCESS);
        return h ? h : CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }();
    return timer;
}

Zeit jetzt()
{
    return std::chrono::duration_cast<Zeit>(std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

void feinWartenBis(Zeit ziel)
{
    Zeit rest = ziel - jetzt();
    if (rest <= Zeit::zero())
        return;
    if (HANDLE timer = wartetimer()) {
        // Negative: relative, in units of 100 ns.
        LARGE_INTEGER faellig;
        faellig.QuadPart = -static_cast<LONGLONG>(rest.count() / 100);
        if (faellig.QuadPart < 0 && SetWaitableTimer(timer, &faellig, 0, nullptr, nullptr, FALSE))
            WaitForSingleObject(timer, INFINITE);
    }
    // What the timer's granularity left over, at most a fraction of a millisecond.
    while (jetzt() < ziel)
        std::this_thread::yield();
}

void Zeitaufloesung::anfordern(bool fein)
{
    if (fein == m_fein)
        return;
    // The default 15.6 ms would make every tick of a run up to that late.
    if (fein)
        timeBeginPeriod(1);
    else
        timeEndPeriod(1);
    m_fein = fein;
}

} // namespace korvelin
