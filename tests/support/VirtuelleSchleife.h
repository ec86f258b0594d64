#pragma once

#include "platform/Eingabevorrang.h"
#include "platform/Tastenereignis.h"
#include "tests/support/FakeSperre.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>

namespace korvelin {

// The GUI thread's event loop in virtual time. Keys are planned at points in time; the loop
// hands them and the timer's ticks to their handlers in the order they fell due, as the real
// loop does: a key pressed while the input lock holds never arrives, and a handler that holds
// the thread (a tone moves the clock on) delays whatever falls due meanwhile. Keys that waited
// behind a due tick come before it through the same rule as on the real loop: the timer asks
// this loop, as its Eingabevorrang, for them before it takes the tick.
class VirtuelleSchleife final : public Eingabevorrang {
public:
    VirtuelleSchleife(FakeUhr& uhr, FakeZeitgeber& timer, const FakeSperre& sperre)
        : m_uhr(uhr), m_timer(timer), m_sperre(sperre)
    {
        m_timer.setzeEingabevorrang(this);
    }
    ~VirtuelleSchleife() override { m_timer.setzeEingabevorrang(nullptr); }
    VirtuelleSchleife(const VirtuelleSchleife&) = delete;
    VirtuelleSchleife& operator=(const VirtuelleSchleife&) = delete;

    // Every key planned up to `bis`, in order.
    void wartendeEingabeAusliefern(Zeit, Zeit bis) override
    {
        while (!m_tasten.empty() && m_tasten.begin()->first <= bis)
            tasteAusliefern();
    }

    void setzeTastenHandler(std::function<void(const Tastenereignis&)> handler)
    {
        m_tastenHandler = std::move(handler);
    }
    void setzeLoslassenHandler(std::function<void(const Tastenereignis&)> handler)
    {
        m_loslassenHandler = std::move(handler);
    }

    // Plans a key press at `zeit` (its time stamp is `zeit`).
    void tastePlanen(Zeit zeit, std::int16_t code, bool wiederholung = false)
    {
        m_tasten.emplace(zeit, Geplant{Tastenereignis{code, wiederholung, zeit}, false});
    }
    // Plans a key release at `zeit`; one planned for the same moment as a press comes after it.
    void loslassenPlanen(Zeit zeit, std::int16_t code, bool wiederholung = false)
    {
        m_tasten.emplace(zeit, Geplant{Tastenereignis{code, wiederholung, zeit}, true});
    }
    // A press at `zeit` held for `dauer`.
    void tasteHalten(Zeit zeit, std::int16_t code, Zeit dauer)
    {
        tastePlanen(zeit, code);
        loslassenPlanen(zeit + dauer, code);
    }

    // Runs every event up to and including `ende`; the clock stands at `ende` afterwards,
    // or later if a handler was still holding the thread then.
    void laufenBis(Zeit ende)
    {
        while (schritt(ende)) {
        }
        if (m_uhr.jetzt() < ende)
            m_uhr.stellen(ende);
    }

    // Runs until the timer is disabled and no key is planned, or `grenze` is reached.
    void laufenBisRuhe(Zeit grenze)
    {
        while ((m_timer.aktiv() || !m_tasten.empty()) && schritt(grenze)) {
        }
    }

    std::size_t verworfeneTasten() const { return m_verworfen; }

private:
    // The state after the last change at or before `zeit`; the changes are in time order.
    bool gesperrtUm(Zeit zeit) const
    {
        const auto& wechsel = m_sperre.wechsel();
        const auto danach =
            std::upper_bound(wechsel.begin(), wechsel.end(), zeit,
                             [](Zeit z, const FakeSperre::Wechsel& w) { return z < w.zeit; });
        return danach != wechsel.begin() && std::prev(danach)->gesperrt;
    }

    // One event at most; false when nothing is due up to `ende`. An event that falls due
    // after `ende` waits, even when a tone has already carried the clock past it.
    bool schritt(Zeit ende)
    {
        const Zeit jetzt = m_uhr.jetzt();
        const Zeit grenze = std::min(jetzt, ende);
        const bool tasteFaellig = !m_tasten.empty() && m_tasten.begin()->first <= grenze;
        const auto faellig = m_timer.faellig();
        // A key stamped at the tick's due time goes first.
        if (faellig && *faellig <= grenze &&
            (!tasteFaellig || *faellig < m_tasten.begin()->first)) {
            m_timer.taktAusliefern();
            return true;
        }
        if (tasteFaellig) {
            tasteAusliefern();
            return true;
        }
        Zeit naechstes = ende + Zeit(1);
        if (!m_tasten.empty())
            naechstes = m_tasten.begin()->first;
        if (faellig && *faellig < naechstes)
            naechstes = *faellig;
        if (naechstes > ende)
            return false;
        m_uhr.stellen(naechstes);
        return true;
    }

    void tasteAusliefern()
    {
        const Geplant geplant = m_tasten.begin()->second;
        m_tasten.erase(m_tasten.begin());
        const auto& handler = geplant.loslassen ? m_loslassenHandler : m_tastenHandler;
        if (gesperrtUm(geplant.ereignis.zeit))
            ++m_verworfen;
        else if (handler)
            handler(geplant.ereignis);
    }

    struct Geplant {
        Tastenereignis ereignis;
        bool loslassen = false;
    };

    FakeUhr& m_uhr;
    FakeZeitgeber& m_timer;
    const FakeSperre& m_sperre;
    std::function<void(const Tastenereignis&)> m_tastenHandler;
    std::function<void(const Tastenereignis&)> m_loslassenHandler;
    std::multimap<Zeit, Geplant> m_tasten;
    std::size_t m_verworfen = 0;
};

} // namespace korvelin
