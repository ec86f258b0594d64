#pragma once

#include <QString>
#include <ostream>

// A QString in a test's failure message, quoted; a long one (a long run's key record) cut
// after 200 characters, so that one failure does not flood the log.
inline void PrintTo(const QString& text, std::ostream* os)
{
    constexpr qsizetype hoechstens = 200;
    *os << '"' << text.left(hoechstens).toStdString()
        << (text.size() > hoechstens ? "...\"" : "\"");
}
