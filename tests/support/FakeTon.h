#pragma once

#include "platform/Tongeber.h"
#include "tests/support/FakeUhr.h"

#include <QString>
#include <functional>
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
    // One entry per tone ("Ton 1000/200"), for tests that check the order of what the logic does.
    using Beobachter = std::function<void(const QString&)>;

    explicit FakeTon(FakeUhr& uhr) : m_uhr(uhr) {}
    void beep(int frequenzHz, int dauerMs) override
    {
        if (m_beobachter)
            m_beobachter(QStringLiteral("Ton %1/%2").arg(frequenzHz).arg(dauerMs));
        if (beimTon)
            beimTon();
        const Zeit beginn = m_uhr.jetzt();
        m_uhr.vorstellen(Millisekunden(dauerMs));
        m_ende = m_uhr.jetzt();
        m_toene.push_back({beginn, m_ende, frequenzHz, dauerMs});
    }
    bool hoerbar() const override { return true; }
    QString hinweis() const override { return {}; }
    Zeit letztesTonende() const override { return m_ende; }
    const std::vector<Ton>& toene() const { return m_toene; }
    // Forgets the tones so far, for a session that checks them run by run and must not keep
    // them all; the end of the last one stays.
    void toeneVergessen() { m_toene.clear(); }
    void setzeBeobachter(Beobachter beobachter) { m_beobachter = std::move(beobachter); }

    // Called as each tone begins, before the clock moves on: what holds while a tone sounds.
    std::function<void()> beimTon;

private:
    FakeUhr& m_uhr;
    Beobachter m_beobachter;
    std::vector<Ton> m_toene;
    Zeit m_ende = Zeit::min();
};

} // namespace korvelin
