/*
 * Draws learning curves over one or more stretches of trials, and dot plots with mean and
 * confidence interval, and writes a drawing to disk as PNG and, where possible, as SVG. Both plot
 * functions first let masseBerechnen turn the frame, the value range and the scale factor into one
 * Masse; the drawing helpers then only read it, so grid, axes and data share the same scales.
 * Later steps paint over earlier ones, which is why the grid comes before the data. BildSpeichern
 * knows nothing of the plots: it hands a painter to the caller's callback, once for each format it
 * writes.
 */
#include "auswertung/Lernkurven.h"
#include "auswertung/Kennwerte.h"
#include "auswertung/SvgBild.h"
#include "platform/Systemgrund.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace korvelin::auswertung {

namespace {

const QColor FarbeGitter(0xdd, 0xdd, 0xdd);
const QColor FarbeText(0x22, 0x22, 0x22);
const QColor FarbeBruch(0x88, 0x88, 0x88);

// A step of 1, 2 or 5 times a power of ten that gives about `ziel` ticks.
double schritt(double bereich, int ziel, double kleinster = 1.0)
{
    // The raw step is rounded up to the next 1, 2, 5 or 10 times its power of ten: a range of 30
    // with 6 ticks gives exactly 5, a range of 7 gives 1.17 and so 2.
    const double roh = bereich / std::max(ziel, 1);
    // The lower bound keeps log10 away from zero and negative numbers when the range is empty.
    const double basis = std::pow(10.0, std::floor(std::log10(std::max(roh, 1e-9))));
    for (const double f : {1.0, 2.0, 5.0, 10.0}) {
        if (f * basis >= roh)
            return std::max(kleinster, f * basis);
    }
    // Reached only if rounding leaves even 10 * basis just below the raw step.
    return std::max(kleinster, 10 * basis);
}

// Sizes are set in pixels, not points, so that text keeps its proportion to the drawing whatever
// resolution the paint device reports. The style hint picks another sans-serif face where the
// named one is not installed.
QFont schrift(double pixel, bool fett = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    // A font size below one pixel is not valid, so very small scale factors end at 1.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel))));
    f.setBold(fett);
    return f;
}

// Circles for the first colour of each pair of colours, squares for the second, so that two
// sessions differ also without colour.
void marke(QPainter& m, QPointF p, double r, int farbe)
{
    // Drawn with the pen and brush the caller has set; r is half the side of the square and the
    // radius of the circle.
    if (farbe % 2 == 1)
        m.drawRect(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r));
    else
        m.drawEllipse(p, r, r);
}

// The fonts, the plot area and the axes' scales of one panel.
struct Masse {
    // Scale factor for fonts, margins and line widths; 1 gives the nominal pixel sizes.
    double g;
    QFont titelSchrift;
    QFont achsenSchrift;
    QFont zahlSchrift;
    double titelHoehe;
    double legendeHoehe;
    // Zero when the stretches carry no titles; xGitterZeichnen takes that as the sign to leave
    // them out.
    double abschnittHoehe;
    double schrittY;
    double untenY;
    double obenY;
    QRectF flaeche;
    // Where each stretch begins on the axis, in trials; the breaks between them included.
    std::vector<double> beginn;
    // Length of the whole axis in trials, breaks included; at least 1, as xPos divides by it.
    double gesamt = 1;

    // Each trial sits in the middle of a slot one trial wide, so 0.5 is the left edge of a stretch
    // and n + 0.5 its right edge. In a single stretch of 12 trials, trial 1 lies at 0.5/12 of the
    // width. `abschnitt` must be a valid index into beginn.
    double xPos(int abschnitt, double durchgang) const
    {
        return flaeche.left() + (beginn[static_cast<std::size_t>(abschnitt)] + durchgang - 0.5) /
                                    gesamt * flaeche.width();
    }
    // Painter coordinates grow downwards, hence the subtraction from the bottom. masseBerechnen
    // keeps obenY above untenY, so the divisor is not zero. Values outside the axis are not cut
    // off here.
    double yPos(double wert) const
    {
        return flaeche.bottom() - (wert - untenY) / (obenY - untenY) * flaeche.height();
    }
};

