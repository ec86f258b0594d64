#include "platform/Dateidienste.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace korvelin {

Dateiergebnis dateiSichern(QFileDevice& datei)
{
    const int fd = datei.handle();
    if (fd < 0)
        return {};
    // A device error often shows only here, when the data leaves the cache; the rename that
    // follows would otherwise give a name to bytes that never reached the disk.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return Dateiergebnis::fehler(systemGrund(errno));
    return {};
}

Dateiergebnis ordnerSichern(const QString& pfad)
{
    const QByteArray name = QFile::encodeName(pfad);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht gesichert werden: %2")
                .arg(pfad, systemGrund(errno)));
    }
    const int r = ::fsync(fd);
    const int fehlernummer = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the data itself is already on disk then.
    if (r != 0 && fehlernummer != EINVAL && fehlernummer != ENOTSUP) {
        return Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht gesichert werden: %2")
                .arg(pfad, systemGrund(fehlernummer)));
    }
    return {};
}

bool istSystemordner(const QString& ordner)
{
    const QString pfad = QDir::cleanPath(ordner);
    for (const char* wurzel : {"/usr", "/bin", "/sbin", "/lib", "/opt", "/snap"}) {
        const QString w = QString::fromLatin1(wurzel);
        if (pfad == w || pfad.startsWith(w + QLatin1Char('/')))
            return true;
    }
    return false;
}

QString systemGrund(int fehlernummer)
{
    return QString::fromLocal8Bit(std::strerror(fehlernummer));
}

void systemfehlerLoeschen()
{
    errno = 0;
}

QString letzterSystemgrund()
{
    return errno != 0 ? systemGrund(errno) : QString();
}

} // namespace korvelin
