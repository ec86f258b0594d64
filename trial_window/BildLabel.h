#pragma once

#include <QLabel>
#include <QPixmap>

#include <map>
#include <tuple>

namespace korvelin {

// A label that draws each of its texts once, in each colour, and then shows that picture.
// Qt draws glyphs larger than 64 pixels as paths anew at every paint, and the trial window's
// sequence and dots are 80 pixels tall: a switch's or a key's paint then costs a fill and a
// blit instead of the glyphs' outlines. It looks exactly like the plain label. A picture
// keeps only the part the glyphs cover, the rest being the background; the pictures of one
// label take at most `hoechstBytes`, and a text beyond them is drawn at every paint as a
// plain label draws it, so that a long sequence's many rows of dots cannot fill the memory.
class BildLabel final : public QLabel {
public:
    using QLabel::QLabel;

    static constexpr qint64 hoechstBytes = 8 * 1024 * 1024;

    // Draws the picture of `text` in the colour `farbe` at `groesse` now, ahead of its paint;
    // false when it does not fit beside the pictures kept.
    bool vorzeichnen(const QString& text, QRgb farbe, QSize groesse);
    // How many pictures the label keeps, and their bytes.
    std::size_t bilder() const { return m_bilder.size(); }
    qint64 bytes() const { return m_bytes; }

protected:
    void paintEvent(QPaintEvent* ereignis) override;
    void changeEvent(QEvent* ereignis) override;

private:
    // Text, colours, size and pixel density; a new font or style clears the whole store.
    using Schluessel = std::tuple<QString, QRgb, QRgb, int, int, qreal>;
    Schluessel schluessel(const QString& text, const QPalette& farben, QSize groesse) const;
    // What differs from the background, and where it lies (in the label's coordinates); the
    // background and the size are the key's.
    struct Bild {
        QPixmap schrift;
        QPointF ort;
    };
    Bild zeichnen(const QString& text, const QPalette& farben, QSize groesse) const;
    // The stored picture, drawn first where there is none; null when it would not fit.
    const Bild* bild(const QString& text, const QPalette& farben, QSize groesse);

    std::map<Schluessel, Bild> m_bilder;
    qint64 m_bytes = 0;
};

} // namespace korvelin
