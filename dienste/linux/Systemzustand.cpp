/*
 * Reads /proc, /sys and /boot and hands the raw text to planungAusStat and vorrangAus, which do
 * the interpreting. One function gathers the scheduling of the running display servers and
 * compositors, the other the kernel's preemption mode. A file that cannot be opened counts as
 * empty text, so nothing here stops on a missing permission or a vanished process.
 */
#include "dienste/Systemzustand.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <sys/utsname.h>

namespace korvelin {

namespace {

QString lesen(const QString& pfad, qint64 hoechstens = 1 << 20)
{
    QFile datei(pfad);
    if (!datei.open(QIODevice::ReadOnly))
        return {};
    // The limit bounds the memory used; a longer file is cut off there without notice.
    return QString::fromUtf8(datei.read(hoechstens));
}

} // namespace

std::optional<std::vector<Systemauskunft::Planung>> anzeigeserverPlanung()
{
    // X servers and the compositors a laboratory meets; what Qt's painting waits for.
    static const QSet<QString> namen{
        QStringLiteral("Xorg"),         QStringLiteral("Xwayland"), QStringLiteral("Xvfb"),
        QStringLiteral("Xephyr"),       QStringLiteral("X"),        QStringLiteral("gnome-shell"),
        QStringLiteral("kwin_wayland"), QStringLiteral("kwin_x11"), QStringLiteral("weston"),
        QStringLiteral("cage"),         QStringLiteral("sway"),     QStringLiteral("labwc"),
        QStringLiteral("wayfire"),      QStringLiteral("Hyprland"), QStringLiteral("mutter")};
    static const QSet<QString> xServer{QStringLiteral("Xorg"), QStringLiteral("Xwayland"),
                                       QStringLiteral("Xvfb"), QStringLiteral("Xephyr"),
                                       QStringLiteral("X")};
    // Our X server is the one started for our display (":1" among its arguments) where that
    // shows; one started with -displayfd does not say, so then every X server counts.
    const QString anzeige =
        QString::fromLocal8Bit(qgetenv("DISPLAY")).section(QLatin1Char('.'), 0, 0);
    std::vector<Systemauskunft::Planung> gefunden, unseres;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& eintrag : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool zahl = false;
        eintrag.toLongLong(&zahl);
        // Process directories are the ones in /proc named by a number; "sys" or "self" drop out
        // here.
        if (!zahl)
            continue;
        // The process may have ended since the listing; lesen then gives an empty string. The
        // kernel cuts the name in stat to 15 characters, so a longer one in the set would not
        // match.
        const auto p = planungAusStat(lesen(QStringLiteral("/proc/%1/stat").arg(eintrag), 4096));
        if (!p || !namen.contains(p->name))
            continue;
        gefunden.push_back(*p);
        // Arguments in cmdline are separated by NUL bytes. Comparing whole arguments keeps display
        // ":1" from matching ":10".
        const QList<QByteArray> argumente =
            lesen(QStringLiteral("/proc/%1/cmdline").arg(eintrag), 65536).toUtf8().split('\0');
        if (xServer.contains(p->name) && anzeige.startsWith(QLatin1Char(':')) &&
            argumente.contains(anzeige.toUtf8()))
            unseres.push_back(*p);
    }
    if (unseres.empty())
        return gefunden;
    // With our own X server known, the foreign ones are left out, but every compositor found stays
    // in.
    for (const Systemauskunft::Planung& p : gefunden)
        if (!xServer.contains(p.name))
            unseres.push_back(p);
    return unseres;
}

std::optional<Systemauskunft::Vorrang> kernelvorrang()
{
    utsname u{};
    const QString freigabe = ::uname(&u) == 0 ? QString::fromUtf8(u.release) : QString();
    const QString version = ::uname(&u) == 0 ? QString::fromUtf8(u.version) : QString();
    // Without a release there is no name for the config file, so empty text is passed instead.
    // That file gets a limit of 16 MiB in place of the usual 1 MiB.
    return vorrangAus(lesen(QStringLiteral("/sys/kernel/debug/sched/preempt")),
                      lesen(QStringLiteral("/proc/cmdline")),
                      freigabe.isEmpty()
                          ? QString()
                          : lesen(QStringLiteral("/boot/config-%1").arg(freigabe), 16 << 20),
                      version);
}

} // namespace korvelin