// A break as wide as a tenth of the trials shown, at least two trials.
double bruchBreite(const std::vector<Abschnitt>& abschnitte)
{
    // Two stretches of 12 trials give a break of 2.4 trials.
    int alle = 0;
    for (const Abschnitt& a : abschnitte)
        alle += a.durchgaenge;
    return std::max(2.0, alle / 10.0);
}

// Works from the outside in: fonts and tick step first, then the heights of title, legend and
// stretch titles, then the plot area that is left, and last the position of each stretch on the x
// axis.
Masse masseBerechnen(const QRectF& rahmen, const std::vector<Abschnitt>& abschnitte, double yVon,
                     double yBis, double g, bool mitLegende, bool mitAbschnitten)
{
    // The values follow the order of the members in Masse; a member added or moved there has to be
    // matched here. Ranges above 6 get whole-number steps, smaller ones go down to steps of 0.1.
    Masse m{g,
            schrift(18 * g, true),
            schrift(15 * g),
            schrift(13 * g),
            0,
            0,
            0,
            schritt(yBis - yVon, 6, yBis - yVon > 6 ? 1.0 : 0.1),
            0,
            0,
            {},
            {},
            1};
    const QFontMetricsF zahlMass(m.zahlSchrift);
    m.titelHoehe = QFontMetricsF(m.titelSchrift).height() + 10 * g;
    m.legendeHoehe = mitLegende ? QFontMetricsF(m.achsenSchrift).height() + 6 * g : 0;
    m.abschnittHoehe = mitAbschnitten ? zahlMass.height() + 4 * g : 0;
    // Both ends are widened to whole steps, so that the grid starts and ends on a labelled line:
    // -3 to 14 has a step of 5 and becomes -5 to 15.
    m.untenY = std::floor(yVon / m.schrittY) * m.schrittY;
    m.obenY = std::ceil(yBis / m.schrittY) * m.schrittY;
    // Happens when yVon and yBis are equal and lie on a step; without the extra step yPos would
    // divide by zero.
    if (m.obenY <= m.untenY)
        m.obenY = m.untenY + m.schrittY;
    QString breitesteZahl;
    // Only the two ends of the axis are compared, by their number of characters; the "0" appended
    // below adds a digit of slack.
    for (const double y : {m.untenY, m.obenY}) {
        const QString z = QString::number(y);
        if (z.size() > breitesteZahl.size())
            breitesteZahl = z;
    }
    // From left to right: the rotated axis title with its margins, the widest number, and a gap
    // before the axis.
    const double links = rahmen.left() + 18 * g + QFontMetricsF(m.achsenSchrift).height() +
                         zahlMass.horizontalAdvance(breitesteZahl + QStringLiteral("0")) + 8 * g;
    const double rechts = rahmen.right() - 22 * g;
    const double oben = rahmen.top() + m.titelHoehe + m.legendeHoehe + m.abschnittHoehe + 6 * g;
    // Two lines of text fit below the axis: the trial numbers or group names, which start 6 * g
    // under it, and the axis title, which ends 8 * g above the frame.
    const double unten = rahmen.bottom() - 2 * QFontMetricsF(m.achsenSchrift).height() - 14 * g;
    // In a frame too small for the margins the width or height comes out zero or negative; both
    // callers check for that before they draw.
    m.flaeche = QRectF(QPointF(links, oben), QPointF(rechts, unten));
    const double bruch = bruchBreite(abschnitte);
    double x = 0;
    // Two stretches of 12 trials begin at 0 and 14.4 and give a total of 26.4. A stretch without
    // trials still takes one slot, so that it keeps a place on the axis; xGitterZeichnen counts it
    // the same way.
    for (std::size_t i = 0; i < abschnitte.size(); ++i) {
        if (i > 0)
            x += bruch;
        m.beginn.push_back(x);
        x += std::max(1, abschnitte[i].durchgaenge);
    }
    m.gesamt = std::max(1.0, x);
    return m;
}

