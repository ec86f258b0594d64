#pragma once

#include "ton/Ausgabestrom.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace korvelin {

// An output stream whose buffers the test asks for: puffer() runs the callback on the calling
// thread with the converter time the test chooses, and keeps the samples with the converter
// time of each.
class FakeAusgabestrom final : public Ausgabestrom {
public:
    struct Einstellung {
        double rate = 48000.0;
        int kanaele = 1;
        double latenz = 0.010;
        bool latenzGemeldet = true;
        std::int64_t kleinsterVorausNs = 1;
        // Starting fails with this text when set.
        QString startFehler;
    };
    struct Probe {
        std::int64_t dacNs;
        float wert;
    };

    FakeAusgabestrom() = default;
    explicit FakeAusgabestrom(Einstellung e) : m_e(std::move(e)) {}

    double rate() const override { return m_e.rate; }
    QString geraet() const override { return QStringLiteral("Attrappe"); }
    double latenz() const override { return m_e.latenz; }
    bool latenzGemeldet() const override { return m_e.latenzGemeldet; }
    std::int64_t kleinsterVorausNs() const override { return m_e.kleinsterVorausNs; }
    bool ueberServer() const override { return false; }
    bool starten(Tonquelle& quelle, QString& hinweis) override
    {
        if (!m_e.startFehler.isEmpty()) {
            hinweis = m_e.startFehler;
            return false;
        }
        m_quelle = &quelle;
        return true;
    }
    bool wandlerzeitGemeldet() const override { return m_gemeldet.load(); }
    bool eingeschwungen() const override { return true; }

    // One buffer of `frames`, asked for at `jetztNs`, reaching the converter `vorausNs` later.
    void puffer(std::int64_t jetztNs, std::int64_t vorausNs, unsigned long frames = tonPufferFrames,
                bool unterlauf = false)
    {
        if (!m_quelle)
            return;
        m_gemeldet.store(true);
        std::vector<float> aus(frames * static_cast<unsigned long>(m_e.kanaele));
        m_quelle->fuellen(aus.data(), m_e.kanaele, frames, {jetztNs, vorausNs, unterlauf});
        for (unsigned long i = 0; i < frames; ++i)
            m_proben.push_back(
                {jetztNs + vorausNs +
                     static_cast<std::int64_t>(static_cast<double>(i) * 1e9 / m_e.rate),
                 aus[i * static_cast<unsigned long>(m_e.kanaele)]});
    }
    // The length of one buffer of `frames` in ns.
    std::int64_t pufferNs(unsigned long frames = tonPufferFrames) const
    {
        return static_cast<std::int64_t>(static_cast<double>(frames) / m_e.rate * 1e9);
    }
    const std::vector<Probe>& proben() const { return m_proben; }
    bool gestartet() const { return m_quelle != nullptr; }

private:
    Einstellung m_e;
    Tonquelle* m_quelle = nullptr;
    std::atomic<bool> m_gemeldet{false};
    std::vector<Probe> m_proben;
};

} // namespace korvelin
