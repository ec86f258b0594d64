#include "platform/Dateidienste.h"
#include "platform/Systemgrund.h"

#include <QDir>
#include <QDirIterator>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>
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

Dateiergebnis baumSichern(const QString& pfad)
{
    // Windows has no call for a whole volume without administrator rights: file by file.
    QDirIterator dateien(pfad, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (dateien.hasNext()) {
        QFile datei(dateien.next());
        if (!datei.open(QIODevice::ReadWrite))
            return Dateiergebnis::fehler(
                QStringLiteral("„%1“ konnte nicht gesichert werden: %2")
                    .arg(QDir::toNativeSeparators(datei.fileName()), datei.errorString()));
        if (Dateiergebnis r = dateiSichern(datei); !r.ok)
            return r;
    }
    return {};
}

namespace {

std::wstring breit(const QString& pfad)
{
    return QDir::toNativeSeparators(pfad).toStdWString();
}

// Only a regular file is opened: a link or junction is never followed, anything else refused.
Dateiergebnis gewoehnlicheDatei(Eintrag art)
{
    switch (art) {
    case Eintrag::Datei:
        return {};
    case Eintrag::Verweis:
        return Dateiergebnis::fehler(QStringLiteral(
            "Dort steht ein Verweis (symbolischer Link oder Abzweigung) statt einer Datei"));
    case Eintrag::Keiner:
    case Eintrag::Ordner:
    case Eintrag::Anderes:
        break;
    }
    return Dateiergebnis::fehler(QStringLiteral("Dort steht keine gewöhnliche Datei"));
}

QString grundOder(const QString& ersatz)
{
    const QString grund = letzterSystemgrund();
    return !grund.isEmpty() ? grund : ersatz;
}

// The attributes of the entry itself: for a symbolic link or a junction those of the reparse
// point, not of its target.
DWORD eintragsattribute(const QString& pfad)
{
    return GetFileAttributesW(breit(pfad).c_str());
}

// 1 GiB: far beyond the data of any file that is locked; Windows keeps other handles from
// locked bytes, so the data stay readable.
constexpr unsigned long long Sperrbyte = 0x40000000ULL;

} // namespace

Sperrstand dateiSperren(QFileDevice& datei, QString* grund)
{
    const int fd = datei.handle();
    const auto h = fd >= 0 ? reinterpret_cast<HANDLE>(_get_osfhandle(fd)) : INVALID_HANDLE_VALUE;
    if (h == INVALID_HANDLE_VALUE) {
        if (grund)
            *grund = QStringLiteral("Die Datei ist nicht geöffnet.");
        return Sperrstand::Unmoeglich;
    }
    OVERLAPPED bereich{};
    bereich.Offset = static_cast<DWORD>(Sperrbyte & 0xFFFFFFFFULL);
    bereich.OffsetHigh = static_cast<DWORD>(Sperrbyte >> 32);
    systemfehlerLoeschen();
    // The handle's own lock: it holds against another handle of this process too, and the
    // system gives it back when the handle is closed or the process ends (on a share, when
    // the server drops the client's session).
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &bereich)) {
        const DWORD f = GetLastError();
        if (f == ERROR_LOCK_VIOLATION || f == ERROR_SHARING_VIOLATION || f == ERROR_IO_PENDING)
            return Sperrstand::Belegt;
        if (grund)
            *grund = grundOder(QStringLiteral("unbekannter Grund"));
        return Sperrstand::Unmoeglich;
    }
    // Removed by the one who held it just before: nobody will look at this file again.
    FILE_STANDARD_INFO info{};
    if (GetFileInformationByHandleEx(h, FileStandardInfo, &info, sizeof info) &&
        (info.DeletePending || info.NumberOfLinks == 0))
        return Sperrstand::Entfernt;
    return Sperrstand::Gesperrt;
}

// Windows has no handle-relative names in its common calls: the folder is kept by its path,
// and every entry is looked at without following a reparse point before it is used.
Ordnerzugang::~Ordnerzugang() = default;

Ordnerzugang::Ordnerzugang(Ordnerzugang&& anderer) noexcept
    : m_pfad(std::move(anderer.m_pfad)), m_griff(anderer.m_griff),
      m_fehler(std::move(anderer.m_fehler))
{
}

Ordnerzugang& Ordnerzugang::operator=(Ordnerzugang&& anderer) noexcept
{
    m_pfad = std::move(anderer.m_pfad);
    m_griff = anderer.m_griff;
    m_fehler = std::move(anderer.m_fehler);
    return *this;
}

Ordnerzugang Ordnerzugang::oeffnen(const QString& pfad)
{
    Ordnerzugang z;
    z.m_pfad = pfad;
    systemfehlerLoeschen();
    const DWORD a = eintragsattribute(pfad);
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
        z.m_fehler = Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht geöffnet werden: %2")
                .arg(QDir::toNativeSeparators(pfad), grundOder(QStringLiteral("kein Ordner"))));
    }
    return z;
}

QString Ordnerzugang::pfadVon(const QString& name) const
{
    return QDir(m_pfad).filePath(name);
}