void titelZeichnen(QPainter& m, const QRectF& rahmen, const QString& titel, const Masse& ma)
{
    m.setPen(FarbeText);
    m.setFont(ma.titelSchrift);
    m.drawText(QRectF(rahmen.left(), rahmen.top() + 4 * ma.g, rahmen.width(), ma.titelHoehe),
               Qt::AlignCenter, titel);
}

// Puts the entries in a single row that starts at the left edge of the plot area, each with a
// piece of line, the marker its curve uses, and the name.
void legendeZeichnen(QPainter& m, const QRectF& rahmen, const Diagramm& d, const Masse& ma)
{
    const double g = ma.g;
    m.setFont(ma.achsenSchrift);
    double lx = ma.flaeche.left();
    const double ly = rahmen.top() + ma.titelHoehe + ma.legendeHoehe / 2;
    for (const Kurve& k : d.kurven) {
        // DiagrammZeichnen reserves height for the legend only if some curve has a name, so with
        // none named nothing may be drawn here.
        if (k.name.isEmpty())
            continue;
        const QColor farbe = Farbe(k.farbe);
        m.setPen(QPen(farbe, 3 * g));
        m.drawLine(QPointF(lx, ly), QPointF(lx + 28 * g, ly));
        m.setBrush(farbe);
        marke(m, QPointF(lx + 14 * g, ly), 4.5 * g, k.farbe);
        m.setBrush(Qt::NoBrush);
        m.setPen(FarbeText);
        const double breite = QFontMetricsF(ma.achsenSchrift).horizontalAdvance(k.name);
        m.drawText(QRectF(lx + 34 * g, ly - ma.legendeHoehe / 2, breite + 4 * g, ma.legendeHoehe),
                   Qt::AlignLeft | Qt::AlignVCenter, k.name);
        // Width of the sample, the name, and a gap before the next entry.
        lx += 34 * g + breite + 24 * g;
    }
}

void yGitterZeichnen(QPainter& m, const QRectF& rahmen, const Masse& ma)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    m.setFont(ma.zahlSchrift);
    // Adding steps such as 0.1 collects rounding errors; the tolerance keeps the top line from
    // being lost when the sum ends slightly above obenY.
    for (double y = ma.untenY; y <= ma.obenY + 1e-9; y += ma.schrittY) {
        // For the same reason zero may come out as a tiny remainder, which would be printed in
        // exponent form instead of as 0.
        const double gerundet = std::abs(y) < 1e-9 ? 0.0 : y;
        m.setPen(QPen(FarbeGitter, 1 * g));
        m.drawLine(QPointF(flaeche.left(), ma.yPos(y)), QPointF(flaeche.right(), ma.yPos(y)));
        m.setPen(FarbeText);
        m.drawText(QRectF(rahmen.left(), ma.yPos(y) - 10 * g,
                          flaeche.left() - rahmen.left() - 6 * g, 20 * g),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(gerundet));
    }
}

