#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace korvelin {

// What the system check asks of the machine besides timer, tone, lock and priority. Each
// platform answers it its own way.
class Systemauskunft {
public:
    struct Bildschirm {
        QString name;
        int breite = 0, hoehe = 0; // pixels
        double bildrate = 0;       // Hz, 0 when unknown
    };
    struct Audio {
        QString geraet;               // empty without an output device
        double gemeldeteLatenzMs = 0; // what the output stream reports
        double tonLatenzMs = 0;       // call to converter of a tone not planned (the start tone)
        // Planned tones' onsets against their due times, in ms: as the stream reported their
        // first samples, and at the input where the output comes back (a monitor, a loopback
        // cable, a microphone) where there is one.
        std::vector<double> einsatzWandlerMs;
        std::optional<std::vector<double>> einsatzEingangMs;
        // False where the device tells no converter times: tones then start as early as the
        // stream allows.
        bool wandlerzeitGemeldet = true;
        QString hinweis; // why the input could not measure, or the device's problem
    };
    struct Ablage {
        bool ok = false;
        QString fehler;
        std::int64_t freiBytes = 0;            // below 0 where the system does not tell
        double schreibenMs = 0, sichernMs = 0; // writing a test file, then syncing it to disk
    };
    // Whether the whole system's input can be locked here at all, with the reason if not.
    struct Sperrmoeglichkeit {
        bool moeglich = true;
        QString grund;
    };

    // How a process is scheduled: policy, real-time priority, nice value.
    struct Planung {
        QString name;
        long long pid = 0;
        QString politik; // "SCHED_OTHER", "SCHED_FIFO", ...
        int prioritaet = 0;
        int nice = 0;
        bool echtzeit = false;
    };
    // The kernel's preemption model: "none", "voluntary", "full", "rt"; empty when it cannot
    // be told. `quelle` says where it was read.
    struct Vorrang {
        QString modell;
        QString quelle;
    };

    virtual ~Systemauskunft() = default;
    virtual Bildschirm bildschirm() const = 0;
    virtual Audio audio() = 0;
    // Writes and syncs a test file of `bytes` in `ordner` (created if missing) and removes it.
    virtual Ablage ablage(const QString& ordner, std::int64_t bytes) = 0;
    virtual Sperrmoeglichkeit sperrmoeglichkeit() const = 0;
    // The display server's processes (X server, compositor) as they are scheduled; empty when
    // none was found, nothing where the system has no such thing to ask.
    virtual std::optional<std::vector<Planung>> anzeigeserver() const = 0;
    // Nothing where the system has no such setting (Windows).
    virtual std::optional<Vorrang> kernelvorrang() const = 0;
};

} // namespace korvelin
