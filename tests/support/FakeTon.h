#pragma once

#include "platform/Tongeber.h"
#include "platform/Tonplan.h"
#include "tests/support/FakeUhr.h"

#include <QString>
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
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
        Zeit aufruf;
        // For a planned tone: when the plan was made and the time it was made for.
        std::optional<Zeit> geplantUm;
        std::optional<Zeit> geplantFuer;
    };
    // One entry per tone ("Ton 1000/200"), for tests that check the order of what the logic does.
    using Beobachter = std::function<void(const QString&)>;

    explicit FakeTon(FakeUhr& uhr) : m_uhr(uhr) {}
    void beep(int frequenzHz, int dauerMs) override { spielen(frequenzHz, dauerMs, {}); }
    // As the real tone: from the event (never from after the call, nor before the last tone's
    // end), plus the stream's lead.
    Zeit fruehesterBeginn(Zeit ausloeser) const override
    {
        return std::max(std::min(ausloeser, m_uhr.jetzt()), m_ende) + vorlauf;
    }
    void beepAb(int frequenzHz, int dauerMs, Zeit beginn) override
    {
        spielen(frequenzHz, dauerMs, beginn);
    }
    void planen(int frequenzHz, int dauerMs, Zeit faellig) override
    {
        const std::uint64_t nummer = m_geplantUm.size();
        m_geplantUm.push_back(m_uhr.jetzt());
        m_plan.hinzufuegen({frequenzHz, dauerMs, faellig, nummer});
    }
    void planVerwerfen() override { m_plan.allesVerwerfen(); }
    // The plans no call has taken yet.
    const std::deque<Tonplan::Eintrag>& offenePlaene() const { return m_plan.eintraege(); }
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
    // How much longer than to its end a tone holds its caller (negative: shorter), as a slow
    // or hasty tone output would.
    double haltAbweichungMs = 0.0;
    // How long after its call a tone can reach the converter at the earliest (the stream's
    // lead): fruehesterBeginn() adds it.
    Zeit vorlauf{};

private:
    // A tone called for ahead of its time (`ab`) takes the plan for that time, or sounds
    // there without one.
    void spielen(int frequenzHz, int dauerMs, std::optional<Zeit> ab)
    {
        if (m_beobachter)
            m_beobachter(QStringLiteral("Ton %1/%2").arg(frequenzHz).arg(dauerMs));
        if (beimTon)
            beimTon();
        const Zeit aufruf = m_uhr.jetzt();
        Zeit beginn = ab.value_or(aufruf);
        std::optional<Zeit> um, fuer;
        if (const auto plan = m_plan.nehmen(frequenzHz, dauerMs, beginn)) {
            um = m_geplantUm[plan->nummer];
            fuer = plan->faellig;
            // As the real tone: it sounds from its time on, and holds until its end.
            beginn = plan->faellig;
        }
        m_ende = beginn + Millisekunden(dauerMs);
        const Zeit gehalten =
            m_ende + std::chrono::duration_cast<Zeit>(
                         std::chrono::duration<double, std::milli>(haltAbweichungMs));
        if (gehalten > m_uhr.jetzt())
            m_uhr.vorstellen(gehalten - m_uhr.jetzt());
        m_toene.push_back({beginn, m_ende, frequenzHz, dauerMs, aufruf, um, fuer});
    }

    FakeUhr& m_uhr;
    Beobachter m_beobachter;
    std::vector<Ton> m_toene;
    Zeit m_ende = Zeit::min();
    Tonplan m_plan;
    std::vector<Zeit> m_geplantUm; // by plan number
};

// A tone that cannot be heard, as on a machine without a sound card; its calls take no time.
class StummerTon final : public Tongeber {
public:
    void beep(int, int) override {}
    bool hoerbar() const override { return false; }
    QString hinweis() const override { return QStringLiteral("Kein Tonausgang."); }
    Zeit letztesTonende() const override { return Zeit::min(); }
};

} // namespace korvelin
