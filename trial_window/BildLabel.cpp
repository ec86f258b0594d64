/*
 * Paints a label from stored pixmaps, so that repeated paints skip the glyph drawing. A paint and
 * a call made ahead of it share one lookup, which returns the stored picture, draws and crops a
 * new one, or returns null when the budget is too small. On null the paint falls back to QLabel.
 * The map and its byte total must change together.
 */
#include "trial_window/BildLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>

namespace korvelin {

BildLabel::Schluessel BildLabel::schluessel(const QString& text, const QPalette& farben,
                                            QSize groesse) const
{
    return {text,
            farben.color(foregroundRole()).rgba(),
            farben.color(backgroundRole()).rgba(),
            groesse.width(),
            groesse.height(),
            devicePixelRatioF()};
}

BildLabel::Bild BildLabel::zeichnen(const QString& text, const QPalette& farben,
                                    QSize groesse) const
{
    const qreal dichte = devicePixelRatioF();
    const QColor grund = farben.color(backgroundRole());
    // Sized in device pixels: at density 1.5 a 100 by 80 label needs 150 by 120. The ratio set
    // next lets the painter keep using label coordinates.
    QPixmap bild(groesse * dichte);
    bild.setDevicePixelRatio(dichte);
    // On the background the label fills in, so that the edges of the glyphs blend into it
    // as they would on screen.
    bild.fill(grund);
    {
        QPainter maler(&bild);
        maler.setFont(font());
        // As the plain label draws plain text without margin or indent.
        style()->drawItemText(&maler, QRect(QPoint(), groesse).marginsRemoved(contentsMargins()),
                              QStyle::visualAlignment(layoutDirection(), alignment()), farben,
                              isEnabled(), text, foregroundRole());
    }
    // The background as the same pixmap holds it, to tell the glyphs' pixels from it.
    QPixmap leer(1, 1);
    leer.fill(grund);
    const QRgb hinten = leer.toImage().convertToFormat(QImage::Format_ARGB32).pixel(0, 0);
    const QImage pixel = bild.toImage().convertToFormat(QImage::Format_ARGB32);
    // The bounds start inverted, so the first differing pixel sets all four. If none differs, as
    // with spaces, `rechts` stays -1 and the picture stays null.
    int links = pixel.width(), oben = pixel.height(), rechts = -1, unten = -1;
    for (int y = 0; y < pixel.height(); ++y) {
        const auto* zeile = reinterpret_cast<const QRgb*>(pixel.constScanLine(y));
        for (int x = 0; x < pixel.width(); ++x) {
            if (zeile[x] == hinten)
                continue;
            links = std::min(links, x);
            rechts = std::max(rechts, x);
            oben = std::min(oben, y);
            unten = std::max(unten, y);
        }
    }
    Bild ergebnis;
    if (rechts >= 0) {
        // Both corners are inclusive: columns 3 to 10 give a width of 8.
        const QRect teil(QPoint(links, oben), QPoint(rechts, unten));
        ergebnis.schrift = bild.copy(teil);
        ergebnis.schrift.setDevicePixelRatio(dichte);
        ergebnis.ort = QPointF(teil.topLeft()) / dichte;
    }
    return ergebnis;
}

const BildLabel::Bild* BildLabel::bild(const QString& text, const QPalette& farben, QSize groesse)
{
    auto s = schluessel(text, farben, groesse);
    auto gefunden = m_bilder.find(s);
    if (gefunden != m_bilder.end())
        return &gefunden->second;
    // Weighed before it is drawn, at the whole label's four bytes a pixel; kept is only the
    // part the glyphs cover.
    const QSize ganz = groesse * devicePixelRatioF();
    // The crop is never larger than the whole, so the total stays within the limit. Widening first
    // keeps the product from overflowing int.
    if (m_bytes + qint64(ganz.width()) * ganz.height() * 4 > hoechstBytes)
        return nullptr;
    Bild neu = zeichnen(text, farben, groesse);
    m_bytes += qint64(neu.schrift.width()) * neu.schrift.height() * 4;
    // Map nodes do not move on later inserts, so the returned pointer holds until the store is
    // cleared.
    return &m_bilder.emplace(std::move(s), std::move(neu)).first->second;
}

bool BildLabel::vorzeichnen(const QString& text, QRgb farbe, QSize groesse)
{
    QPalette farben = palette();
    // The paint finds this picture only if its background, size and density match too.
    farben.setColor(foregroundRole(), QColor::fromRgb(farbe));
    return bild(text, farben, groesse) != nullptr;
}

void BildLabel::paintEvent(QPaintEvent* ereignis)
{
    const Bild* b = bild(text(), palette(), size());
    if (!b) {
        QLabel::paintEvent(ereignis);
        return;
    }
    QPainter maler(this);
    // The stored picture covers just the glyphs, so the rest is filled here.
    maler.fillRect(rect(), palette().color(backgroundRole()));
    if (!b->schrift.isNull())
        maler.drawPixmap(b->ort, b->schrift);
}

void BildLabel::changeEvent(QEvent* ereignis)
{
    // These affect the drawing but are not in the key, so old pictures would still be found.
    if (ereignis->type() == QEvent::FontChange || ereignis->type() == QEvent::StyleChange ||
        ereignis->type() == QEvent::EnabledChange) {
        m_bilder.clear();
        m_bytes = 0;
    }
    QLabel::changeEvent(ereignis);
}

} // namespace korvelin
