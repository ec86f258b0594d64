#include "dateien/Programmordner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korvelin {

QString Programmordner()
{
    return OrdnerDerDatei(QCoreApplication::applicationFilePath());
}

QString OrdnerDerDatei(const QString& programmdatei)
{
    const QString echt = QFileInfo(programmdatei).canonicalFilePath();
    if (echt.isEmpty())
        return {};
    // canonicalPath of the folder drops "." and "..", and absolutePath ends without a
    // separator except at the root.
    return QFileInfo(echt).absolutePath();
}

} // namespace korvelin
