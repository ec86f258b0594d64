#pragma once

#include "platform/Systemauskunft.h"

namespace korvelin {

class PortAudioTon;

// The system check's view of the machine through Qt (screen, storage, window system) and the
// program's own tone.
class QtSystemauskunft final : public Systemauskunft {
public:
    explicit QtSystemauskunft(PortAudioTon& ton) : m_ton(ton) {}
    Bildschirm bildschirm() const override;
    Audio audio() override;
    Ablage ablage(const QString& ordner, std::int64_t bytes) override;
    Sperrmoeglichkeit sperrmoeglichkeit() const override;

private:
    PortAudioTon& m_ton;
};

} // namespace korvelin
