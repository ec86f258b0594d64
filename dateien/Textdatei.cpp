/*
 * Turns text into Windows-1252 bytes and pushes them to a device. Both line writers go through
 * schreibeBytes, the one place that touches the device for writing, and its failures land in
 * m_ergebnis, so a caller can write many lines and look at ok() once. schliessen belongs after the
 * last line, since a buffered error may show only there.
 */
#include "dateien/Textdatei.h"

#include "platform/Systemgrund.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace korvelin {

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
        // The order matters: dateiSichern can write through only what has already left Qt's own
        // buffer, so it runs after a successful flush.
        if (!datei->flush())
            fehlschlag(grundAufDeutsch(datei->errorString()));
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
        // Zero counts as a refusal like -1; otherwise a device that takes nothing would keep this
        // loop running forever.
        if (n <= 0) {
            QString grund = grundAufDeutsch(m_geraet.errorString());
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
    // At least one character has no place in the code page, so the text is converted again piece
    // by piece to replace just those.
    bytes.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one unit, so an emoji becomes one "?" and not two; an
        // unpaired surrogate is tried alone.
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

} // namespace korvelin
