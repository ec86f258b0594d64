#pragma once

#include "platform/Uhr.h"

namespace korvelin {

// A clock that only moves when a test moves it.
class FakeUhr final : public Uhr {
public:
    Zeit jetzt() const override { return m_jetzt; }
    QDateTime ortszeit() const override
    {
        return m_start.addMSecs(std::chrono::duration_cast<Millisekunden>(m_jetzt).count());
    }
    void vorstellen(Zeit um) { m_jetzt += um; }
    void stellen(Zeit auf) { m_jetzt = auf; }
    void setzeStart(const QDateTime& start) { m_start = start; }

private:
    Zeit m_jetzt{};
    QDateTime m_start{QDate(2026, 1, 5), QTime(9, 0, 0)};
};

} // namespace korvelin
