#include "auswertung/Sitzungsdaten.h"

#include "platform/Tonprotokoll.h"

#include <algorithm>

namespace korvelin::auswertung {

QString Tastendaten::tastenname(std::int16_t code) const
{
    for (const auto& [c, name] : tastennamen) {
        if (c == code)
            return name;
    }
    return {};
}

QString Sitzung::sequenz() const
{
    if (ergebnis)
        return ergebnis->sequenz;
    return tasten ? tasten->sequenz : QString();
}

int Sitzung::wiederholungen() const
{
    if (ergebnis && unterbrochen)
        return static_cast<int>(ergebnis->durchgaenge.size());
    if (ergebnis)
        return ergebnis->wiederholungen;
    int w = 0;
    if (tasten) {
        for (const Tastenzeile& z : tasten->zeilen)
            w = std::max(w, static_cast<int>(z.durchgang));
    }
    return w;
}

std::optional<QDateTime> Sitzung::beginnZeit() const
{
    const QDateTime t = QDateTime::fromString(beginn(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!t.isValid())
        return std::nullopt;
    return t;
}

qint64 LaufdauerMs(int testIntervall, int pausenIntervall, int durchgaenge)
{
    namespace t = tonprotokoll;
    if (durchgaenge < 1)
        return 0;
    // The clock counts ticks, and each tone holds the thread: after a switch tone the next
    // tick comes when it has ended; the last four seconds of a pause tick 700 ms apart, and a
    // pause too short for them ticks as each warning tone ends.
    const qint64 test = t::WechseltonMs + qint64{testIntervall - 1} * t::TaktMs;
    const qint64 pause =
        pausenIntervall >= 5
            ? t::WechseltonMs + qint64{pausenIntervall - 5} * t::TaktMs + 4 * t::WarntaktMs
            : t::WechseltonMs + qint64{pausenIntervall - 1} * t::WarntonMs;
    // The first test interval counts from the ENTER, a whole period per second.
    return qint64{testIntervall} * t::TaktMs + (durchgaenge - 1) * (pause + test);
}

std::optional<QDateTime> Sitzung::ende() const
{
    const std::optional<QDateTime> von = beginnZeit();
    if (!von || !ergebnis)
        return std::nullopt;
    return von->addMSecs(
        LaufdauerMs(ergebnis->testIntervall, ergebnis->pausenIntervall, wiederholungen()));
}

std::optional<double> StundenZwischen(const Sitzung& frueher, const Sitzung& spaeter)
{
    const std::optional<QDateTime> ende = frueher.ende();
    const std::optional<QDateTime> beginn = spaeter.beginnZeit();
    if (!ende || !beginn)
        return std::nullopt;
    // Local times compared as instants: a night across a change of summer time is as long as
    // it was.
    return static_cast<double>(ende->msecsTo(*beginn)) / 3'600'000.0;
}

} // namespace korvelin::auswertung
