/*
 * Answers the system check's questions from Qt, the platform functions and the file system, and
 * leaves the rating to the caller. The storage query changes the machine: it makes missing
 * folders, which stay behind even when a later step fails, and times a temporary file written
 * there. The other queries read a value, call the function given at construction or pass a
 * platform function's answer on.
 */
#include "pruefung/QtSystemauskunft.h"

#include "dienste/Systemzustand.h"
#include "platform/Dateidienste.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryFile>

#include <filesystem>

namespace korvelin {

// Without a primary screen the default values go back unchanged. The casts cut fractions: 1707
// units at a ratio of 1.5 give 2560, not 2560.5.
Systemauskunft::Bildschirm QtSystemauskunft::bildschirm() const
{
    Bildschirm b;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        b.name = s->name();
        // Device pixels, as the trial window covers them.
        b.breite = static_cast<int>(s->geometry().width() * s->devicePixelRatio());
        b.hoehe = static_cast<int>(s->geometry().height() * s->devicePixelRatio());
        b.bildrate = s->refreshRate();
    }
    return b;
}

Systemauskunft::Audio QtSystemauskunft::audio()
{
    // Calling an empty std::function would throw, so a missing tone side gives a default result
    // instead.
    return m_audio ? m_audio() : Audio{};
}

Systemauskunft::Ablage QtSystemauskunft::ablage(const QString& ordner, std::int64_t bytes)
{
    Ablage a;
    // An existing folder is used as it is; a missing one is made with its parents, as korvelin
    // makes ~/Dokumente/Korvelin/Auswertungen at its first save.
    QStringList fehlend;
    // Climbs from the wanted folder to the first one that exists. Prepending puts parents first:
    // with only /a present, /a/b/c gives /a/b, then /a/b/c, the order in which they can be made.
    for (QString stufe = QDir::cleanPath(ordner); !ordnerExistiert(stufe);
         stufe = QFileInfo(stufe).path()) {
        fehlend.prepend(stufe);
        // A root, or "." for a relative path, is its own parent; without this stop the climb would
        // never end if it does not exist.
        if (QFileInfo(stufe).path() == stufe)
            break;
    }
    for (const QString& stufe : fehlend) {
        const Dateiergebnis angelegt = ordnerAnlegen(stufe);
        if (!angelegt.ok) {
            a.fehler = angelegt.meldung;
            return a;
        }
    }
    // Asked of the folder itself: a lookup through the mount table fails in a chroot.
    std::error_code fehler;
    const auto platz =
        std::filesystem::space(std::filesystem::path(ordner.toStdU16String()), fehler);
    // -1 marks an unknown size; the check goes on, since writing may still work.
    a.freiBytes = fehler ? -1 : static_cast<std::int64_t>(platz.available);
    // Placed in the folder itself so that its own file system is timed; the object removes the
    // file on every return.
    QTemporaryFile datei(ordner + QStringLiteral("/.korvelin-pruefung-XXXXXX"));
    if (!datei.open()) {
        a.fehler = datei.errorString();
        return a;
    }
    const QByteArray block(1 << 20, 'K');
    QElapsedTimer uhr;
    uhr.start();
    // Writes whole blocks of 1 MiB, so 1.5 MiB asked for becomes 2. The flush hands Qt's buffer to
    // the system within the timed stretch; reaching the disk is timed separately below.
    for (std::int64_t geschrieben = 0; geschrieben < bytes; geschrieben += block.size()) {
        if (datei.write(block) != block.size() || !datei.flush()) {
            a.fehler = datei.errorString();
            return a;
        }
    }
    a.schreibenMs = static_cast<double>(uhr.nsecsElapsed()) / 1e6;
    uhr.restart();
    const Dateiergebnis gesichert = dateiSichern(datei);
    a.sichernMs = static_cast<double>(uhr.nsecsElapsed()) / 1e6;
    if (!gesichert.ok) {
        a.fehler = gesichert.meldung;
        return a;
    }
    a.ok = true;
    return a;
}

Systemauskunft::Sperrmoeglichkeit QtSystemauskunft::sperrmoeglichkeit() const
{
    const QString plattform = QGuiApplication::platformName();
    // A prefix test, because Qt also has platform names such as "wayland-egl".
    if (plattform.startsWith(QStringLiteral("wayland")))
        return {false, QStringLiteral("unter Wayland darf kein Programm die Eingaben des ganzen "
                                      "Systems sperren")};
    if (plattform != QStringLiteral("xcb") && plattform != QStringLiteral("windows"))
        return {false,
                QStringLiteral("kein Fenstersystem, das eine Sperre kennt (%1)").arg(plattform)};
    return {};
}

std::optional<std::vector<Systemauskunft::Planung>> QtSystemauskunft::anzeigeserver() const
{
    return anzeigeserverPlanung();
}

std::optional<Systemauskunft::Vorrang> QtSystemauskunft::kernelvorrang() const
{
    // The qualification is needed: the bare name would find this method first and call itself
    // without end.
    return korvelin::kernelvorrang();
}

} // namespace korvelin
