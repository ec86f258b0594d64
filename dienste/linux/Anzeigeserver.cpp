#include "dienste/Sitzung.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace korvelin {

namespace {

// The process that listens on a local socket: the kernel keeps the listener's credentials with
// every connection made to it.
Serverprozess serverDes(const QString& pfad)
{
    const QByteArray name = QFile::encodeName(pfad);
    sockaddr_un adresse{};
    if (name.isEmpty() || static_cast<std::size_t>(name.size()) >= sizeof(adresse.sun_path))
        return {};
    adresse.sun_family = AF_UNIX;
    std::memcpy(adresse.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    ucred wer{};
    socklen_t laenge = sizeof(wer);
    const bool ok =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&adresse), sizeof(adresse)) == 0 &&
        ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &wer, &laenge) == 0 && wer.pid > 0;
    ::close(fd);
    if (!ok)
        return {};
    const QString prozess = QStringLiteral("/proc/%1").arg(wer.pid);
    QString programm = QFileInfo(QFile::symLinkTarget(prozess + QStringLiteral("/exe"))).fileName();
    if (programm.isEmpty()) {
        // Another user's process keeps its file to itself, its name not.
        QFile comm(prozess + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            programm = QString::fromLocal8Bit(comm.readAll()).trimmed();
    }
    return {programm, wer.pid};
}

} // namespace

Anzeigeserver anzeigeserver(const QProcessEnvironment& umgebung)
{
    Anzeigeserver server;
    const QString wayland = umgebung.value(QStringLiteral("WAYLAND_DISPLAY"));
    if (!wayland.isEmpty())
        server.wayland = serverDes(
            QDir::isAbsolutePath(wayland)
                ? wayland
                : QDir(umgebung.value(QStringLiteral("XDG_RUNTIME_DIR"))).filePath(wayland));
    // Only a local display has a socket in the file system: ":0", ":0.0", "unix:0".
    static const QRegularExpression lokal(QStringLiteral("^(?:unix)?:(\\d+)(?:\\.\\d+)?$"));
    const auto treffer = lokal.match(umgebung.value(QStringLiteral("DISPLAY")));
    if (treffer.hasMatch())
        server.x = serverDes(QStringLiteral("/tmp/.X11-unix/X%1").arg(treffer.captured(1)));
    return server;
}

} // namespace korvelin
