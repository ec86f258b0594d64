#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace korvelin {

// The converter time of a flowing stream's buffers, from the count of its frames rather than
// from each buffer's report. A device plays its frames one after another at its own steady
// rate, but what a sound server reports for them wanders: through PulseAudio's ALSA plugin by
// several milliseconds within half a minute on a busy machine, while its sink took the frames
// at a steady rate. So:
// - the rate is that at which the device asks for frames: the earliest callbacks of each
//   quarter second (a held-up callback only comes later) on a straight line over the last
//   eight seconds, which also follows a device's clock running apart from the monotonic one;
// - the lead of the converter ahead of those callbacks is the mean of the reports over the
//   second after the line was first drawn, and then stays.
// Until then, and again whenever the stream stops flowing, runs dry, or the reports jump off the
// line for good (a server that changed its buffering), buffers lie where they are reported.
// Audio thread only; no allocation, no system call.
class Wandleruhr {
public:
    explicit Wandleruhr(double abtastrate) : m_nsProFrame(1e9 / abtastrate) {}

    // `frame` is the count of frames before this buffer, `jetzt` the callback's time, `gemeldet`
    // the buffer's reported converter time (all ns on the monotonic clock but `frame`).
    // `fliessend` says the buffer follows the one before without a pause or an underflow.
    std::int64_t zeit(std::int64_t frame, std::int64_t jetzt, std::int64_t gemeldet, bool fliessend)
    {
        if (!fliessend)
            zuruecksetzen();
        const double rest = static_cast<double>(jetzt) - static_cast<double>(frame) * m_nsProFrame;
        randNehmen(frame, jetzt, rest);
        if (m_linien == 0)
            return gemeldet;
        const double linie = linieBei(frame);
        const double abstand = static_cast<double>(gemeldet) - linie;
        if (!m_bereit) {
            // The lead is learnt over a second of reports.
            m_vorausSumme += abstand;
            ++m_vorausAnzahl;
            if (jetzt - m_lernenSeit >= lernenNs) {
                m_voraus = m_vorausSumme / static_cast<double>(m_vorausAnzahl);
                m_bereit = true;
                m_letzterFrame = frame;
            }
            return gemeldet;
        }
        const double modell = linie + m_voraus;
        // A report that wanders drifts away slowly; a device whose lead changed jumps. The two
        // are told apart by a quick and a slow mean of how far the reports lie off the line.
        const double fehler = static_cast<double>(gemeldet) - modell;
        const double dauer = static_cast<double>(frame - m_letzterFrame) * m_nsProFrame;
        m_letzterFrame = frame;
        if (!m_mittelBereit) {
            m_schnell = m_langsam = fehler;
            m_mittelBereit = true;
        }
        m_schnell += std::min(1.0, dauer / schnellNs) * (fehler - m_schnell);
        m_langsam += std::min(1.0, dauer / langsamNs) * (fehler - m_langsam);
        if (std::abs(m_schnell - m_langsam) > sprungNs) {
            if (m_sprungSeit == 0)
                m_sprungSeit = jetzt;
            else if (jetzt - m_sprungSeit >= sprungDauerNs) {
                zuruecksetzen();
                return gemeldet;
            }
        } else {
            m_sprungSeit = 0;
        }
        return std::llround(modell);
    }

    bool bereit() const { return m_bereit; }

private:
    static constexpr std::int64_t fensterNs = 250'000'000;
    static constexpr std::size_t fensterZahl = 32;
    // Lines are drawn from two seconds of windows on.
    static constexpr std::size_t mindestFenster = 8;
    static constexpr std::int64_t lernenNs = 1'000'000'000;
    static constexpr double schnellNs = 50e6;
    static constexpr double langsamNs = 1e9;
    static constexpr double sprungNs = 3e6;
    static constexpr std::int64_t sprungDauerNs = 300'000'000;

    struct Punkt {
        double frame;
        double rest;
    };

    void zuruecksetzen()
    {
        m_fensterSeit = 0;
        m_anzahl = 0;
        m_kopf = 0;
        m_linien = 0;
        m_bereit = false;
        m_vorausSumme = 0.0;
        m_vorausAnzahl = 0;
        m_mittelBereit = false;
        m_sprungSeit = 0;
    }

    // The earliest callback of each window, relative to the nominal rate.
    void randNehmen(std::int64_t frame, std::int64_t jetzt, double rest)
    {
        if (m_fensterSeit == 0) {
            m_fensterSeit = jetzt;
            m_min = {static_cast<double>(frame), rest};
            return;
        }
        if (rest < m_min.rest)
            m_min = {static_cast<double>(frame), rest};
        if (jetzt - m_fensterSeit < fensterNs)
            return;
        m_punkte[m_kopf] = m_min;
        m_kopf = (m_kopf + 1) % fensterZahl;
        if (m_anzahl < fensterZahl)
            ++m_anzahl;
        m_fensterSeit = jetzt;
        m_min = {static_cast<double>(frame), rest};
        if (m_anzahl >= mindestFenster)
            linieZiehen();
    }

    // Least squares through the windows' earliest callbacks, frames counted from the newest.
    void linieZiehen()
    {
        const Punkt& neuester = m_punkte[(m_kopf + fensterZahl - 1) % fensterZahl];
        const double bezug = neuester.frame;
        const double hoehe = neuester.rest;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t i = 0; i < m_anzahl; ++i) {
            const double x = m_punkte[i].frame - bezug;
            const double y = m_punkte[i].rest - hoehe;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double n = static_cast<double>(m_anzahl);
        const double nenner = n * sxx - sx * sx;
        if (!(nenner > 0.0))
            return;
        m_steigung = (n * sxy - sx * sy) / nenner;
        m_achse = hoehe + (sy - m_steigung * sx) / n;
        m_bezug = bezug;
        if (m_linien++ == 0)
            m_lernenSeit = m_fensterSeit;
    }

    double linieBei(std::int64_t frame) const
    {
        const double f = static_cast<double>(frame);
        return f * m_nsProFrame + m_achse + m_steigung * (f - m_bezug);
    }

    double m_nsProFrame;
    std::array<Punkt, fensterZahl> m_punkte{};
    std::size_t m_anzahl = 0;
    std::size_t m_kopf = 0;
    std::int64_t m_fensterSeit = 0;
    Punkt m_min{};
    std::int64_t m_linien = 0;
    double m_achse = 0.0;
    double m_steigung = 0.0;
    double m_bezug = 0.0;
    bool m_bereit = false;
    std::int64_t m_lernenSeit = 0;
    double m_vorausSumme = 0.0;
    std::int64_t m_vorausAnzahl = 0;
    double m_voraus = 0.0;
    std::int64_t m_letzterFrame = 0;
    bool m_mittelBereit = false;
    double m_schnell = 0.0;
    double m_langsam = 0.0;
    std::int64_t m_sprungSeit = 0;
};

} // namespace korvelin
