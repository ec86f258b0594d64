#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace korvelin::auswertung {

// The longest file name (without its extension) the analysis writes, in UTF-8 bytes: a file
// system allows 255 with the extension, Windows 260 for the whole path, and the target folder
// needs room too.
inline constexpr qsizetype laengsterDateiname = 100;

// A file name for `name` without extension: characters no file system takes replaced by "_",
// no dot or space at the end (Windows drops them), at most `laengsterDateiname` bytes.
QString Dateiname(const QString& name);

// The names made file names, each one unique without regard to case (as on Windows and
// macOS disks) and different from every name of `vergeben`: a second "X" becomes "X (2)".
std::vector<QString> EindeutigeDateinamen(const std::vector<QString>& namen,
                                          const QStringList& vergeben = {});

} // namespace korvelin::auswertung
