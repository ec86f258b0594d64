#pragma once

#include <QLabel>
#include <QPixmap>

#include <map>
#include <tuple>

namespace korvelin {

// A label that draws each of its texts once, in each colour, and then shows that picture.
// Qt draws glyphs larger than 64 pixels as paths anew at every paint, and the trial window's
// sequence and dots are 80 pixels tall: a switch's or a key's paint then costs a blit instead
// of the glyphs' outlines. It looks exactly like the plain label.
class BildLabel final : public QLabel {
public:
    using QLabel::QLabel;

    // Draws the picture of `text` in the colour `farbe` at `groesse` now, ahead of its paint.
    void vorzeichnen(const QString& text, QRgb farbe, QSize groesse);
    // How many pictures the label keeps.
    std::size_t bilder() const { return m_bilder.size(); }

protected:
    void paintEvent(QPaintEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;

private:
    // Text, colours, size and pixel density; a new font or style clears the whole store.
    using Schluessel = std::tuple<QString, QRgb, QRgb, int, int, qreal>;
    Schluessel schluessel(const QString& text, const QPalette& farben, QSize groesse) const;
    QPixmap zeichnen(const QString& text, const QPalette& farben, QSize groesse) const;
    // The stored picture, drawn first where there is none.
    const QPixmap& bild(const QString& text, const QPalette& farben, QSize groesse);

    std::map<Schluessel, QPixmap> m_bilder;
};

} // namespace korvelin