Ordnerzugang Ordnerzugang::unterordner(const QString& name, bool anlegen) const
{
    Ordnerzugang z;
    z.m_pfad = pfadVon(name);
    if (!ok()) {
        z.m_fehler = m_fehler;
        return z;
    }
    const QString anzeige = QDir::toNativeSeparators(z.m_pfad);
    if (eintrag(name) == Eintrag::Keiner && anlegen) {
        systemfehlerLoeschen();
        if (!CreateDirectoryW(breit(z.m_pfad).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS) {
            z.m_fehler = Dateiergebnis::fehler(
                QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
                    .arg(anzeige, grundOder(QStringLiteral("unbekannter Grund"))));
            return z;
        }
    }
    switch (eintrag(name)) {
    case Eintrag::Ordner:
        return z;
    case Eintrag::Verweis:
        z.m_fehler = Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht geöffnet werden: Dort steht ein Verweis "
                           "(symbolischer Link oder Abzweigung) statt eines Ordners.")
                .arg(anzeige));
        return z;
    case Eintrag::Datei:
        z.m_fehler = Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht geöffnet werden: Dort steht bereits "
                           "eine Datei dieses Namens.")
                .arg(anzeige));
        return z;
    case Eintrag::Keiner:
    case Eintrag::Anderes:
        break;
    }
    z.m_fehler =
        Dateiergebnis::fehler(QStringLiteral("Der Ordner „%1“ konnte nicht geöffnet werden: %2")
                                  .arg(anzeige, QStringLiteral("Er ist nicht vorhanden.")));
    return z;
}

Eintrag Ordnerzugang::eintrag(const QString& name) const
{
    const DWORD a = eintragsattribute(pfadVon(name));
    if (a == INVALID_FILE_ATTRIBUTES) {
        const DWORD f = GetLastError();
        return f == ERROR_FILE_NOT_FOUND || f == ERROR_PATH_NOT_FOUND ? Eintrag::Keiner
                                                                      : Eintrag::Anderes;
    }
    if (a & FILE_ATTRIBUTE_REPARSE_POINT)
        return Eintrag::Verweis;
    if (a & FILE_ATTRIBUTE_DIRECTORY)
        return Eintrag::Ordner;
    if (a & FILE_ATTRIBUTE_DEVICE)
        return Eintrag::Anderes;
    return Eintrag::Datei;
}

QDateTime Ordnerzugang::geaendert(const QString& name) const
{
    WIN32_FILE_ATTRIBUTE_DATA daten{};
    if (!GetFileAttributesExW(breit(pfadVon(name)).c_str(), GetFileExInfoStandard, &daten))
        return {};
    ULARGE_INTEGER t;
    t.LowPart = daten.ftLastWriteTime.dwLowDateTime;
    t.HighPart = daten.ftLastWriteTime.dwHighDateTime;
    // 100 ns steps since 1601.
    constexpr qint64 bis1970 = 11644473600000LL;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t.QuadPart / 10000) - bis1970);
}

Dateiergebnis Ordnerzugang::neueDatei(const QString& stamm, QFile& datei, QString& name) const
{
    if (!ok())
        return m_fehler;
    static const char zeichen[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int versuch = 0; versuch < 100; ++versuch) {
        QString kandidat = stamm + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            kandidat += QLatin1Char(zeichen[QRandomGenerator::global()->bounded(62)]);
        systemfehlerLoeschen();
        // CREATE_NEW makes a new file or fails, also where a reparse point stands, which
        // FILE_FLAG_OPEN_REPARSE_POINT never follows. Readers may look in while it is written
        // (a journal is read back by the next start, a test reads it mid-run).
        const HANDLE h =
            CreateFileW(breit(pfadVon(kandidat)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD f = GetLastError();
            if (f == ERROR_FILE_EXISTS || f == ERROR_ALREADY_EXISTS)
                continue;
            return Dateiergebnis::fehler(grundOder(QStringLiteral("unbekannter Grund")));
        }
        const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY);
        if (fd < 0) {
            CloseHandle(h);
            DeleteFileW(breit(pfadVon(kandidat)).c_str());
            return Dateiergebnis::fehler(systemGrund(errno));
        }
        if (!datei.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            _close(fd);
            DeleteFileW(breit(pfadVon(kandidat)).c_str());
            return Dateiergebnis::fehler(grundAufDeutsch(datei.errorString()));
        }
        name = kandidat;
        return {};
    }
    return Dateiergebnis::fehler(QStringLiteral("kein freier Name für eine neue Datei"));
}

