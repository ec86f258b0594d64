#pragma once

#include <QString>
#include <optional>

namespace korvelin {

// What the results writer asks of the experimenter when the results could not be saved.
// The setup window answers with dialogs; tests answer from a script.
class Rueckfrage {
public:
    virtual ~Rueckfrage() = default;
    // A modal message with a single OK button.
    virtual void mitteilen(const QString& text) = 0;
    // Another folder for the results; nothing when the experimenter cancels.
    virtual std::optional<QString> ordnerWaehlen(const QString& vorschlag) = 0;
    // True when the experimenter confirms that the results are to be discarded.
    virtual bool verwerfenBestaetigen(const QString& text) = 0;
};

} // namespace korvelin
