/*
 * Gathers facts about the machine: screen, sound latency, disk speed and whether input can be
 * locked system-wide. The sound query works through the shared tone output m_ton, and the disk
 * query writes a real temporary file into the given folder. Problems are returned as text inside
 * the result, next to the values gathered up to then.
 */
#include "platform/system/QtSystemauskunft.h"

#include "platform/audio/PortAudioTon.h"
#include "platform/audio/Rueckfuehrung.h"
#include "platform/text/Textdatei.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace korvelin {

Systemauskunft::Bildschirm QtSystemauskunft::bildschirm() const
{
    Bildschirm b;
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        b.name = s->name();
        // Device pixels, as the trial window covers them.
        b.breite = static_cast<int>(s->geometry().width() * s->devicePixelRatio());
        // Qt's geometry is in logical pixels: a height of 720 at ratio 1.5 gives 1080. The cast
        // drops a fraction.
        b.hoehe = static_cast<int>(s->geometry().height() * s->devicePixelRatio());
        b.bildrate = s->refreshRate();
    }
    return b;
}

Systemauskunft::Audio QtSystemauskunft::audio()
{
    Audio a;
    if (!m_ton.hoerbar()) {
        a.hinweis = m_ton.hinweis();
        return a;
    }
    a.geraet = m_ton.geraet();
    a.gemeldeteLatenzMs = m_ton.ausgabeLatenz() * 1e3;
    a.tonLatenzMs = m_ton.stromzeiten().zielLatenz * 1e3;
    // Where the default input hears the output (a monitor, a loopback, a microphone).
    a.gemessenMs = latenzUeberRueckfuehrung(m_ton, &a.hinweis);
    return a;
}

Systemauskunft::Ablage QtSystemauskunft::ablage(const QString& ordner, std::int64_t bytes)
{
    Ablage a;
    const Dateiergebnis angelegt = ordnerAnlegen(ordner);
    if (!angelegt.ok) {
        a.fehler = angelegt.meldung;
        return a;
    }
    QStorageInfo platz(ordner);
    a.freiBytes = platz.bytesAvailable();
    // Qt replaces the XXXXXX with a unique ending and removes the file when datei goes out of
    // scope, so the early returns below leave nothing behind.
    QTemporaryFile datei(ordner + QStringLiteral("/.korvelin-pruefung-XXXXXX"));
    if (!datei.open()) {
        a.fehler = datei.errorString();
        return a;
    }
    const QByteArray block(1 << 20, 'K');
    QElapsedTimer uhr;
    uhr.start();
    // Whole blocks of 1 MiB are written, so the amount is rounded up: 1500000 bytes become two
    // blocks, 2097152 bytes.
    for (std::int64_t geschrieben = 0; geschrieben < bytes; geschrieben += block.size()) {
        // Without the flush, data could stay in Qt's buffer, and a full disk would go unnoticed in
        // this loop.
        if (datei.write(block) != block.size() || !datei.flush()) {
            a.fehler = datei.errorString();
            return a;
        }
    }
    a.schreibenMs = static_cast<double>(uhr.nsecsElapsed()) / 1e6;
    // Timed separately, because the writes above may have ended in the system's cache.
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
    if (plattform.startsWith(QStringLiteral("wayland")))
        return {false, QStringLiteral("unter Wayland darf kein Programm die Eingaben des ganzen "
                                      "Systems sperren")};
    if (plattform != QStringLiteral("xcb") && plattform != QStringLiteral("windows"))
        return {false,
                QStringLiteral("kein Fenstersystem, das eine Sperre kennt (%1)").arg(plattform)};
    return {};
}

} // namespace korvelin