Dateiergebnis Ordnerzugang::gesperrtOeffnen(const QString& name, QFile& datei,
                                            Sperrstand& sperre) const
{
    sperre = Sperrstand::Unmoeglich;
    if (!ok())
        return m_fehler;
    if (Dateiergebnis r = gewoehnlicheDatei(eintrag(name)); !r.ok)
        return r;
    const std::wstring pfad = breit(pfadVon(name));
    // Others may read, write and remove it meanwhile; the lock decides who takes it.
    constexpr DWORD teilen = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    constexpr DWORD art = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT;
    systemfehlerLoeschen();
    HANDLE h = CreateFileW(pfad.c_str(), GENERIC_READ | GENERIC_WRITE, teilen, nullptr,
                           OPEN_EXISTING, art, nullptr);
    if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED) {
        systemfehlerLoeschen();
        h = CreateFileW(pfad.c_str(), GENERIC_READ, teilen, nullptr, OPEN_EXISTING, art, nullptr);
    }
    if (h == INVALID_HANDLE_VALUE) {
        // A running journal's writer shares reading only.
        if (GetLastError() == ERROR_SHARING_VIOLATION) {
            sperre = Sperrstand::Belegt;
            return {};
        }
        return Dateiergebnis::fehler(grundOder(QStringLiteral("unbekannter Grund")));
    }
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        return Dateiergebnis::fehler(QStringLiteral("Dort steht keine gewöhnliche Datei"));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return Dateiergebnis::fehler(systemGrund(errno));
    }
    if (!datei.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return Dateiergebnis::fehler(grundAufDeutsch(datei.errorString()));
    }
    sperre = dateiSperren(datei);
    if (sperre == Sperrstand::Belegt)
        datei.close();
    return {};
}

Dateiergebnis Ordnerzugang::umbenennen(const QString& name, const Ordnerzugang& ziel,
                                       const QString& neu) const
{
    if (!ok())
        return m_fehler;
    if (!ziel.ok())
        return ziel.fehler();
    systemfehlerLoeschen();
    // Without MOVEFILE_REPLACE_EXISTING a taken name is refused; a reparse point moves itself.
    if (MoveFileExW(breit(pfadVon(name)).c_str(), breit(ziel.pfadVon(neu)).c_str(),
                    MOVEFILE_WRITE_THROUGH))
        return {};
    return Dateiergebnis::fehler(grundOder(QStringLiteral("unbekannter Grund")));
}

Dateiergebnis Ordnerzugang::entfernen(const QString& name) const
{
    if (!ok())
        return m_fehler;
    systemfehlerLoeschen();
    const std::wstring pfad = breit(pfadVon(name));
    // A link to a folder is removed as a folder, which removes the link alone.
    const bool ordnerVerweis = eintrag(name) == Eintrag::Verweis &&
                               (eintragsattribute(pfadVon(name)) & FILE_ATTRIBUTE_DIRECTORY);
    if (ordnerVerweis ? RemoveDirectoryW(pfad.c_str()) : DeleteFileW(pfad.c_str()))
        return {};
    return Dateiergebnis::fehler(grundOder(QStringLiteral("unbekannter Grund")));
}

Dateiergebnis Ordnerzugang::ordnerEntfernen(const QString& name) const
{
    if (!ok())
        return m_fehler;
    if (eintrag(name) != Eintrag::Ordner)
        return Dateiergebnis::fehler(QStringLiteral("Dort steht kein Ordner"));
    systemfehlerLoeschen();
    if (RemoveDirectoryW(breit(pfadVon(name)).c_str()))
        return {};
    return Dateiergebnis::fehler(grundOder(QStringLiteral("unbekannter Grund")));
}

QStringList Ordnerzugang::eintraege() const
{
    if (!ok())
        return {};
    return QDir(m_pfad).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

Dateiergebnis Ordnerzugang::lesen(const QString& name, qint64 hoechstens, QByteArray& inhalt) const
{
    inhalt.clear();
    if (!ok())
        return m_fehler;
    if (Dateiergebnis r = gewoehnlicheDatei(eintrag(name)); !r.ok)
        return r;
    QFile datei(pfadVon(name));
    if (!datei.open(QIODevice::ReadOnly))
        return Dateiergebnis::fehler(grundAufDeutsch(datei.errorString()));
    inhalt = datei.read(hoechstens + 1);
    if (inhalt.size() > hoechstens) {
        inhalt.clear();
        return Dateiergebnis::fehler(QStringLiteral("Die Datei ist größer als erwartet"));
    }
    return {};
}

Dateiergebnis Ordnerzugang::sichern() const
{
    return ok() ? ordnerSichern(m_pfad) : m_fehler;
}

// On Windows the folder beside the program is the rule.
void ordnerVerbergen(const QString& pfad)
{
    const QString nativ = QDir::toNativeSeparators(pfad);
    const auto name = reinterpret_cast<const wchar_t*>(nativ.utf16());
    const DWORD attribute = GetFileAttributesW(name);
    if (attribute != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesW(name, attribute | FILE_ATTRIBUTE_HIDDEN);
}

bool istSystemordner(const QString&)
{
    return false;
}

QString systemGrund(int fehlernummer)
{
    return SystemGrund(std::error_code(fehlernummer, std::generic_category()));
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
    // Windows speaks the user's language; an English system (or wine) gets German words here.
    if (const auto deutsch = bekannterSystemGrund(grund))
        return *deutsch;
    // The system's sentences end in a full stop; the messages around them bring their own.
    if (grund.endsWith(QLatin1Char('.')))
        grund.chop(1);
    return grund;
}

} // namespace korvelin
