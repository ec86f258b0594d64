/*
 * Decides where results are stored: in the program folder if it will last and can be written to,
 * otherwise in a Korvelin folder under the documents. The checks run from build folder to system
 * folder to write permission, and the first that applies supplies the reason shown to the user.
 * Nothing is created here.
 */
#include "dateien/Ablageort.h"

#include "dateien/Programmordner.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

namespace korvelin {

bool istBauordner(const QString& ordner)
{
    QDir d(ordner);
    // An empty path would make QDir mean the current directory, so it is ruled out first.
    if (ordner.isEmpty() || !d.exists())
        return false;
    // Climbs to the root, so a subfolder such as build/bin counts too.
    for (;;) {
        if (QFileInfo::exists(d.filePath(QStringLiteral("CMakeCache.txt"))))
            return true;
        if (!d.cdUp())
            return false;
    }
}

Ablageort AblageortWaehlen(const QString& programmordner, const QString& dokumente)
{
    const QString inDokumenten = QDir(dokumente).filePath(QStringLiteral("Korvelin"));
    const QString anzeige = QDir::toNativeSeparators(programmordner);
    // Tested before write permission, because a build folder is usually writable.
    if (istBauordner(programmordner)) {
        return {Ablageort::Art::Dokumente, inDokumenten,
                QStringLiteral("Der Programmordner „%1“ ist ein Bauordner, den ein neuer Bau "
                               "löscht.")
                    .arg(anzeige)};
    }
    if (istSystemordner(programmordner)) {
        return {Ablageort::Art::Dokumente, inDokumenten,
                QStringLiteral("Der Programmordner „%1“ gehört dem System.").arg(anzeige)};
    }
    // QFileInfo asks the system (access()), which also refuses root on a read-only or
    // immutable folder.
    const QFileInfo info(programmordner);
    if (!programmordner.isEmpty() && info.isDir() && info.isWritable())
        return {Ablageort::Art::Programmordner, programmordner, {}};
    return {Ablageort::Art::Dokumente, inDokumenten,
            QStringLiteral("Der Programmordner „%1“ ist nicht beschreibbar.").arg(anzeige)};
}

Ablageort AblageortDesProgramms()
{
    QString dokumente = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder if the system names no documents folder.
    if (dokumente.isEmpty())
        dokumente = QDir::homePath();
    return AblageortWaehlen(Programmordner(), dokumente);
}

} // namespace korvelin
