#pragma once

#include "results/Laufjournal.h"

#include <vector>

namespace korvelin {

// A journal that keeps nothing: what a check before the run and a failure during it say is
// set by the test; counts the runs begun.
class FakeJournal final : public Laufjournal {
public:
    void beginnen(const Schnittstelle&, const QDateTime&, Zeit) override { ++begonnen; }
    void durchgangBeendet(const Journaldurchgang&) override {}
    void schliessen() override {}
    QString bereitschaft(std::chrono::milliseconds) override
    {
        ++gefragt;
        return grundVorher;
    }
    QString stoerung() const override { return stoerungNachher; }

    QString grundVorher;
    QString stoerungNachher;
    int begonnen = 0;
    int gefragt = 0;
};

} // namespace korvelin
