#include "trial_window/BildLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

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

QPixmap BildLabel::zeichnen(const QString& text, const QPalette& farben, QSize groesse) const
{
    const qreal dichte = devicePixelRatioF();
    QPixmap bild(groesse * dichte);
    bild.setDevicePixelRatio(dichte);
    // On the background the label fills in, so that the edges of the glyphs blend into it
    // as they would on screen.
    bild.fill(farben.color(backgroundRole()));
    QPainter maler(&bild);
    maler.setFont(font());
    // As the plain label draws plain text without margin or indent.
    style()->drawItemText(&maler, QRect(QPoint(), groesse).marginsRemoved(contentsMargins()),
                          QStyle::visualAlignment(layoutDirection(), alignment()), farben,
                          isEnabled(), text, foregroundRole());
    return bild;
}

const QPixmap& BildLabel::bild(const QString& text, const QPalette& farben, QSize groesse)
{
    auto s = schluessel(text, farben, groesse);
    auto gefunden = m_bilder.find(s);
    if (gefunden == m_bilder.end())
        gefunden = m_bilder.emplace(std::move(s), zeichnen(text, farben, groesse)).first;
    return gefunden->second;
}

void BildLabel::vorzeichnen(const QString& text, QRgb farbe, QSize groesse)
{
    QPalette farben = palette();
    farben.setColor(foregroundRole(), QColor::fromRgb(farbe));
    bild(text, farben, groesse);
}

void BildLabel::paintEvent(QPaintEvent*)
{
    QPainter maler(this);
    maler.drawPixmap(0, 0, bild(text(), palette(), size()));
}

void BildLabel::changeEvent(QEvent* ereignis)
{
    if (ereignis->type() == QEvent::FontChange || ereignis->type() == QEvent::StyleChange ||
        ereignis->type() == QEvent::EnabledChange)
        m_bilder.clear();
    QLabel::changeEvent(ereignis);
}

} // namespace korvelin
