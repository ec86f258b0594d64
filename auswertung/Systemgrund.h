#pragma once

#include <QString>
#include <system_error>

namespace korvelin::auswertung {

// Why the system refused a file operation, in German: the messages of the analysis are German
// throughout, also where the reason comes from the system, which may answer in English.
QString SystemGrund(std::error_code fehler);
// From the text of a Qt file error (the system's own words, as Qt passes them on).
QString SystemGrund(const QString& systemText);

} // namespace korvelin::auswertung
