#pragma once

#include "platform/Tongeber.h"
#include "tests/support/FakeUhr.h"

#include <vector>

namespace korvelin {

// A tone in virtual time: it holds the (virtual) thread by moving the clock on by its duration.
class FakeTon final : public Tongeber {
public:
    struct Ton {
        Zeit beginn;
        Zeit ende;
        int frequenzHz;
        int dauerMs;
    };
    explicit FakeTon(FakeUhr& uhr) : m_uhr(uhr) {}
    void beep(int frequenzHz, int dauerMs) override
    {
        const Zeit beginn = m_uhr.jetzt();
        m_uhr.vorstellen(Millisekunden(dauerMs));
        m_toene.push_back({beginn, m_uhr.jetzt(), frequenzHz, dauerMs});
    }
    bool hoerbar() const override { return true; }
    QString hinweis() const override { return {}; }
    Zeit letztesTonende() const override
    {
        return m_toene.empty() ? Zeit::min() : m_toene.back().ende;
    }
    const std::vector<Ton>& toene() const { return m_toene; }

private:
    FakeUhr& m_uhr;
    std::vector<Ton> m_toene;
};

} // namespace korvelin