// The trial numbers of every stretch, its title above it and a dashed break between two.
void xGitterZeichnen(QPainter& m, const Diagramm& d, const Masse& ma)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    const QFontMetricsF zahlMass(ma.zahlSchrift);
    m.setFont(ma.zahlSchrift);
    // About 12 labels over the whole axis, shared by the stretches as their lengths are.
    const double proDurchgang = flaeche.width() / ma.gesamt;
    // With a target of one tick the raw step is the number of trials a label needs, taken as 1.6
    // times the width of "000". At 10 px per trial and 24 px for "000" that is 3.84 trials,
    // rounded up to 5. The step is at least 1, so the modulo below is defined.
    const int schrittX = static_cast<int>(schritt(
        zahlMass.horizontalAdvance(QStringLiteral("000")) * 1.6 / std::max(proDurchgang, 1e-3), 1));
    for (std::size_t a = 0; a < d.abschnitte.size(); ++a) {
        const int ab = static_cast<int>(a);
        const int n = std::max(1, d.abschnitte[a].durchgaenge);
        for (int x = 1; x <= n; ++x) {
            // The first trial is labelled whatever the step, then the multiples of it: 12 trials
            // with step 5 show 1, 5 and 10.
            if (x != 1 && x % schrittX != 0)
                continue;
            m.setPen(QPen(FarbeGitter, 1 * g));
            m.drawLine(QPointF(ma.xPos(ab, x), flaeche.top()),
                       QPointF(ma.xPos(ab, x), flaeche.bottom()));
            m.setPen(FarbeText);
            m.drawText(QRectF(ma.xPos(ab, x) - 20 * g, flaeche.bottom() + 6 * g, 40 * g,
                              zahlMass.height()),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(x));
        }
        // The title gets the width of its own stretch and is shortened with an ellipsis, so that
        // it does not run into the neighbouring one.
        if (ma.abschnittHoehe > 0) {
            const double von = ma.xPos(ab, 0.5);
            const double bis = ma.xPos(ab, n + 0.5);
            m.setPen(FarbeText);
            m.drawText(QRectF(von, flaeche.top() - ma.abschnittHoehe - 2 * g, bis - von,
                              ma.abschnittHoehe),
                       Qt::AlignHCenter | Qt::AlignBottom,
                       zahlMass.elidedText(d.abschnitte[a].titel, Qt::ElideRight, bis - von));
        }
        if (a > 0) {
            const int vorher = std::max(1, d.abschnitte[a - 1].durchgaenge);
            // Halfway between the right edge of the previous stretch and the left edge of this
            // one: for edges at 12 and 14.4 the line stands at 13.2 trials.
            const double mitte = (ma.xPos(ab - 1, vorher + 0.5) + ma.xPos(ab, 0.5)) / 2;
            m.setPen(QPen(FarbeBruch, 1.5 * g, Qt::DashLine));
            m.drawLine(QPointF(mitte, flaeche.top()), QPointF(mitte, flaeche.bottom()));
            // The break marks on the axis itself.
            m.setPen(QPen(FarbeText, 1.5 * g));
            // Two parallel slanted strokes, 8 * g apart, across the axis.
            for (const double dx : {-4.0, 4.0})
                m.drawLine(QPointF(mitte + dx * g - 3 * g, flaeche.bottom() + 6 * g),
                           QPointF(mitte + dx * g + 3 * g, flaeche.bottom() - 6 * g));
        }
    }
}

void achsenZeichnen(QPainter& m, const QRectF& rahmen, const Masse& ma, const QString& xTitel,
                    const QString& yTitel)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    m.setPen(QPen(FarbeText, 1.5 * g));
    m.drawLine(flaeche.bottomLeft(), flaeche.bottomRight());
    m.drawLine(flaeche.bottomLeft(), flaeche.topLeft());
    const double hoehe = QFontMetricsF(ma.achsenSchrift).height();
    m.setFont(ma.achsenSchrift);
    m.drawText(QRectF(flaeche.left(), rahmen.bottom() - hoehe - 8 * g, flaeche.width(), hoehe),
               Qt::AlignCenter, xTitel);
    // After the turn by -90 degrees x runs up the page and y to the right, so a rectangle centred
    // on the origin and as long as the plot is high centres the title along the axis. Without the
    // restore everything drawn later would be turned as well.
    m.save();
    m.translate(rahmen.left() + 6 * g, flaeche.center().y());
    m.rotate(-90);
    m.drawText(QRectF(-flaeche.height() / 2, 0, flaeche.height(), hoehe), Qt::AlignCenter, yTitel);
    m.restore();
}

