#include "platform/Dateidienste.h"
#include "platform/Systemgrund.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace korvelin {

Dateiergebnis dateiSichern(QFileDevice& datei)
{
    // fsync sees only what has left Qt's own buffer, so the caller must flush datei first; a
    // device without a descriptor gives -1 and counts as success.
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
    // Kept before close, which may overwrite errno.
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

Dateiergebnis baumSichern(const QString& pfad)
{
    const QByteArray name = QFile::encodeName(pfad);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0) {
        const int fehlernummer = errno;
        if (fd >= 0)
            ::close(fd);
        return Dateiergebnis::fehler(QStringLiteral("„%1“ konnte nicht gesichert werden: %2")
                                         .arg(pfad, systemGrund(fehlernummer)));
    }
    ::close(fd);
    return {};
}

void ordnerVerbergen(const QString&) {}

namespace {

// 1 GiB: far beyond the data of any file that is locked, and within reach of every file
// system's lock offsets.
constexpr off_t Sperrbyte = 0x40000000;

} // namespace

Sperrstand dateiSperren(QFileDevice& datei, QString* grund)
{
    const int fd = datei.handle();
    if (fd < 0) {
        if (grund)
            *grund = QStringLiteral("Die Datei ist nicht geöffnet.");
        return Sperrstand::Unmoeglich;
    }
    const int modus = ::fcntl(fd, F_GETFL);
    struct flock sperre {};
    // A file open for reading alone takes a shared lock, which still keeps every writer out.
    sperre.l_type = modus >= 0 && (modus & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    sperre.l_whence = SEEK_SET;
    sperre.l_start = Sperrbyte;
    sperre.l_len = 1;
    // The open file's own lock, not the process's: it holds against another open in this very
    // process too, and goes only with the last descriptor of this open (on NFS and SMB it is
    // the server's lock, given back when the client's lease or session ends).
    if (::fcntl(fd, F_OFD_SETLK, &sperre) != 0) {
        if (errno == EAGAIN || errno == EACCES)
            return Sperrstand::Belegt;
        if (grund)
            *grund = systemGrund(errno);
        return Sperrstand::Unmoeglich;
    }
    // Removed by the one who held it just before: nobody will look at this file again.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_nlink == 0)
        return Sperrstand::Entfernt;
    return Sperrstand::Gesperrt;
}

// cleanPath folds dots and trailing slashes: /usr/lib/../bin/ becomes /usr/bin and matches /usr,
// while /usrlocal does not, since a slash must follow the root. The test is on text alone; links
// are not resolved.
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

namespace {

QByteArray eintragsname(const QString& name)
{
    return QFile::encodeName(name);
}

// After an openat without following a link: the file is kept open only when it is a regular
// one; else closed, and why said. `fd` is the open's result, `st` filled where it succeeded.
Dateiergebnis gewoehnlicheDatei(int fd, struct stat& st)
{
    if (fd < 0) {
        if (errno == ELOOP)
            return Dateiergebnis::fehler(
                QStringLiteral("Dort steht ein Verweis (symbolischer Link) statt einer Datei"));
        return Dateiergebnis::fehler(systemGrund(errno));
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Dateiergebnis::fehler(QStringLiteral("Dort steht keine gewöhnliche Datei"));
    }
    return {};
}

int griffVon(std::intptr_t griff)
{
    return static_cast<int>(griff);
}

} // namespace

Ordnerzugang::~Ordnerzugang()
{
    if (m_griff >= 0)
        ::close(griffVon(m_griff));
}

Ordnerzugang::Ordnerzugang(Ordnerzugang&& anderer) noexcept
    : m_pfad(std::move(anderer.m_pfad)), m_griff(anderer.m_griff),
      m_fehler(std::move(anderer.m_fehler))
{
    // Leaves the source without a descriptor, so that its destructor does not close the one taken
    // over.
    anderer.m_griff = -1;
}

Ordnerzugang& Ordnerzugang::operator=(Ordnerzugang&& anderer) noexcept
{
    if (this != &anderer) {
        if (m_griff >= 0)
            ::close(griffVon(m_griff));
        m_pfad = std::move(anderer.m_pfad);
        m_griff = anderer.m_griff;
        m_fehler = std::move(anderer.m_fehler);
        anderer.m_griff = -1;
    }
    return *this;
}

Ordnerzugang Ordnerzugang::oeffnen(const QString& pfad)
{
    Ordnerzugang z;
    z.m_pfad = pfad;
    // The folder itself may be reached through a link here, unlike in unterordner, which refuses
    // one.
    const int fd = ::open(QFile::encodeName(pfad).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        z.m_fehler =
            Dateiergebnis::fehler(QStringLiteral("Der Ordner „%1“ konnte nicht geöffnet werden: %2")
                                      .arg(pfad, systemGrund(errno)));
        return z;
    }
    z.m_griff = fd;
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
    const QByteArray n = eintragsname(name);
    const Eintrag vorher = eintrag(name);
    if (vorher == Eintrag::Keiner && anlegen) {
        if (::mkdirat(griffVon(m_griff), n.constData(), 0777) == 0) {
            // The new folder's name on disk too, before anything saved in it counts as saved.
            sichern();
        } else if (errno != EEXIST) {
            z.m_fehler = Dateiergebnis::fehler(
                QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
                    .arg(z.m_pfad, systemGrund(errno)));
            return z;
        }
    }
    const int fd =
        ::openat(griffVon(m_griff), n.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int nummer = errno;
        const Eintrag jetzt = eintrag(name);
        QString grund = systemGrund(nummer);
        if (jetzt == Eintrag::Verweis)
            grund = QStringLiteral("Dort steht ein Verweis (symbolischer Link) statt eines "
                                   "Ordners.");
        else if (jetzt == Eintrag::Datei)
            grund = QStringLiteral("Dort steht bereits eine Datei dieses Namens.");
        z.m_fehler =
            Dateiergebnis::fehler(QStringLiteral("Der Ordner „%1“ konnte nicht geöffnet werden: %2")
                                      .arg(z.m_pfad, grund));
        return z;
    }
    z.m_griff = fd;
    return z;
}

// Looks at the entry itself and does not follow links. A failure other than ENOENT, such as a
// missing permission, gives Anderes, so that umbenennen treats the name as taken.
Eintrag Ordnerzugang::eintrag(const QString& name) const
{
    if (m_griff < 0)
        return Eintrag::Keiner;
    struct stat st {};
    if (::fstatat(griffVon(m_griff), eintragsname(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Eintrag::Keiner : Eintrag::Anderes;
    if (S_ISLNK(st.st_mode))
        return Eintrag::Verweis;
    if (S_ISDIR(st.st_mode))
        return Eintrag::Ordner;
    if (S_ISREG(st.st_mode))
        return Eintrag::Datei;
    return Eintrag::Anderes;
}

QDateTime Ordnerzugang::geaendert(const QString& name) const
{
    struct stat st {};
    if (m_griff < 0 ||
        ::fstatat(griffVon(m_griff), eintragsname(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return {};
    // Seconds and nanoseconds joined to milliseconds: 5 s and 250000000 ns give 5250. For a link
    // this is the link's own time.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(st.st_mtim.tv_sec) * 1000 +
                                          st.st_mtim.tv_nsec / 1000000);
}

// Creates a file named by stamm, a dot and six random characters, such as "bild.k3ZfQ9", and hands
// its descriptor to datei, which then closes it. name is set only on success; datei must not be
// open yet.
Dateiergebnis Ordnerzugang::neueDatei(const QString& stamm, QFile& datei, QString& name) const
{
    if (!ok())
        return m_fehler;
    static const char zeichen[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Starts at EEXIST so that the loop is entered; only a taken name leads to another try, at
    // most 100 in all, and any other error ends it at once.
    int nummer = EEXIST;
    for (int versuch = 0; versuch < 100 && nummer == EEXIST; ++versuch) {
        QString kandidat = stamm + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            kandidat += QLatin1Char(zeichen[QRandomGenerator::global()->bounded(62)]);
        // O_EXCL makes a new file or fails, also where a link stands; O_NOFOLLOW says so twice.
        const int fd = ::openat(griffVon(m_griff), eintragsname(kandidat).constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // Until open succeeds the descriptor is ours to close, and the empty file just made
            // must not stay behind.
            if (!datei.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
                ::close(fd);
                ::unlinkat(griffVon(m_griff), eintragsname(kandidat).constData(), 0);
                return Dateiergebnis::fehler(grundAufDeutsch(datei.errorString()));
            }
            name = kandidat;
            return {};
        }
        nummer = errno;
    }
    return Dateiergebnis::fehler(systemGrund(nummer));
}

Dateiergebnis Ordnerzugang::gesperrtOeffnen(const QString& name, QFile& datei,
                                            Sperrstand& sperre) const
{
    sperre = Sperrstand::Unmoeglich;
    if (!ok())
        return m_fehler;
    const QByteArray n = eintragsname(name);
    // For writing too, as the exclusive lock needs; for reading alone where writing is refused.
    // O_NONBLOCK: a pipe at the name must not hold the program.
    constexpr int art = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(griffVon(m_griff), n.constData(), O_RDWR | art);
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::openat(griffVon(m_griff), n.constData(), O_RDONLY | art);
    struct stat st {};
    if (Dateiergebnis r = gewoehnlicheDatei(fd, st); !r.ok)
        return r;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!datei.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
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
    const QByteArray von = eintragsname(name);
    const QByteArray nach = eintragsname(neu);
    // rename moves a link itself; RENAME_NOREPLACE refuses a name that is taken.
    if (::renameat2(griffVon(m_griff), von.constData(), griffVon(ziel.m_griff), nach.constData(),
                    RENAME_NOREPLACE) == 0)
        return {};
    // These two can mean that the file system or the kernel lacks the flag; a taken name arrives
    // here as EEXIST and is reported.
    if (errno != EINVAL && errno != ENOSYS)
        return Dateiergebnis::fehler(systemGrund(errno));
    // A file system without RENAME_NOREPLACE: looked at first, then renamed.
    if (ziel.eintrag(neu) != Eintrag::Keiner)
        return Dateiergebnis::fehler(systemGrund(EEXIST));
    if (::renameat(griffVon(m_griff), von.constData(), griffVon(ziel.m_griff), nach.constData()) !=
        0)
        return Dateiergebnis::fehler(systemGrund(errno));
    return {};
}

// With flag 0 unlinkat removes a file or a link, not the link's target; a folder is refused.
Dateiergebnis Ordnerzugang::entfernen(const QString& name) const
{
    if (!ok())
        return m_fehler;
    if (::unlinkat(griffVon(m_griff), eintragsname(name).constData(), 0) != 0)
        return Dateiergebnis::fehler(systemGrund(errno));
    return {};
}

Dateiergebnis Ordnerzugang::ordnerEntfernen(const QString& name) const
{
    if (!ok())
        return m_fehler;
    if (::unlinkat(griffVon(m_griff), eintragsname(name).constData(), AT_REMOVEDIR) != 0)
        return Dateiergebnis::fehler(systemGrund(errno));
    return {};
}

QStringList Ordnerzugang::eintraege() const
{
    QStringList namen;
    if (!ok())
        return namen;
    // An open file of its own for the listing, of this very folder whatever its path now names.
    const int fd = ::openat(griffVon(m_griff), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return namen;
    DIR* ordner = ::fdopendir(fd);
    if (!ordner) {
        ::close(fd);
        return namen;
    }
    while (const dirent* e = ::readdir(ordner)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            namen.append(QFile::decodeName(e->d_name));
    }
    ::closedir(ordner);
    namen.sort();
    return namen;
}

Dateiergebnis Ordnerzugang::lesen(const QString& name, qint64 hoechstens, QByteArray& inhalt) const
{
    inhalt.clear();
    if (!ok())
        return m_fehler;
    const int fd = ::openat(griffVon(m_griff), eintragsname(name).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    if (Dateiergebnis r = gewoehnlicheDatei(fd, st); !r.ok)
        return r;
    QFile datei;
    if (st.st_size > hoechstens ||
        !datei.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Dateiergebnis::fehler(st.st_size > hoechstens
                                         ? QStringLiteral("Die Datei ist größer als erwartet")
                                         : grundAufDeutsch(datei.errorString()));
    }
    // One byte more than allowed tells a file that grew meanwhile.
    inhalt = datei.read(hoechstens + 1);
    if (inhalt.size() > hoechstens) {
        inhalt.clear();
        return Dateiergebnis::fehler(QStringLiteral("Die Datei ist größer als erwartet"));
    }
    return {};
}

Dateiergebnis Ordnerzugang::sichern() const
{
    if (!ok())
        return m_fehler;
    // Some file systems cannot sync a folder; the data itself is already on disk then.
    if (::fsync(griffVon(m_griff)) != 0 && errno != EINVAL && errno != ENOTSUP) {
        return Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht gesichert werden: %2")
                .arg(m_pfad, systemGrund(errno)));
    }
    return {};
}

QString systemGrund(int fehlernummer)
{
    return SystemGrund(std::error_code(fehlernummer, std::generic_category()));
}

// Paired with letzterSystemgrund: with errno cleared before an operation, a number found
// afterwards belongs to it and is not left over from an earlier call.
void systemfehlerLoeschen()
{
    errno = 0;
}

QString letzterSystemgrund()
{
    return errno != 0 ? systemGrund(errno) : QString();
}

} // namespace korvelin
