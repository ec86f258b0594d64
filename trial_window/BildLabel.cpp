#include "trial_window/BildLabel.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>

namespace korvelin {

void BildLabel::paintEvent(QPaintEvent*)
{
    const qreal dichte = devicePixelRatioF();
    const Schluessel schluessel{text(),
                                palette().color(foregroundRole()).rgba(),
                                palette().color(backgroundRole()).rgba(),
                                width(),
                                height(),
                                dichte};
    auto bild = m_bilder.find(schluessel);
    if (bild == m_bilder.end()) {
        QPixmap neu(size() * dichte);
        neu.setDevicePixelRatio(dichte);
        // On the background the label fills in, so that the edges of the glyphs blend into it
        // as they would on screen.
        neu.fill(palette().color(backgroundRole()));
        QPainter maler(&neu);
        maler.setFont(font());
        // As the plain label draws plain text without margin or indent.
        style()->drawItemText(&maler, contentsRect(),
                              QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                              isEnabled(), text(), foregroundRole());
        maler.end();
        bild = m_bilder.emplace(schluessel, std::move(neu)).first;
    }
    QPainter maler(this);
    maler.drawPixmap(0, 0, bild->second);
}

void BildLabel::changeEvent(QEvent* ereignis)
{
    if (ereignis->type() == QEvent::FontChange || ereignis->type() == QEvent::StyleChange ||
        ereignis->type() == QEvent::EnabledChange)
        m_bilder.clear();
    QLabel::changeEvent(ereignis);
}

} // namespace korvelin
