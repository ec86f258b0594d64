/*
 * Raising and lowering act as a switch: just a real change of state adds an entry, stamped from
 * the borrowed clock, which must outlive this object. The level behind the description and the
 * remedy text is set by a raise alone.
 */
#pragma once

#include "platform/Laufprioritaet.h"
#include "platform/Uhr.h"

#include <vector>

namespace korvelin {

// A priority that only records when it was raised and lowered; `gewaehrt` says what a raise
// obtains.
class FakePrioritaet final : public Laufprioritaet {
public:
    struct Wechsel {
        Zeit zeit;
        bool angehoben;
    };
    explicit FakePrioritaet(const Uhr& uhr, Stufe gewaehrt = Stufe::Echtzeit)
        : m_uhr(uhr), m_gewaehrt(gewaehrt)
    {
    }
    void anheben() override
    {
        // A repeated raise is ignored, so entries strictly alternate, starting with a raise.
        if (m_angehoben)
            return;
        m_angehoben = true;
        m_stufe = m_gewaehrt;
        m_wechsel.push_back({m_uhr.jetzt(), true});
    }
    void absenken() override
    {
        if (!m_angehoben)
            return;
        // The level stays as the raise left it, so stufe() still answers Echtzeit after lowering
        // if that was obtained.
        m_angehoben = false;
        m_wechsel.push_back({m_uhr.jetzt(), false});
    }
    bool angehoben() const override { return m_angehoben; }
    Stufe stufe() const override { return m_stufe; }
    QString beschreibung() const override
    {
        return m_stufe == Stufe::Echtzeit ? QStringLiteral("Echtzeit (Attrappe)")
                                          : QStringLiteral("normal (Attrappe)");
    }
    QString abhilfe() const override
    {
        return m_stufe == Stufe::Echtzeit ? QString()
                                          : QStringLiteral("Echtzeit erlauben (Attrappe)");
    }
    // Takes effect at the next raise that changes the state; a level already obtained stays.
    void setzeGewaehrt(Stufe gewaehrt) { m_gewaehrt = gewaehrt; }
    const std::vector<Wechsel>& wechsel() const { return m_wechsel; }

private:
    const Uhr& m_uhr;
    Stufe m_gewaehrt;
    Stufe m_stufe = Stufe::Normal;
    bool m_angehoben = false;
    std::vector<Wechsel> m_wechsel;
};

} // namespace korvelin
