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

class Ausgabestrom;
class Strommessung;

// The tone on the sound card: through the desktop's sound server's own stream where the
// system has one (PipeWire on Linux, see Serverstrom.h), else through PortAudio
// (PortAudioStrom.h), behind one stream interface (Ausgabestrom.h). One output
// stream is opened when the object is made and runs, playing silence, until it is destroyed, so a
// tone starts a fixed, short latency after the call. beep() holds the calling thread for exactly
// the tone's duration on the monotonic clock, whether or not a sound can be heard: the interval
// clock's timing rests on that, not on the audio.
class PortAudioTon final : public Tongeber {
public:
    // Through the sound server's own stream where the system has one, else through PortAudio.
    // `messung`, when given, records what the stream's callbacks see; it must outlive the tone.
    explicit PortAudioTon(Strommessung* messung = nullptr);
    // On the given stream, not yet started (the tests' fake); null: no stream, and why in
    // `hinweis`.
    PortAudioTon(std::unique_ptr<Ausgabestrom> strom, QString hinweis,
                 Strommessung* messung = nullptr);
    ~PortAudioTon() override;
    PortAudioTon(const PortAudioTon&) = delete;
    PortAudioTon& operator=(const PortAudioTon&) = delete;

    void beep(int frequenzHz, int dauerMs) override;
    Zeit fruehesterBeginn(Zeit ausloeser) const override;
    void beepAb(int frequenzHz, int dauerMs, Zeit beginn) override;
    void planen(int frequenzHz, int dauerMs, Zeit faellig) override;
    void planVerwerfen() override;
    bool hoerbar() const override { return m_synthese != nullptr; }
    QString hinweis() const override { return m_hinweis; }
    Zeit letztesTonende() const override { return m_letztesTonende; }

    // The output latency the stream reports, in seconds (0 without a stream), the device as
    // the audio library names it (empty without one), and whether the tone plays through the
    // sound server's own stream (Serverstrom.h).
    double ausgabeLatenz() const { return m_latenz; }
    QString geraet() const { return m_geraet; }
    bool ueberServer() const;
    // The latency from call to converter that tones aim at, and whether it has been fixed
    // from the callbacks yet (Latenzlerner.h).
    struct Stromzeiten {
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
    // When the last tone's first sample reached the converter compared with its call.
    struct Messung {
        Zeit aufruf;
        Zeit erstesProbeAmWandler;
        // The time the tone was planned for, for a planned tone.
        std::optional<Zeit> faellig;
    };
    std::optional<Messung> letzteMessung();

private:
    class Quelle;

    // Starts `strom` with a synthesis at its rate; false, with why in m_hinweis, when it does
    // not start.
    bool starten(std::unique_ptr<Ausgabestrom> strom);
    void spielen(int frequenzHz, int dauerMs);
    void abklingenLassen();

    SystemUhr m_uhr;
    Strommessung* m_messung = nullptr;
    std::unique_ptr<TonSynthese> m_synthese;
    std::unique_ptr<Quelle> m_quelle;
    std::unique_ptr<Ausgabestrom> m_strom;
    QString m_hinweis;
    QString m_geraet;
    double m_latenz = 0.0;
    Tonplan m_plan;
    std::uint64_t m_naechsteNummer = 1;
    // The tone the last call played (planned or not).
    std::uint64_t m_letzteNummer = 0;
    Zeit m_letztesTonende = Zeit::min();
    std::deque<TonBeginn> m_beginne;
};

} // namespace korvelin
