#pragma once

#include "platform/Uhr.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace korvelin {

// The tones placed ahead of their calls, and which call takes which (see Tongeber::planen).
class Tonplan {
public:
    struct Eintrag {
        int frequenzHz = 0;
        int dauerMs = 0;
        Zeit faellig{};
        std::uint64_t nummer = 0;
    };
    // A call this much before a plan's time still takes it: its moment may lie a rounding
    // ahead of the time the plan was made for.
    static constexpr Zeit kFrueh = std::chrono::milliseconds(2);

    // Plans come in the order of their times; one that does not drops all before it, which
    // are returned.
    std::vector<Eintrag> hinzufuegen(const Eintrag& eintrag)
    {
        std::vector<Eintrag> verworfen;
        if (!m_plaene.empty() && m_plaene.back().faellig >= eintrag.faellig)
            verworfen = allesVerwerfen();
        m_plaene.push_back(eintrag);
        return verworfen;
    }
    // The plan that a call of this tone at `jetzt` takes, if any. Plans whose time has come
    // and that are for another tone are passed over and forgotten (they sound all the same).
    std::optional<Eintrag> nehmen(int frequenzHz, int dauerMs, Zeit jetzt)
    {
        while (!m_plaene.empty()) {
            const Eintrag e = m_plaene.front();
            if (e.faellig > jetzt + kFrueh)
                return std::nullopt;
            m_plaene.pop_front();
            if (e.frequenzHz == frequenzHz && e.dauerMs == dauerMs)
                return e;
        }
        return std::nullopt;
    }
    std::vector<Eintrag> allesVerwerfen()
    {
        std::vector<Eintrag> verworfen(m_plaene.begin(), m_plaene.end());
        m_plaene.clear();
        return verworfen;
    }
    const std::deque<Eintrag>& eintraege() const { return m_plaene; }

private:
    std::deque<Eintrag> m_plaene;
};

} // namespace korvelin