// Bands first, then the lines, then their points.
void kurvenZeichnen(QPainter& m, const Diagramm& d, const Masse& ma)
{
    const double g = ma.g;
    for (const Kurve& k : d.kurven) {
        // A curve gets a band only if it has one error value per point; the check also keeps the
        // index into `fehler` within bounds.
        if (k.fehler.size() != k.werte.size() || k.werte.empty())
            continue;
        QColor band = Farbe(k.farbe);
        // Translucent, so that the grid and overlapping bands stay visible.
        band.setAlpha(60);
        QPainterPath pfad;
        for (std::size_t i = 0; i < k.werte.size(); ++i) {
            const QPointF p(ma.xPos(k.abschnitt, static_cast<double>(i + 1)),
                            ma.yPos(k.werte[i] + k.fehler[i]));
            if (i == 0)
                pfad.moveTo(p);
            else
                pfad.lineTo(p);
        }
        // Back along the lower edge, from the last point to the first, so that the outline closes
        // without crossing itself. The test comes before the decrement because the index is
        // unsigned and could never fall below zero.
        for (std::size_t i = k.werte.size(); i-- > 0;)
            pfad.lineTo(QPointF(ma.xPos(k.abschnitt, static_cast<double>(i + 1)),
                                ma.yPos(k.werte[i] - k.fehler[i])));
        pfad.closeSubpath();
        m.fillPath(pfad, band);
    }
    // A second pass over the curves, so that no band covers the line of another curve. Value i
    // belongs to trial i + 1; a curve with a single value shows only its marker.
    for (const Kurve& k : d.kurven) {
        const QColor farbe = Farbe(k.farbe);
        QPainterPath pfad;
        for (std::size_t i = 0; i < k.werte.size(); ++i) {
            const QPointF p(ma.xPos(k.abschnitt, static_cast<double>(i + 1)), ma.yPos(k.werte[i]));
            if (i == 0)
                pfad.moveTo(p);
            else
                pfad.lineTo(p);
        }
        m.setPen(QPen(farbe, 2.5 * g, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m.drawPath(pfad);
        m.setPen(QPen(farbe, 1 * g));
        m.setBrush(farbe);
        for (std::size_t i = 0; i < k.werte.size(); ++i)
            marke(m, QPointF(ma.xPos(k.abschnitt, static_cast<double>(i + 1)), ma.yPos(k.werte[i])),
                  4 * g, k.farbe);
        // drawPath also fills with the current brush, so a brush left set would fill the area
        // enclosed by the next curve's line.
        m.setBrush(Qt::NoBrush);
    }
}

} // namespace

// Accepts any index and wraps around the table of six: 6 gives the first colour again. The added
// `anzahl` handles negative remainders, so -1 gives the last colour.
QColor Farbe(int i)
{
    static const QColor farben[] = {QColor(0x1f, 0x5f, 0xa8), QColor(0xd4, 0x5a, 0x00),
                                    QColor(0x2a, 0x8c, 0x4a), QColor(0x7b, 0x3f, 0xa0),
                                    QColor(0x8c, 0x5a, 0x2b), QColor(0x55, 0x55, 0x55)};
    const int anzahl = static_cast<int>(std::size(farben));
    return farben[((i % anzahl) + anzahl) % anzahl];
}

// The value axis starts at 0 and reaches at least 1, so that a session without correct sequences
// still has a scale. Curves are not clipped, so yMax has to cover the values together with their
// errors.
void DiagrammZeichnen(QPainter& m, const QRectF& rahmen, const Diagramm& d, double yMax,
                      double gross)
{
    if (d.abschnitte.empty())
        return;
    const bool mitLegende = std::any_of(d.kurven.begin(), d.kurven.end(),
                                        [](const Kurve& k) { return !k.name.isEmpty(); });
    const bool mitAbschnitten = d.abschnitte.size() > 1;
    const Masse ma = masseBerechnen(rahmen, d.abschnitte, 0, std::max(yMax, 1.0), gross, mitLegende,
                                    mitAbschnitten);
    // Leaves the panel empty when the margins use up the whole frame.
    if (ma.flaeche.width() <= 0 || ma.flaeche.height() <= 0)
        return;
    titelZeichnen(m, rahmen, d.titel, ma);
    legendeZeichnen(m, rahmen, d, ma);
    yGitterZeichnen(m, rahmen, ma);
    xGitterZeichnen(m, d, ma);
    achsenZeichnen(m, rahmen, ma,
                   mitAbschnitten ? QStringLiteral("Durchgang, je Sitzung in zeitlicher Folge")
                                  : QStringLiteral("Durchgang"),
                   QStringLiteral("korrekte Sequenzen"));
    kurvenZeichnen(m, d, ma);
}

// Draws one column per row of values: the points, a bar for the mean and a line for its confidence
// interval.
void PunktdiagrammZeichnen(QPainter& m, const QRectF& rahmen, const Punktdiagramm& d, double yVon,
                           double yBis, double gross)
{
    if (d.reihen.empty())
        return;
    const double g = gross;
    // The layout is borrowed from the curves by passing one untitled stretch with a slot per row.
    // Only the plot area and the value scale are used from it; the columns are worked out below.
    Masse ma = masseBerechnen(rahmen, {Abschnitt{QString(), static_cast<int>(d.reihen.size())}},
                              yVon, yBis, g, false, false);
    if (ma.flaeche.width() <= 0 || ma.flaeche.height() <= 0)
        return;
    titelZeichnen(m, rahmen, d.titel, ma);
    yGitterZeichnen(m, rahmen, ma);
    const QRectF& flaeche = ma.flaeche;
    // Drawn only when zero lies strictly inside the scale; otherwise it would coincide with an
    // edge of the plot or fall outside it.
    if (ma.untenY < 0 && ma.obenY > 0) {
        m.setPen(QPen(FarbeText, 1.2 * g, Qt::DashLine));
        m.drawLine(QPointF(flaeche.left(), ma.yPos(0)), QPointF(flaeche.right(), ma.yPos(0)));
    }
    const double spalte = flaeche.width() / static_cast<double>(d.reihen.size());
    m.setFont(ma.zahlSchrift);
    const QFontMetricsF zahlMass(ma.zahlSchrift);
    for (std::size_t r = 0; r < d.reihen.size(); ++r) {
        const Punktreihe& reihe = d.reihen[r];
        const double mitte = flaeche.left() + (static_cast<double>(r) + 0.5) * spalte;
        QColor farbe = Farbe(static_cast<int>(r));
        // Many points shine through each other; few are drawn solid.
        farbe.setAlpha(reihe.werte.size() > 60 ? 110 : 255);
        m.setPen(Qt::NoPen);
        m.setBrush(farbe);
        const double radius = (reihe.werte.size() > 60 ? 3.0 : 5.0) * g;
        for (std::size_t i = 0; i < reihe.werte.size(); ++i) {
            // A fixed spread (golden-ratio steps), so that equal values stay apart and every run
            // draws the same picture.
            const double versatz = std::fmod(static_cast<double>(i) * 0.6180339887, 1.0) - 0.5;
            // The offset runs from -0.5 to below 0.5 (-0.5, 0.118, -0.264, ...) and is halved
            // here, so the centres stay in the middle half of the column.
            m.drawEllipse(QPointF(mitte + versatz * spalte * 0.5, ma.yPos(reihe.werte[i])), radius,
                          radius);
        }
        m.setBrush(Qt::NoBrush);
        // An empty row has no mean and gets only its label; a single value has a mean but no
        // interval.
        const Streuung s = StreuungBerechnen(reihe.werte);
        // An interval of few participants can reach far beyond the points: cut at the axes.
        m.save();
        // The clip must end with the restore below, as the label under the axis lies outside the
        // plot area.
        m.setClipRect(flaeche);
        if (s.mittel) {
            m.setPen(QPen(FarbeText, 3 * g));
            const double y = ma.yPos(*s.mittel);
            m.drawLine(QPointF(mitte - spalte * 0.3, y), QPointF(mitte + spalte * 0.3, y));
            // Testing the lower limit alone relies on StreuungBerechnen setting both limits
            // together.
            if (s.kiUnten) {
                m.setPen(QPen(FarbeText, 2 * g));
                const double y1 = ma.yPos(*s.kiUnten), y2 = ma.yPos(*s.kiOben);
                m.drawLine(QPointF(mitte, y1), QPointF(mitte, y2));
                for (const double yy : {y1, y2})
                    m.drawLine(QPointF(mitte - spalte * 0.08, yy),
                               QPointF(mitte + spalte * 0.08, yy));
            }
        }
        m.restore();
        m.setPen(FarbeText);
        const QString text =
            QStringLiteral("%1 (n = %2)")
                .arg(reihe.name.isEmpty() ? QStringLiteral("ohne Gruppe") : reihe.name)
                .arg(reihe.werte.size());
        m.drawText(QRectF(mitte - spalte / 2, flaeche.bottom() + 6 * g, spalte, zahlMass.height()),
                   Qt::AlignHCenter | Qt::AlignTop,
                   zahlMass.elidedText(text, Qt::ElideRight, spalte - 4 * g));
    }
    // The axis title doubles as the key to the marks and is shortened if the plot is too narrow
    // for it.
    achsenZeichnen(m, rahmen, ma,
                   QFontMetricsF(ma.achsenSchrift)
                       .elidedText(QStringLiteral("Punkt: Proband, Strich: Mittelwert, Linie: "
                                                  "95 %-KI"),
                                   Qt::ElideRight, flaeche.width()),
                   d.achse);
}

// Writes `basis`.png and then `basis`.svg, and returns false at the first failure with the reason
// in `fehler`, which may be null. If the SVG fails, the PNG already written stays. `zeichnen` can
// be called twice and should draw the same picture both times.
bool BildSpeichern(const QString& basis, const QSizeF& groesse, const QString& titel,
                   const QString& beschreibung, const std::function<void(QPainter&)>& zeichnen,
                   QString* fehler)
{
    const auto scheitern = [&](const QString& pfad, const QString& grund) {
        if (fehler)
            *fehler = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                          .arg(QDir::toNativeSeparators(pfad), grund);
        return false;
    };
    // Shared by both formats, so that they match. The white fill is also needed because a new
    // QImage starts with undefined pixels.
    const auto malen = [&](QPainter& m) {
        m.setRenderHint(QPainter::Antialiasing);
        m.fillRect(QRectF(QPointF(0, 0), groesse), Qt::white);
        zeichnen(m);
    };

    QImage bild(groesse.toSize(), QImage::Format_RGB32);
    {
        // The block ends the painter before the image is saved.
        QPainter m(&bild);
        malen(m);
    }
    const QString png = basis + QStringLiteral(".png");
    // QSaveFile writes to a temporary file and replaces the target only on commit, so after a
    // failure an earlier picture is still there.
    QSaveFile pngDatei(png);
    if (!pngDatei.open(QIODevice::WriteOnly))
        return scheitern(png, SystemGrund(pngDatei.errorString()));
    // Less compression than the default: on a learning curve of 1000 x 620 px about 15 % larger
    // and written in 12 instead of 17 ms, which counts with a plot for each of 500 participants.
    if (!bild.save(&pngDatei, "PNG", 80) || !pngDatei.commit())
        return scheitern(png, SystemGrund(pngDatei.errorString()));

    // Missing SVG support does not count as an error; the PNG alone is then the result.
    if (!SvgMoeglich())
        return true;
    const QString svg = basis + QStringLiteral(".svg");
    QSaveFile svgDatei(svg);
    if (!svgDatei.open(QIODevice::WriteOnly))
        return scheitern(svg, SystemGrund(svgDatei.errorString()));
    if (!SvgZeichnen(&svgDatei, groesse, titel, beschreibung, malen))
        return scheitern(svg, SystemGrund(svgDatei.errorString()));
    if (!svgDatei.commit())
        return scheitern(svg, SystemGrund(svgDatei.errorString()));
    return true;
}

} // namespace korvelin::auswertung
