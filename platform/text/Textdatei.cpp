/*
 * Encodes text as Windows-1252 lines for a QIODevice and creates and syncs files and folders. Both
 * line-writing methods of Textschreiber go through schreibeBytes, which stores a failure as the
 * writer's result; after that, further writes return false without touching the device. A caller
 * can therefore write many lines and check once, but schliessen has to come last, because it
 * pushes out what is still buffered. The free functions report through Dateiergebnis, and the two
 * sync functions do real work only on Unix.
 */
#include "platform/text/Textdatei.h"

#include "platform/text/Windows1252.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace korvelin {

// The device is held by reference and must outlive the writer, which neither opens nor closes it;
// the path serves only the error messages.
Textschreiber::Textschreiber(QIODevice& geraet, QString pfad)
    : m_geraet(geraet), m_pfad(std::move(pfad))
{
}

bool Textschreiber::zeileSchreiben(const QString& text)
{
    return schreibeBytes(alsWindows1252(text) + "\r\n");
}

bool Textschreiber::leerzeilenSchreiben(int anzahl)
{
    // Three blank lines give six bytes in one write; zero or a negative count writes nothing but
    // still reports a device that is not writable.
    QByteArray bytes;
    for (int i = 0; i < anzahl; ++i)
        bytes += "\r\n";
    return schreibeBytes(bytes);
}

bool Textschreiber::schliessen()
{
    if (!ok())
        return false;
    // A file device buffers; a full disk often shows only when the buffer goes out.
    if (auto* datei = qobject_cast<QFileDevice*>(&m_geraet)) {
        // The order matters: fsync covers only what the system already has, so Qt's own buffer
        // must go out first.
        if (!datei->flush())
            fehlschlag(datei->errorString());
        else if (const Dateiergebnis r = dateiSichern(*datei); !r.ok)
            fehlschlag(r.meldung);
    }
    return ok();
}

bool Textschreiber::schreibeBytes(const QByteArray& bytes)
{
    if (!ok())
        return false;
    if (!m_geraet.isWritable()) {
        fehlschlag(QStringLiteral("Die Datei ist nicht zum Schreiben geöffnet."));
        return false;
    }
    // A device may take only part of the bytes at a time; the rest follows until it refuses.
    qint64 geschrieben = 0;
    while (geschrieben < bytes.size()) {
        const qint64 n =
            m_geraet.write(bytes.constData() + geschrieben, bytes.size() - geschrieben);
        // Zero counts as a refusal too, otherwise a device that accepts nothing would keep the
        // loop running forever.
        if (n <= 0) {
            QString grund = m_geraet.errorString();
            if (grund.isEmpty() || grund == QLatin1String("Unknown error"))
                grund = QStringLiteral("Das Gerät nimmt keine Zeichen mehr an.");
            fehlschlag(grund);
            break;
        }
        geschrieben += n;
    }
    return ok();
}

void Textschreiber::fehlschlag(const QString& grund)
{
    // Both values go into one arg call, so a "%2" inside the path is not taken for a placeholder.
    m_ergebnis =
        Dateiergebnis::fehler(QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden: %2")
                                  .arg(QDir::toNativeSeparators(m_pfad), grund));
}

QByteArray alsWindows1252(const QString& text)
{
    bool ok = false;
    QByteArray bytes = nachWindows1252(text, &ok);
    if (ok)
        return bytes;
    bytes.clear();
    // Converts character by character so that only those without a code become "?". A surrogate
    // pair counts as one: "a😀b" has four UTF-16 units and gives the three bytes "a?b".
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype laenge =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? 2
                : 1;
        const QByteArray zeichen = nachWindows1252(text.mid(i, laenge), &ok);
        bytes += ok ? zeichen : QByteArray("?");
        i += laenge - 1;
    }
    return bytes;
}

bool ordnerExistiert(const QString& pfad)
{
    // QFileInfo follows symbolic links, so a link to a folder counts as a folder.
    return QFileInfo(pfad).isDir();
}

Dateiergebnis ordnerAnlegen(const QString& pfad)
{
    const QString anzeige = QDir::toNativeSeparators(pfad);
    const QFileInfo info(pfad);
    if (info.exists() && !info.isDir()) {
        return Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: Dort steht bereits eine "
                           "Datei dieses Namens.")
                .arg(anzeige));
    }
    // Cleared so that a failure that sets no errno is not explained by an older one. mkdir creates
    // one level only and also fails if the folder already exists.
    errno = 0;
    if (QDir().mkdir(pfad))
        return {};
    const int fehlernummer = errno;
    return Dateiergebnis::fehler(QStringLiteral("Der Ordner „%1“ konnte nicht angelegt werden: %2")
                                     .arg(anzeige, fehlernummer != 0
                                                       ? systemGrund(fehlernummer)
                                                       : QStringLiteral("unbekannter Grund")));
}

Dateiergebnis dateiSichern(QFileDevice& datei)
{
#ifdef Q_OS_UNIX
    // Without an open descriptor there is nothing to sync, which counts as success.
    const int fd = datei.handle();
    if (fd < 0)
        return {};
    // A device error often shows only here, when the data leaves the cache; the rename that
    // follows would otherwise give a name to bytes that never reached the disk.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return Dateiergebnis::fehler(systemGrund(errno));
#else
    Q_UNUSED(datei);
#endif
    return {};
}

Dateiergebnis ordnerSichern(const QString& pfad)
{
#ifdef Q_OS_UNIX
    // Syncing a file does not cover its entry in the folder, so a new or renamed file needs this
    // as well.
    const QByteArray name = QFile::encodeName(pfad);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht gesichert werden: %2")
                .arg(pfad, systemGrund(errno)));
    }
    const int r = ::fsync(fd);
    // Saved before close, which may overwrite errno.
    const int fehlernummer = errno;
    ::close(fd);
    // Some file systems cannot sync a folder; the data itself is already on disk then.
    if (r != 0 && fehlernummer != EINVAL && fehlernummer != ENOTSUP) {
        return Dateiergebnis::fehler(
            QStringLiteral("Der Ordner „%1“ konnte nicht gesichert werden: %2")
                .arg(pfad, systemGrund(fehlernummer)));
    }
#else
    Q_UNUSED(pfad);
#endif
    return {};
}

QString systemGrund(int fehlernummer)
{
    return QString::fromLocal8Bit(std::strerror(fehlernummer));
}

} // namespace korvelin
