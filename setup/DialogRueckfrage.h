#pragma once

#include "results/Rueckfrage.h"

class QWidget;

namespace korvelin {

// The questions of the results writer as modal dialogs over whatever window is active
// (the trial window at the end of a run).
class DialogRueckfrage final : public Rueckfrage {
public:
    void mitteilen(const QString& text) override;
    std::optional<QString> ordnerWaehlen(const QString& vorschlag) override;
    bool verwerfenBestaetigen(const QString& text) override;

private:
    static QWidget* eltern();
};

} // namespace korvelin
