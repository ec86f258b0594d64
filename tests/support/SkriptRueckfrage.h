#pragma once

#include "results/Rueckfrage.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace korvelin {

// Answers the results writer's questions from a script and records what it was asked. With
// nothing scripted it is an experimenter who cancels every folder dialog and discards.
class SkriptRueckfrage final : public Rueckfrage {
public:
    // The folders to answer, in order; an empty text cancels the dialog.
    std::deque<QString> ordner;
    std::deque<bool> verwerfen;
    QStringList mitteilungen;
    // Each question's name ("mitteilen", "ordnerWaehlen", "verwerfenBestaetigen"), in order.
    QStringList ablauf;
    // Called with each question's name as it is asked.
    std::function<void(const QString&)> beiFrage;
    // Called with the question's name when the script has no answer left (a test that scripts
    // every answer fails there); the question is then cancelled, and discarding confirmed, so
    // that a faulty loop ends instead of hanging.
    std::function<void(const QString&)> beiUnerwartet;

    void mitteilen(const QString& text) override
    {
        mitteilungen.append(text);
        gefragt(QStringLiteral("mitteilen"));
    }
    std::optional<QString> ordnerWaehlen(const QString&) override
    {
        gefragt(QStringLiteral("ordnerWaehlen"));
        if (ordner.empty()) {
            unerwartet(QStringLiteral("ordnerWaehlen"));
            return std::nullopt;
        }
        const QString antwort = ordner.front();
        ordner.pop_front();
        if (antwort.isEmpty())
            return std::nullopt;
        return antwort;
    }
    bool verwerfenBestaetigen(const QString&) override
    {
        gefragt(QStringLiteral("verwerfenBestaetigen"));
        if (verwerfen.empty()) {
            unerwartet(QStringLiteral("verwerfenBestaetigen"));
            return true;
        }
        const bool antwort = verwerfen.front();
        verwerfen.pop_front();
        return antwort;
    }

private:
    void gefragt(const QString& frage)
    {
        ablauf.append(frage);
        if (beiFrage)
            beiFrage(frage);
    }
    void unerwartet(const QString& frage)
    {
        if (beiUnerwartet)
            beiUnerwartet(frage);
    }
};

} // namespace korvelin
