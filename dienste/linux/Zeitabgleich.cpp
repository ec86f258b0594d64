/*
 * Turns a truncated X event stamp into a full monotonic time by adding its signed distance from
 * now to now.
 */
#include "dienste/linux/Zeitabgleich.h"

#include <chrono>

namespace korvelin {

namespace {

constexpr std::int64_t hoechstensAlterMs = 60'000;
constexpr std::int64_t hoechstensVorausMs = 1'000;
std::int64_t abgerundetMs(Zeit zeit)
{
    return std::chrono::floor<Millisekunden>(zeit).count();
}

} // namespace

std::optional<Zeit> xZeitAufMonoton(std::uint64_t xZeitstempel, Zeit jetzt)
{
    const auto stempel = static_cast<std::uint32_t>(xZeitstempel);
    if (stempel == 0)
        return std::nullopt;
    const std::int64_t jetztMs = abgerundetMs(jetzt);
    // The signed 32-bit distance undoes the wrap in both directions.
    const auto abstand = static_cast<std::int32_t>(static_cast<std::uint32_t>(jetztMs) - stempel);
    // Positive means the stamp is past; both limits themselves still pass.
    if (abstand > hoechstensAlterMs || abstand < -hoechstensVorausMs)
        return std::nullopt;
    // At 4294967396 ms the low half is 100; stamp 4294967290 gives distance 106, hence 4294967290.
    return Millisekunden(jetztMs - abstand);
}

} // namespace korvelin
