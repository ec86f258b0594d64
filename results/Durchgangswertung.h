#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace korvelin {

// The three scores of one trial.
struct Durchgangswertung {
    std::int16_t SequenzenInsgesamt = 0;
    std::int32_t KorrekteSequenzen = 0;
    std::int32_t Einzelfehler = 0;
};

Durchgangswertung DurchgangBewerten(const QString& protokoll, const QString& sequenz);

// For each key of the record: true when it belongs to a counted correct sequence.
std::vector<bool> KorrekteTasten(const QString& protokoll, const QString& sequenz);

} // namespace korvelin
