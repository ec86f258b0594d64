#pragma once

#include "dateien/Textdatei.h"
#include "results/Laufdaten.h"

#include <QString>

namespace korvelin {

// A number cell of the results file: one blank, then the decimal digits.
QString Zahltext(long long x);

// The results file of a run, line by line; each trial is scored right before its row.
// Returns what the writer reports.
bool ErgebnisdateiSchreiben(Textschreiber& aus, const Laufdaten& daten);

// A field of the keystroke-times file, quoted when it holds the delimiter, a double quote or a
// line break.
QString CsvFeld(const QString& feld, const QString& trennzeichen);

// The keystroke-times file: a header, then one row per recorded key in the order typed.
bool TastenzeitenSchreiben(Textschreiber& aus, const Laufdaten& daten);

} // namespace korvelin
