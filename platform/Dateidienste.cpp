/*
 * Checks for and creates single folders through Qt, turning a failure into a German message with
 * the native path and, where known, the system's reason.
 */
#include "platform/Dateidienste.h"

#include <QDir>
#include <QFileInfo>

namespace korvelin {

bool ordnerExistiert(const QString& pfad)
{
    return QFileInfo(pfad).isDir();
}

Dateiergebnis ordnerAnlegen(const QString& pfad)
{
    const QString anzeige = QDir::toNativeSeparators(pfad);
    const QFileInfo info(pfad);
    // An existing folder passes this check, but mkdir then returns false for it, so it ends as an
    // error, not as success.
    if (info.exists() && !info.isDir()) {
        return Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: Dort steht bereits eine "
                           "Datei dieses Namens.")
                .arg(anzeige));
    }
    systemfehlerLoeschen();
    if (QDir().mkdir(pfad))
        return {};
    const QString grund = letzterSystemgrund();
    return Dateiergebnis::fehler(
        QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
            .arg(anzeige, !grund.isEmpty() ? grund : QStringLiteral("unbekannter Grund")));
}

} // namespace korvelin
