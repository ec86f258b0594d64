#pragma once

#include "platform/Systemauskunft.h"

#include <functional>
#include <utility>

namespace korvelin {

// The system check's view of the machine through Qt (screen, storage, window system); the
// program's own tone is measured by `audio`, which the tone's side provides.
class QtSystemauskunft final : public Systemauskunft {
public:
    explicit QtSystemauskunft(std::function<Audio()> audio) : m_audio(std::move(audio)) {}
    Bildschirm bildschirm() const override;
    Audio audio() override;
    Ablage ablage(const QString& ordner, std::int64_t bytes) override;
    Sperrmoeglichkeit sperrmoeglichkeit() const override;
    std::optional<std::vector<Planung>> anzeigeserver() const override;
    std::optional<Vorrang> kernelvorrang() const override;

private:
    std::function<Audio()> m_audio;
};

} // namespace korvelin
