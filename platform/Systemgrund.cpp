/*
 * Finds German reasons for system errors in one table, read from top to bottom, where the first
 * matching row wins. An error code is compared with the row's condition; a message text is
 * searched for the row's English fragments. What the table does not know keeps the system's own
 * words inside a German sentence, so the detail is not lost.
 */
#include "platform/Systemgrund.h"

#include <array>

namespace korvelin {

namespace {

struct Grund {
    // A portable condition rather than a raw system number, so one row serves each platform's own
    // codes.
    std::errc fehler;
    const char* deutsch;
    // How the system says it: Linux's C library, Windows' own messages and wine's shorter ones.
    std::array<const char*, 5> englisch;
};

// Fragments must be in lower case, because the text is lowered before the search. Places a row
// does not fill are null.
const std::array gruende{
    Grund{std::errc::permission_denied,
          "keine Berechtigung",
          {"permission denied", "access is denied", "access denied"}},
    Grund{std::errc::operation_not_permitted,
          "keine Berechtigung",
          {"operation not permitted", nullptr, nullptr}},
    Grund{std::errc::no_such_file_or_directory,
          "die Datei oder der Ordner fehlt",
          {"no such file or directory", "cannot find the file", "cannot find the path",
           "file not found", "path not found"}},
    Grund{std::errc::no_space_on_device,
          "kein Platz mehr auf dem Datenträger",
          {"no space left on device", "not enough space on the disk", "disk is full"}},
    Grund{std::errc::read_only_file_system,
          "der Datenträger ist schreibgeschützt",
          {"read-only file system", "write protected", nullptr}},
    Grund{std::errc::filename_too_long,
          "der Name oder der Pfad ist zu lang",
          {"file name too long", "filename or extension is too long", "path too long"}},
    Grund{std::errc::is_a_directory, "das ist ein Ordner", {"is a directory", nullptr, nullptr}},
    Grund{std::errc::not_a_directory,
          "ein Teil des Pfades ist kein Ordner",
          {"not a directory", nullptr, nullptr}},
    Grund{std::errc::file_exists, "das gibt es schon", {"file exists", "already exists", nullptr}},
    Grund{std::errc::directory_not_empty,
          "der Ordner ist nicht leer",
          {"directory not empty", "directory is not empty", nullptr}},
    Grund{std::errc::too_many_files_open,
          "zu viele offene Dateien",
          {"too many open files", nullptr, nullptr}},
    Grund{std::errc::io_error,
          "Ein-/Ausgabefehler des Datenträgers",
          {"input/output error", "i/o device error", nullptr}},
    Grund{std::errc::device_or_resource_busy,
          "wird gerade von einem anderen Programm benutzt",
          {"device or resource busy", "being used by another process", "sharing violation"}},
    Grund{std::errc::cross_device_link,
          "liegt auf einem anderen Datenträger",
          {"cross-device link", "different disk drive", nullptr}},
    Grund{std::errc::invalid_argument,
          "der Name ist hier nicht erlaubt",
          {"invalid argument", "syntax is incorrect", nullptr}},
};

} // namespace

QString SystemGrund(std::error_code fehler)
{
    for (const Grund& g : gruende) {
        // This compares by equivalence, not by number: on Linux, system code 13 (EACCES) matches
        // permission_denied and gives "keine Berechtigung".
        if (fehler == g.fehler)
            return QString::fromUtf8(g.deutsch);
    }
    // A rare reason keeps the system's own words beside its number.
    const QString text = QString::fromLocal8Bit(fehler.message()).trimmed();
    // Without a message the number alone must identify the error.
    if (text.isEmpty())
        return QStringLiteral("Fehler %1 des Systems").arg(fehler.value());
    // The text goes in last, so a "%1" within it is not taken for a place to fill.
    return QStringLiteral("Fehler %1 des Systems („%2“)").arg(fehler.value()).arg(text);
}

std::optional<QString> bekannterSystemGrund(const QString& systemText)
{
    // "Access is denied." becomes "access is denied." and then contains the fragment of the first
    // row; the full stop does no harm, since a part of the text is enough.
    const QString text = systemText.toLower();
    for (const Grund& g : gruende) {
        for (const char* e : g.englisch) {
            // The null check comes first, as unfilled places must not reach the search.
            if (e && text.contains(QLatin1String(e)))
                return QString::fromUtf8(g.deutsch);
        }
    }
    // Empty rather than a substitute text, so each caller chooses its own fallback:
    // grundAufDeutsch() keeps the text as it is, SystemGrund() wraps it.
    return std::nullopt;
}

QString SystemGrund(const QString& systemText)
{
    if (const auto deutsch = bekannterSystemGrund(systemText))
        return *deutsch;
    // An empty text contains no fragment, so it gets past the table to here.
    if (systemText.isEmpty())
        return QStringLiteral("unbekannter Fehler des Systems");
    return QStringLiteral("Fehler des Systems („%1“)").arg(systemText);
}

} // namespace korvelin
