#pragma once

#include "platform/Eingabesperre.h"
#include "platform/Uhr.h"

#include <QString>
#include <functional>
#include <vector>

namespace korvelin {

// An input lock that only records when it was taken and released.
class FakeSperre final : public Eingabesperre {
public:
    struct Wechsel {
        Zeit zeit;
        bool gesperrt;
    };
    // One entry per call ("Sperre an", "Sperre aus"), for tests that check the order of what
    // the logic does.
    using Beobachter = std::function<void(const QString&)>;

    explicit FakeSperre(const Uhr& uhr) : m_uhr(uhr) {}
    void blockInput(bool sperren) override
    {
        if (m_beobachter)
            m_beobachter(sperren ? QStringLiteral("Sperre an") : QStringLiteral("Sperre aus"));
        m_gesperrt = sperren;
        m_wechsel.push_back({m_uhr.jetzt(), sperren});
    }
    bool gesperrt() const override { return m_gesperrt; }
    QString hinweis() const override { return m_hinweis; }
    void setzeHinweis(QString hinweis) { m_hinweis = std::move(hinweis); }
    const std::vector<Wechsel>& wechsel() const { return m_wechsel; }
    void setzeBeobachter(Beobachter beobachter) { m_beobachter = std::move(beobachter); }

private:
    const Uhr& m_uhr;
    Beobachter m_beobachter;
    bool m_gesperrt = false;
    QString m_hinweis;
    std::vector<Wechsel> m_wechsel;
};

} // namespace korvelin
