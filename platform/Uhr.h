#pragma once

#include <QDateTime>
#include <chrono>

namespace korvelin {

// A point on the monotonic clock. On Linux this is CLOCK_MONOTONIC, the same clock
// that Xorg and Xvfb use for the time stamps of input events.
using Zeit = std::chrono::nanoseconds;
using Millisekunden = std::chrono::milliseconds;

class Uhr {
public:
    virtual ~Uhr() = default;
    virtual Zeit jetzt() const = 0;
    // Local wall-clock time, for what a researcher reads (the start of a run).
    virtual QDateTime ortszeit() const = 0;
};

class SystemUhr final : public Uhr {
public:
    Zeit jetzt() const override
    {
        return std::chrono::duration_cast<Zeit>(
            std::chrono::steady_clock::now().time_since_epoch());
    }
    QDateTime ortszeit() const override { return QDateTime::currentDateTime(); }
};

} // namespace korvelin
