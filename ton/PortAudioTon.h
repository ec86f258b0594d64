#pragma once

#include "platform/Tongeber.h"
#include "platform/Tonplan.h"
#include "platform/Uhr.h"
#include "ton/TonSynthese.h"

#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace korvelin {

// The tone on the sound card: through the desktop's sound server's own stream where the
// system has one (PipeWire on Linux, see Serverstrom.h), else through PortAudio. One output
// stream is opened when the object is made and runs, playing silence, until it is destroyed, so a
// tone starts a fixed, short latency after the call. beep() holds the calling thread for exactly
// the tone's duration on the monotonic clock, whether or not a sound can be heard: the interval
// clock's timing rests on that, not on the audio.
class PortAudioTon final : public Tongeber {
public:
    PortAudioTon();
    ~PortAudioTon() override;
    PortAudioTon(const PortAudioTon&) = delete;
    PortAudioTon& operator=(const PortAudioTon&) = delete;

    void beep(int frequenzHz, int dauerMs) override;
    void beepAb(int frequenzHz, int dauerMs, Zeit ausloeser) override;
    void planen(int frequenzHz, int dauerMs, Zeit faellig) override;
    void planVerwerfen() override;
    bool hoerbar() const override { return m_synthese != nullptr; }
    QString hinweis() const override { return m_hinweis; }
    Zeit letztesTonende() const override { return m_letztesTonende; }

    // For measurements: the output latency the stream reports, in seconds (0 without a
    // stream), the sample rate, and when the last tone's first sample reached the converter
    // compared with its call.
    double ausgabeLatenz() const { return m_latenz; }
    // The output device as the audio library names it (empty without one).
    QString geraet() const { return m_geraet; }
    // Whether the tone plays through the sound server's own stream (Serverstrom.h).
    bool ueberServer() const { return m_ueberServer; }
    // What the stream's callbacks have seen so far, in seconds: how far ahead of the converter
    // each buffer was (outputBufferDacTime - currentTime), the longest time between two
    // callbacks, and the underflows the stream reported; the latency from call to converter
    // that tones aim at, and whether it has been fixed from the callbacks yet; and how far a
    // buffer's converter time lay at most from where the previous buffer's samples end by
    // their count (underflows aside), which is how far the reports move a placed tone.
    struct Stromzeiten {
        std::int64_t rueckrufe = 0;
        std::int64_t unterlaeufe = 0;
        double vorausMin = 0, vorausMax = 0, abstandMax = 0, abweichungMax = 0;
        double zielLatenz = 0;
        bool gelernt = false;
        // Whether the callbacks were told when their buffers reach the converter; without it
        // a planned tone rests on the latency the stream reported when it was opened, or,
        // without that either, starts as early as the stream allows.
        bool wandlerzeitGemeldet = false;
        bool latenzGemeldet = false;
        // Whether the buffers' converter times have settled: on ALSA once they follow the frame
        // count (about 3 s after the stream opened); elsewhere from the first buffer on.
        bool eingeschwungen = false;
    };
    Stromzeiten stromzeiten() const;
    // The thread the stream's callback last ran on, once it has run (for its priority).
    std::optional<std::int64_t> audioFaden() const;
    double abtastrate() const { return m_synthese ? m_synthese->abtastrate() : 0.0; }
    struct Messung {
        Zeit aufruf;
        Zeit erstesProbeAmWandler;
        // The time the tone was planned for, for a planned tone.
        std::optional<Zeit> faellig;
    };
    std::optional<Messung> letzteMessung();

private:
    class Sitzung;
    class Strom;
    friend class Strom;

    void oeffnen();
    void spielen(int frequenzHz, int dauerMs, std::optional<Zeit> ausloeser);
    // The sound server's own stream, where the system has one; false to take PortAudio.
    bool serverOeffnen();
    void abklingenLassen();

    SystemUhr m_uhr;
    std::unique_ptr<Sitzung> m_sitzung;
    std::unique_ptr<TonSynthese> m_synthese;
    std::unique_ptr<Strom> m_strom;
    QString m_hinweis;
    QString m_geraet;
    double m_latenz = 0.0;
    bool m_latenzGemeldet = false;
    bool m_ueberServer = false;
    Tonplan m_plan;
    std::uint64_t m_naechsteNummer = 1;
    // The tone the last call played (planned or not).
    std::uint64_t m_letzteNummer = 0;
    Zeit m_letztesTonende = Zeit::min();
    std::deque<TonBeginn> m_beginne;
};

} // namespace korvelin
