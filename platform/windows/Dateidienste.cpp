#include "platform/Dateidienste.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <io.h>
#include <windows.h>

namespace korvelin {

Dateiergebnis dateiSichern(QFileDevice& datei)
{
    const int fd = datei.handle();
    if (fd < 0)
        return {};
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (h == INVALID_HANDLE_VALUE)
        return {};
    // A device error often shows only here, when the data leaves the cache.
    if (!FlushFileBuffers(h)) {
        const QString grund = letzterSystemgrund();
        return Dateiergebnis::fehler(!grund.isEmpty() ? grund
                                                      : QStringLiteral("unbekannter Grund"));
    }
    return {};
}

// NTFS writes a rename to its journal itself and Windows has no call to sync a folder: only
// that the folder is there is checked.
Dateiergebnis ordnerSichern(const QString& pfad)
{
    systemfehlerLoeschen();
    const DWORD attribute = GetFileAttributesW(
        reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(pfad).utf16()));
    if (attribute != INVALID_FILE_ATTRIBUTES && (attribute & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const QString grund = letzterSystemgrund();
    return Dateiergebnis::fehler(
        QStringLiteral("Der Ordner „%1“ konnte nicht gesichert werden: %2")
            .arg(QDir::toNativeSeparators(pfad),
                 !grund.isEmpty() ? grund : QStringLiteral("kein Ordner")));
}

// On Windows the folder beside the program is the rule.
bool istSystemordner(const QString&)
{
    return false;
}

QString systemGrund(int fehlernummer)
{
    return QString::fromLocal8Bit(std::strerror(fehlernummer));
}

void systemfehlerLoeschen()
{
    SetLastError(ERROR_SUCCESS);
    errno = 0;
}

QString letzterSystemgrund()
{
    const DWORD fehler = GetLastError();
    if (fehler == ERROR_SUCCESS)
        return errno != 0 ? systemGrund(errno) : QString();
    wchar_t* text = nullptr;
    // In the user's language, as Windows' own dialogs give it.
    const DWORD laenge = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, fehler, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    QString grund = laenge > 0 ? QString::fromWCharArray(text, static_cast<int>(laenge)).trimmed()
                               : QStringLiteral("Systemfehler %1").arg(fehler);
    if (text)
        LocalFree(text);
    // The system's sentences end in a full stop; the messages around them bring their own.
    if (grund.endsWith(QLatin1Char('.')))
        grund.chop(1);
    return grund;
}

} // namespace korvelin
