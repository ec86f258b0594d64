#pragma once

#include <QString>
#include <optional>
#include <system_error>

namespace korvelin {

// Why the system refused a file operation, in German: the programs' messages are German
// throughout, also where the reason comes from the system, which may answer in English.
QString SystemGrund(std::error_code fehler);
// From the text of a Qt file error (the system's own words, as Qt passes them on).
QString SystemGrund(const QString& systemText);
// The German words for a reason the system gave in English, if it is one of the known ones.
std::optional<QString> bekannterSystemGrund(const QString& systemText);
// A reason as the system or Qt worded it, in German words where they are known, else as it is.
inline QString grundAufDeutsch(const QString& systemText)
{
    return bekannterSystemGrund(systemText).value_or(systemText);
}

} // namespace korvelin
