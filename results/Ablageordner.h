#pragma once

#include <QString>

namespace korvelin {

// The folders of the results store: the writer, the journal's recovery and the analysis take
// their names from here.
inline const QString OrdnerAuswertungen = QStringLiteral("Auswertungen");
// Inside Auswertungen (and inside Unterbrochen): the keystroke-times files.
inline const QString OrdnerTastenzeiten = QStringLiteral("Tastenzeiten");
// Inside each folder of files: the earlier files a newer one of the same name replaced.
inline const QString OrdnerErsetzt = QStringLiteral("Ersetzt");
// Inside Auswertungen: the runs recovered from their journal after an interruption.
inline const QString OrdnerUnterbrochen = QStringLiteral("Unterbrochen");
// Inside Unterbrochen: the journals recovery could not read whole or would not trust, kept as
// they were.
inline const QString OrdnerUnlesbar = QStringLiteral("Unlesbar");

} // namespace korvelin
