/*
 * Draws learning curves and dot plots with QPainter and saves a drawing as PNG and, where
 * possible, as SVG. Type and line sizes are given in points and multiplied by the drawing units
 * per point, passed as `g` or `gross`. For a panel masseBerechnen takes title, legend, labels and
 * footnote off the frame, and what is left is the plot area that xPos and yPos map into. The parts
 * are painted over one another, so the order of the calls decides what lies on top. BildSpeichern
 * runs one drawing callback for both formats, so they show the same picture.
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
// Black with an alpha of 20 out of 255: a light grey on white, darker where two windows overlap.
const QColor FarbeFenster(0x00, 0x00, 0x00, 0x14);

// Type sizes in points: the smallest for numbers and captions.
constexpr double TitelPunkt = 9.0;
constexpr double AchsenPunkt = 8.0;
constexpr double ZahlPunkt = KleinsteSchrift;

// A step of 1, 2 or 5 times a power of ten that gives about `ziel` ticks.
double schritt(double bereich, int ziel, double kleinster = 1.0)
{
    // A target of 0 must not divide, and the lower bound of 1e-9 below keeps the logarithm defined
    // for an empty range.
    const double roh = bereich / std::max(ziel, 1);
    const double basis = std::pow(10.0, std::floor(std::log10(std::max(roh, 1e-9))));
    for (const double f : {1.0, 2.0, 5.0, 10.0}) {
        // A range of 23 with 5 ticks wants 4.6, the power of ten is 1 and the step becomes 5; a
        // range of 130 wants 26 and gets 50. `kleinster` holds the step up where finer ticks have
        // no meaning, such as parts of a trial.
        if (f * basis >= roh)
            return std::max(kleinster, f * basis);
    }
    // Ten times the power of ten lies above the wanted step, so the loop normally returns; this
    // line covers rounding at the edge.
    return std::max(kleinster, 10 * basis);
}

// A font of `punkt` points in drawing units of `g` to the point; a pixel size is whole, so it is
// rounded up, never below the size asked for.
QFont schrift(double punkt, double g, bool fett = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    // The small deduction keeps a product that is a whole number but for rounding, such as
    // 24.0000000001, from becoming 25. At least 1, since Qt takes no pixel size of 0.
    f.setPixelSize(std::max(1, static_cast<int>(std::ceil(punkt * g - 1e-6))));
    f.setBold(fett);
    return f;
}

// Circles for the first colour of each pair of colours, squares for the second, so that two
// sessions differ also without colour.
void marke(QPainter& m, QPointF p, double r, int farbe)
{
    // `r` is the circle's radius and half the square's side, so both are equally wide. Pen and
    // brush are those the caller has set.
    if (farbe % 2 == 1)
        m.drawRect(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r));
    else
        m.drawEllipse(p, r, r);
}

QString gruppenName(const QString& name)
{
    return name.isEmpty() ? QStringLiteral("ohne Gruppe") : name;
}

// A legend's entries flowing in rows over the width it has.
struct Legende {
    // Text, colour and place are fixed while the layout is made, so that drawing the legend needs
    // no measuring of rows again.
    struct Eintrag {
        QString text;
        int farbe;
        QPointF ort; // the left end of its line, at the middle of its row
    };
    std::vector<Eintrag> eintraege;
    // Stays 0 when no curve has a name, and the plot area then begins right below the title.
    double hoehe = 0;
};

Legende legendeLegen(const Diagramm& d, double links, double rechts, double oben, double g)
{
    Legende l;
    // Must be the font legendeZeichnen uses, or the rows would break at the wrong places.
    const QFontMetricsF mass(schrift(AchsenPunkt, g));
    const double zeile = mass.height() + 1.5 * g;
    double x = links;
    int zeilen = 0;
    for (const Kurve& k : d.kurven) {
        if (k.name.isEmpty())
            continue;
        // The 12 units per point before the name hold the line sample of 9 and a gap;
        // legendeZeichnen sets the name at the same distance.
        const double breite = 12 * g + mass.horizontalAdvance(k.name);
        // The first name opens the first row. A later one wraps when it would pass the right edge,
        // but not at the start of a row, so a name wider than the legend gets one row and leaves
        // no empty one above it.
        if (zeilen == 0 || (x > links && x + breite > rechts)) {
            ++zeilen;
            x = links;
        }
        // Half a row back from the lower edge of the current row gives its middle.
        l.eintraege.push_back({k.name, k.farbe, QPointF(x, oben + (zeilen - 0.5) * zeile)});
        x += breite + 8 * g;
    }
    l.hoehe = zeilen * zeile;
    return l;
}

// The fonts, the plot area and the axes' scales of one panel.
struct Masse {
    // Drawing units per point; each margin and line width of the panel is a multiple of it.
    double g;
    QFont titelSchrift;
    QFont achsenSchrift;
    QFont zahlSchrift;
    double titelHoehe;
    Legende legende;
    double abschnittHoehe;
    double fussHoehe;
    double schrittY;
    double untenY;
    double obenY;
    // The plot area inside the axes, what the frame has left after all margins. It can come out
    // with no width or height in a small frame, so the drawing functions test it first.
    QRectF flaeche;
    // Where each stretch begins on the axis, in trials; the breaks between them included.
    std::vector<double> beginn;
    double gesamt = 1;

    // Each trial owns a slot one unit wide and sits in its middle, so 0.5 is the left edge of a
    // stretch and n + 0.5 its right edge. Stretches of 12 and 4 trials have a break of 2 between
    // them and begin at 0 and 14 of 18 units; trial 1 of the second lies at 14.5 / 18 of the
    // width.
    double xPos(int abschnitt, double durchgang) const
    {
        return flaeche.left() + (beginn[static_cast<std::size_t>(abschnitt)] + durchgang - 0.5) /
                                    gesamt * flaeche.width();
    }
    // The painter's y grows downwards, so the value is taken off the bottom edge. masseBerechnen
    // keeps obenY above untenY, without which this would divide by zero.
    double yPos(double wert) const
    {
        return flaeche.bottom() - (wert - untenY) / (obenY - untenY) * flaeche.height();
    }
};

// A break as wide as a tenth of the trials shown, at least two trials.
double bruchBreite(const std::vector<Abschnitt>& abschnitte)
{
    int alle = 0;
    for (const Abschnitt& a : abschnitte)
        alle += a.durchgaenge;
    // 60 trials give a break of 6, 16 trials the least of 2. The layout and the title room in
    // xGitterZeichnen both ask for this width and must pass the same stretches.
    return std::max(2.0, alle / 10.0);
}

// `legende`: the curves whose names make the legend, or none; `fussnote` under the x axis.
Masse masseBerechnen(const QRectF& rahmen, const std::vector<Abschnitt>& abschnitte, double yVon,
                     double yBis, double g, const Diagramm* legende, bool mitAbschnitten,
                     const QString& fussnote, bool zweizeiligeX = false)
{
    // The values stand in the order of the fields, so a new field in Masse needs its place here
    // too. The tick step is chosen from the raw range: 0 to 12 gives whole steps of 5, while a
    // range of up to 5 may use tenths, for 0 to 1 steps of 0.2.
    Masse m{g,
            schrift(TitelPunkt, g, true),
            schrift(AchsenPunkt, g),
            schrift(ZahlPunkt, g),
            0,
            {},
            0,
            0,
            schritt(yBis - yVon, 5, yBis - yVon > 5 ? 1.0 : 0.1),
            0,
            0,
            {},
            {},
            1};
    const QFontMetricsF zahlMass(m.zahlSchrift);
    const QFontMetricsF achsenMass(m.achsenSchrift);
    m.titelHoehe = QFontMetricsF(m.titelSchrift).height() + 3 * g;
    // The legend hangs below the title, so the title's height must be known first; its own height
    // depends on how many rows the names fill.
    if (legende)
        m.legende = legendeLegen(*legende, rahmen.left() + 3 * g, rahmen.right() - 3 * g,
                                 rahmen.top() + m.titelHoehe, g);
    m.abschnittHoehe = mitAbschnitten ? zahlMass.height() + 1.5 * g : 0;
    m.fussHoehe = fussnote.isEmpty() ? 0 : FussnoteHoehe(fussnote, rahmen.width() - 6 * g, g);
    // Both ends move outwards to a tick: 0 to 12 with a step of 5 becomes 0 to 15. The 1e-9
    // absorbs rounding, since 0.6 / 0.2 comes out just below 3 and would otherwise drop a whole
    // step.
    m.untenY = std::floor(yVon / m.schrittY + 1e-9) * m.schrittY;
    m.obenY = std::ceil(yBis / m.schrittY - 1e-9) * m.schrittY;
    // Equal ends would make yPos divide by zero, so the axis gets at least one step.
    if (m.obenY <= m.untenY)
        m.obenY = m.untenY + m.schrittY;
    // The widest label sets the left margin. All ticks are measured because it need not be the top
    // one: -0.5 is wider than 1.
    QString breitesteZahl;
    for (double y = m.untenY; y <= m.obenY + 1e-9; y += m.schrittY) {
        // Adding up steps can leave a tiny rest instead of 0, which would print as a long number
        // and widen the margin.
        const QString z = QString::number(std::abs(y) < 1e-9 ? 0.0 : y);
        if (zahlMass.horizontalAdvance(z) > zahlMass.horizontalAdvance(breitesteZahl))
            breitesteZahl = z;
    }
    // From the frame inwards: a gap, the turned axis title with the height of one line, a gap, the
    // widest number and a last gap before the axis.
    const double links = rahmen.left() + 2 * g + achsenMass.height() + 2 * g +
                         zahlMass.horizontalAdvance(breitesteZahl) + 2.5 * g;
    const double rechts = rahmen.right() - 5 * g;
    // The topmost tick label is centred on its line and sticks out by half its height; the extra
    // 0.6 of a line keeps it clear of what stands above.
    const double oben =
        rahmen.top() + m.titelHoehe + m.legende.hoehe + m.abschnittHoehe + zahlMass.height() * 0.6;
    // Two rows under the axis for dot plots, which write a name and a count there; one row for
    // trial numbers.
    const double xZahlen = (zweizeiligeX ? 2 : 1) * zahlMass.height();
    const double unten =
        rahmen.bottom() - m.fussHoehe - 2 * g - achsenMass.height() - 1.5 * g - xZahlen - 2 * g;
    m.flaeche = QRectF(QPointF(links, oben), QPointF(rechts, unten));
    const double bruch = bruchBreite(abschnitte);
    double x = 0;
    for (std::size_t i = 0; i < abschnitte.size(); ++i) {
        if (i > 0)
            x += bruch;
        m.beginn.push_back(x);
        // A stretch without trials still takes one slot, as it does in the functions that draw it.
        x += std::max(1, abschnitte[i].durchgaenge);
    }
    // At least 1, because xPos divides by it even when there are no stretches.
    m.gesamt = std::max(1.0, x);
    return m;
}

void titelZeichnen(QPainter& m, const QRectF& rahmen, const QString& titel, const Masse& ma)
{
    m.setPen(FarbeText);
    m.setFont(ma.titelSchrift);
    const QFontMetricsF mass(ma.titelSchrift);
    // A title wider than the frame is shortened with an ellipsis instead of running into the
    // neighbouring panel.
    m.drawText(QRectF(rahmen.left(), rahmen.top() + 1.5 * ma.g, rahmen.width(), mass.height()),
               Qt::AlignCenter, mass.elidedText(titel, Qt::ElideRight, rahmen.width()));
}

void legendeZeichnen(QPainter& m, const Masse& ma)
{
    const double g = ma.g;
    m.setFont(ma.achsenSchrift);
    const QFontMetricsF mass(ma.achsenSchrift);
    for (const Legende::Eintrag& e : ma.legende.eintraege) {
        const QColor farbe = Farbe(e.farbe);
        const QPointF p = e.ort;
        m.setPen(QPen(farbe, 1.2 * g));
        m.drawLine(p, p + QPointF(9 * g, 0));
        m.setBrush(farbe);
        m.setPen(QPen(farbe, 0.4 * g));
        marke(m, p + QPointF(4.5 * g, 0), 1.8 * g, e.farbe);
        // The brush is cleared again, or later shapes would be filled with this colour.
        m.setBrush(Qt::NoBrush);
        m.setPen(FarbeText);
        const double breite = mass.horizontalAdvance(e.text);
        m.drawText(QRectF(p.x() + 12 * g, p.y() - mass.height() / 2, breite + 2 * g, mass.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, e.text);
    }
}

void yGitterZeichnen(QPainter& m, const QRectF& rahmen, const Masse& ma)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    const QFontMetricsF mass(ma.zahlSchrift);
    m.setFont(ma.zahlSchrift);
    // The same steps as in masseBerechnen, so the labels fit the margin measured there. The small
    // allowance keeps the top tick when the sum overshoots: 0.1 added three times is slightly more
    // than 0.3.
    for (double y = ma.untenY; y <= ma.obenY + 1e-9; y += ma.schrittY) {
        const double gerundet = std::abs(y) < 1e-9 ? 0.0 : y;
        m.setPen(QPen(FarbeGitter, 0.35 * g));
        m.drawLine(QPointF(flaeche.left(), ma.yPos(y)), QPointF(flaeche.right(), ma.yPos(y)));
        m.setPen(FarbeText);
        // The label ends two points left of the axis and is centred on its grid line.
        m.drawText(QRectF(rahmen.left(), ma.yPos(y) - mass.height() / 2,
                          flaeche.left() - rahmen.left() - 2 * g, mass.height()),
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
    // Labels at least a number's width and a half apart, shared by the stretches as their
    // lengths are.
    const double proDurchgang = flaeche.width() / ma.gesamt;
    // The space a label needs is put in trials and rounded up to a step. If "00" is 10 wide and a
    // trial 4, 15 / 4 = 3.75 gives a step of 5. The step is never below one trial.
    const int schrittX = static_cast<int>(schritt(
        zahlMass.horizontalAdvance(QStringLiteral("00")) * 1.5 / std::max(proDurchgang, 1e-3), 1));
    const double bruch = bruchBreite(d.abschnitte) * proDurchgang;
    for (std::size_t a = 0; a < d.abschnitte.size(); ++a) {
        const int ab = static_cast<int>(a);
        const int n = std::max(1, d.abschnitte[a].durchgaenge);
        // The trial that was labelled last, against which the room for the final number is
        // measured.
        int beschriftet = 1;
        for (int x = 1; x <= n; ++x) {
            // The last trial too, where its number has room beside the one before.
            const bool letzter =
                x == n && ma.xPos(ab, x) - ma.xPos(ab, beschriftet) >=
                              (zahlMass.horizontalAdvance(QString::number(beschriftet)) +
                               zahlMass.horizontalAdvance(QString::number(x))) /
                                      2 +
                                  2 * g;
            // Trial 1, the multiples of the step and, with enough room, the last trial get a line
            // and a number: 12 trials with a step of 5 show 1, 5, 10 and 12.
            if (x != 1 && x % schrittX != 0 && !letzter)
                continue;
            beschriftet = x;
            m.setPen(QPen(FarbeGitter, 0.35 * g));
            m.drawLine(QPointF(ma.xPos(ab, x), flaeche.top()),
                       QPointF(ma.xPos(ab, x), flaeche.bottom()));
            m.setPen(FarbeText);
            m.drawLine(QPointF(ma.xPos(ab, x), flaeche.bottom()),
                       QPointF(ma.xPos(ab, x), flaeche.bottom() + 1.5 * g));
            m.drawText(QRectF(ma.xPos(ab, x) - 10 * g, flaeche.bottom() + 1.5 * g, 20 * g,
                              zahlMass.height()),
                       Qt::AlignHCenter | Qt::AlignTop, QString::number(x));
        }
        if (ma.abschnittHoehe > 0) {
            // A title may reach into the breaks beside its stretch, not beyond.
            const double von = ma.xPos(ab, 0.5) - (a > 0 ? bruch * 0.45 : 0);
            // Two titles at the same break may take 45 % of it each, so a tenth stays free between
            // them. At the outer ends there is no break to reach into.
            const double bis =
                ma.xPos(ab, n + 0.5) + (a + 1 < d.abschnitte.size() ? bruch * 0.45 : 0);
            m.setPen(FarbeText);
            m.drawText(QRectF(von, flaeche.top() - ma.abschnittHoehe - zahlMass.height() * 0.3,
                              bis - von, ma.abschnittHoehe),
                       Qt::AlignHCenter | Qt::AlignBottom,
                       zahlMass.elidedText(d.abschnitte[a].titel, Qt::ElideRight, bis - von));
        }
        // The first stretch has no break before it, so each break is drawn by the stretch on its
        // right.
        if (a > 0) {
            const int vorher = std::max(1, d.abschnitte[a - 1].durchgaenge);
            // Halfway between the right edge of the stretch before and the left edge of this one.
            // gewinneZeichnen computes the same point, which puts its arrow on this dashed line.
            const double mitte = (ma.xPos(ab - 1, vorher + 0.5) + ma.xPos(ab, 0.5)) / 2;
            m.setPen(QPen(FarbeBruch, 0.5 * g, Qt::DashLine));
            m.drawLine(QPointF(mitte, flaeche.top()), QPointF(mitte, flaeche.bottom()));
            // The break marks on the axis itself.
            m.setPen(QPen(FarbeText, 0.6 * g));
            for (const double dx : {-1.2, 1.2})
                m.drawLine(QPointF(mitte + dx * g - 1 * g, flaeche.bottom() + 2 * g),
                           QPointF(mitte + dx * g + 1 * g, flaeche.bottom() - 2 * g));
        }
    }
}

void achsenZeichnen(QPainter& m, const QRectF& rahmen, const Masse& ma, const QString& xTitel,
                    const QString& yTitel)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    m.setPen(QPen(FarbeText, 0.6 * g));
    m.drawLine(flaeche.bottomLeft(), flaeche.bottomRight());
    m.drawLine(flaeche.bottomLeft(), flaeche.topLeft());
    const QFontMetricsF mass(ma.achsenSchrift);
    const double hoehe = mass.height();
    m.setFont(ma.achsenSchrift);
    // Dot plots pass no title here, since the names of their series already stand under the axis.
    if (!xTitel.isEmpty())
        m.drawText(QRectF(flaeche.left(), rahmen.bottom() - ma.fussHoehe - 2 * g - hoehe,
                          flaeche.width(), hoehe),
                   Qt::AlignCenter, mass.elidedText(xTitel, Qt::ElideRight, flaeche.width()));
    // The state is saved because the shift and the turn would otherwise apply to whatever is drawn
    // afterwards.
    m.save();
    m.translate(rahmen.left() + 2 * g, flaeche.center().y());
    // After this turn the painter's x runs up the page and its y to the right. A text box centred
    // on 0 is therefore centred on the height of the axis, and its top edge lies at the left
    // margin.
    m.rotate(-90);
    // The title may be longer than the axis by the height of the stretch titles at each end before
    // it is shortened.
    const double lang = flaeche.height() + 2 * ma.abschnittHoehe;
    m.drawText(QRectF(-lang / 2, 0, lang, hoehe), Qt::AlignCenter,
               mass.elidedText(yTitel, Qt::ElideRight, lang));
    m.restore();
}

// The trials of each gain's means shaded (under the grid), their means dashed (above it), the
// gain an arrow in the break.
void fensterZeichnen(QPainter& m, const Diagramm& d, const Masse& ma, bool linien)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    for (const Fenster& f : d.fenster) {
        // Half a trial is added on both sides so that whole slots are covered: trials 10 to 12 are
        // shaded from 9.5 to 12.5.
        const double links = ma.xPos(f.abschnitt, f.von - 0.5);
        const double rechts = ma.xPos(f.abschnitt, f.bis + 0.5);
        if (!linien) {
            m.fillRect(QRectF(QPointF(links, flaeche.top()), QPointF(rechts, flaeche.bottom())),
                       FarbeFenster);
            continue;
        }
        // The flat cap ends the dashed line exactly at the edges of the shaded slots.
        m.setPen(QPen(Farbe(f.farbe), 0.8 * g, Qt::DashLine, Qt::FlatCap));
        m.drawLine(QPointF(links, ma.yPos(f.mittel)), QPointF(rechts, ma.yPos(f.mittel)));
    }
}

void gewinneZeichnen(QPainter& m, const Diagramm& d, const Masse& ma)
{
    const double g = ma.g;
    const QFontMetricsF mass(ma.zahlSchrift);
    m.setFont(ma.zahlSchrift);
    for (const Gewinnmarke& gw : d.gewinne) {
        const int ab = gw.nachAbschnitt;
        // A gain lies in the break before stretch `ab`, so it needs a stretch on either side; the
        // first stretch or an index past the end has none and is skipped.
        if (ab < 1 || static_cast<std::size_t>(ab) >= d.abschnitte.size())
            continue;
        const int vorher = std::max(1, d.abschnitte[static_cast<std::size_t>(ab) - 1].durchgaenge);
        const double x = (ma.xPos(ab - 1, vorher + 0.5) + ma.xPos(ab, 0.5)) / 2;
        const double y1 = ma.yPos(gw.von), y2 = ma.yPos(gw.nach);
        m.setPen(QPen(FarbeText, 0.8 * g, Qt::SolidLine, Qt::FlatCap));
        m.drawLine(QPointF(x, y1), QPointF(x, y2));
        // A short bar marks the starting value, the tip of the arrow the value reached.
        m.drawLine(QPointF(x - 1.5 * g, y1), QPointF(x + 1.5 * g, y1));
        // The head is 2.5 points long. On a shorter arrow it would reach past the start, so a
        // small change gets a second bar instead.
        if (std::abs(y2 - y1) > 2.5 * g) {
            // y grows downwards, so a smaller y2 means an upward arrow, and the base of its head
            // lies below the tip.
            const double richtung = y2 < y1 ? 1.0 : -1.0;
            QPainterPath spitze;
            spitze.moveTo(x, y2);
            spitze.lineTo(x - 1.3 * g, y2 + richtung * 2.5 * g);
            spitze.lineTo(x + 1.3 * g, y2 + richtung * 2.5 * g);
            spitze.closeSubpath();
            m.fillPath(spitze, FarbeText);
        } else {
            m.drawLine(QPointF(x - 1.5 * g, y2), QPointF(x + 1.5 * g, y2));
        }
        const double gewinn = gw.nach - gw.von;
        // Only a gain needs its sign added: 1.25 becomes "+1.25", while a loss brings its own
        // minus.
        const QString text =
            (gewinn > 0 ? QStringLiteral("+") : QString()) + QString::number(gewinn, 'f', 2);
        const double breite = mass.horizontalAdvance(text) + 1.5 * g;
        // Above the arrow where there is room, else below it.
        const double oben = std::min(y1, y2);
        double y = oben - 1 * g - mass.height();
        if (y < ma.flaeche.top())
            y = std::max(y1, y2) + 1 * g;
        const QRectF feld(x - breite / 2, y, breite, mass.height());
        // A nearly opaque white field covers the dashed break line behind the number so that it
        // can be read.
        m.fillRect(feld, QColor(255, 255, 255, 220));
        m.setPen(FarbeText);
        m.drawText(feld, Qt::AlignCenter, text);
    }
}

// Bands first, then the lines, then their points and the numbers behind them. A value of fewer
// than two participants is left out, and the line and band break there.
void kurvenZeichnen(QPainter& m, const Diagramm& d, const Masse& ma)
{
    const double g = ma.g;
    // A curve whose counts do not match its values in number has no usable counts, and all its
    // values are shown. The sizes are compared first, so the count is read only where it exists.
    const auto gezeigt = [](const Kurve& k, std::size_t i) {
        return k.anzahl.size() != k.werte.size() || k.anzahl[i] >= 2;
    };
    for (const Kurve& k : d.kurven) {
        // A band needs a spread for each value; a curve without one is drawn as line and points
        // only.
        if (k.fehler.size() != k.werte.size() || k.werte.empty())
            continue;
        QColor band = Farbe(k.farbe);
        band.setAlpha(60);
        std::size_t i = 0;
        while (i < k.werte.size()) {
            if (!gezeigt(k, i)) {
                ++i;
                continue;
            }
            // Extends the run to the last neighbouring value that is shown. Counts of 5, 5, 1, 4
            // give one band over trials 1 and 2 and another for trial 4 alone.
            std::size_t ende = i;
            while (ende + 1 < k.werte.size() && gezeigt(k, ende + 1))
                ++ende;
            const auto x = [&](std::size_t j) {
                return ma.xPos(k.abschnitt, static_cast<double>(j + 1));
            };
            // A single point encloses no area, so it would leave nothing to fill. The bar reaches
            // 0.3 of a trial to each side, but at least 1.2 points.
            if (ende == i) {
                // A band of one trial is a bar.
                const double breite = std::max(1.2 * g, (x(i) - ma.xPos(k.abschnitt, i + 0.7)));
                m.fillRect(QRectF(QPointF(x(i) - breite, ma.yPos(k.werte[i] + k.fehler[i])),
                                  QPointF(x(i) + breite, ma.yPos(k.werte[i] - k.fehler[i]))),
                           band);
            } else {
                QPainterPath pfad;
                pfad.moveTo(x(i), ma.yPos(k.werte[i] + k.fehler[i]));
                for (std::size_t j = i + 1; j <= ende; ++j)
                    pfad.lineTo(x(j), ma.yPos(k.werte[j] + k.fehler[j]));
                // The outline runs along the upper edge to the right and comes back along the
                // lower one. The comparison before the decrement lets the unsigned index reach
                // `i`, even 0, without wrapping.
                for (std::size_t j = ende + 1; j-- > i;)
                    pfad.lineTo(x(j), ma.yPos(k.werte[j] - k.fehler[j]));
                pfad.closeSubpath();
                m.fillPath(pfad, band);
            }
            i = ende + 1;
        }
    }
    for (const Kurve& k : d.kurven) {
        const QColor farbe = Farbe(k.farbe);
        QPainterPath pfad;
        bool offen = false;
        for (std::size_t i = 0; i < k.werte.size(); ++i) {
            if (!gezeigt(k, i)) {
                // The next shown value starts a new part of the path with moveTo, so no line
                // crosses the gap. A value alone between two gaps has no line and is visible by
                // its marker.
                offen = false;
                continue;
            }
            const QPointF p(ma.xPos(k.abschnitt, static_cast<double>(i + 1)), ma.yPos(k.werte[i]));
            if (offen)
                pfad.lineTo(p);
            else
                pfad.moveTo(p);
            offen = true;
        }
        m.setPen(QPen(farbe, 1.0 * g, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m.drawPath(pfad);
        m.setPen(QPen(farbe, 0.4 * g));
        m.setBrush(farbe);
        // Smaller markers where the trials stand close, so that they do not run together.
        const double radius = std::clamp(0.4 * ma.flaeche.width() / ma.gesamt, 0.6 * g, 1.5 * g);
        // The markers follow the line in a second pass, so the line does not cover them.
        for (std::size_t i = 0; i < k.werte.size(); ++i) {
            if (gezeigt(k, i))
                marke(
                    m,
                    QPointF(ma.xPos(k.abschnitt, static_cast<double>(i + 1)), ma.yPos(k.werte[i])),
                    radius, k.farbe);
        }
        // drawPath fills with the current brush, so the next curve's line would become a filled
        // shape without this reset.
        m.setBrush(Qt::NoBrush);
    }
    const QFontMetricsF mass(ma.zahlSchrift);
    m.setFont(ma.zahlSchrift);
    for (const Kurve& k : d.kurven) {
        // Without matching counts there are no numbers to write.
        if (k.anzahl.size() != k.werte.size())
            continue;
        m.setPen(Farbe(k.farbe).darker(130));
        for (std::size_t i = 0; i < k.werte.size(); ++i) {
            // A number appears only where the count differs from the curve's full one: with nVoll
            // = 20 and counts of 20, 19, 20 only the middle point carries a "19".
            if (!gezeigt(k, i) || k.anzahl[i] == k.nVoll)
                continue;
            const QPointF p(ma.xPos(k.abschnitt, static_cast<double>(i + 1)), ma.yPos(k.werte[i]));
            const QString text = QString::number(k.anzahl[i]);
            m.drawText(
                QRectF(p.x() - 5 * g, p.y() - 1.8 * g - mass.height(), 10 * g, mass.height()),
                Qt::AlignHCenter | Qt::AlignBottom, text);
        }
    }
}

QString xTitelVon(const Diagramm& d)
{
    // With one stretch the short title is enough; with several the numbers start again in each,
    // which the longer one explains.
    return d.abschnitte.size() > 1 ? QStringLiteral("Durchgang, je Sitzung in zeitlicher Folge")
                                   : QStringLiteral("Durchgang");
}

bool mitLegende(const Diagramm& d)
{
    // A single named curve is enough for a legend; the unnamed ones are passed over when it is
    // laid out.
    return std::any_of(d.kurven.begin(), d.kurven.end(),
                       [](const Kurve& k) { return !k.name.isEmpty(); });
}

} // namespace

QColor Farbe(int i)
{
    static const QColor farben[] = {QColor(0x1f, 0x5f, 0xa8), QColor(0xd4, 0x5a, 0x00),
                                    QColor(0x2a, 0x8c, 0x4a), QColor(0x7b, 0x3f, 0xa0),
                                    QColor(0x8c, 0x5a, 0x2b), QColor(0x55, 0x55, 0x55)};
    const int anzahl = static_cast<int>(std::size(farben));
    // The second remainder makes negative indices valid as well: with six colours 6 becomes 0 and
    // -1 becomes 5. Colours repeat from the seventh on.
    return farben[((i % anzahl) + anzahl) % anzahl];
}

QStringList GruppenSortiert(QStringList gruppen)
{
    // Without regard to case first, then by case: the same order on every system and locale.
    std::sort(gruppen.begin(), gruppen.end(), [](const QString& a, const QString& b) {
        // Names that differ only in case would count as equal after the first comparison, and sort
        // does not keep the order of equals. The second comparison decides them by character code,
        // so "Abc" comes before "abc".
        const int c = QString::compare(a, b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return gruppen;
}

void DiagrammZeichnen(QPainter& m, const QRectF& rahmen, const Diagramm& d, double yMax,
                      double gross)
{
    if (d.abschnitte.empty())
        return;
    // The axis starts at 0 and reaches at least 1, so a panel with nothing but zeros still has a
    // scale.
    const Masse ma =
        masseBerechnen(rahmen, d.abschnitte, 0, std::max(yMax, 1.0), gross,
                       mitLegende(d) ? &d : nullptr, d.abschnitte.size() > 1, d.fussnote);
    // In a frame smaller than the margins nothing is drawn, not even the title.
    if (ma.flaeche.width() <= 0 || ma.flaeche.height() <= 0)
        return;
    titelZeichnen(m, rahmen, d.titel, ma);
    legendeZeichnen(m, ma);
    fensterZeichnen(m, d, ma, false);
    yGitterZeichnen(m, rahmen, ma);
    xGitterZeichnen(m, d, ma);
    achsenZeichnen(m, rahmen, ma, xTitelVon(d), QStringLiteral("korrekte Sequenzen"));
    fensterZeichnen(m, d, ma, true);
    kurvenZeichnen(m, d, ma);
    gewinneZeichnen(m, d, ma);
    // The box has the width masseBerechnen measured the footnote with; another width would wrap
    // the text differently and miss the height set aside.
    if (!d.fussnote.isEmpty())
        FussnoteZeichnen(m,
                         QRectF(rahmen.left() + 3 * gross, rahmen.bottom() - ma.fussHoehe,
                                rahmen.width() - 6 * gross, ma.fussHoehe),
                         d.fussnote, gross);
}

double DiagrammHoehe(const Diagramm& d, double breite, double flaeche, double gross)
{
    // The margins above and below do not depend on the height of the frame, so they can be read
    // off a layout in a very tall one. If 930 of 1000 are left for the plot, the margins take 70,
    // and a wanted plot height of 200 needs 270. The range of 0 to 1 affects only the left margin,
    // not the height.
    const double probe = 1000 * gross;
    const Masse ma =
        masseBerechnen(QRectF(0, 0, breite, probe), d.abschnitte, 0, 1, gross,
                       mitLegende(d) ? &d : nullptr, d.abschnitte.size() > 1, d.fussnote);
    return probe - ma.flaeche.height() + flaeche;
}

void PunktbereichBerechnen(const std::vector<Punktdiagramm>& diagramme, double& yVon, double& yBis)
{
    // Starting from 0 to 1 keeps zero on the axis and the range above nothing, even without any
    // values. All diagrams share the one range, so their heights can be compared.
    yVon = 0;
    yBis = 1;
    for (const Punktdiagramm& d : diagramme) {
        for (const Punktreihe& r : d.reihen) {
            for (const double w : r.werte) {
                yVon = std::min(yVon, w);
                yBis = std::max(yBis, w);
            }
            // With few or widely spread values the interval reaches beyond the values themselves,
            // so it has to widen the range separately.
            const Streuung s = StreuungBerechnen(r.werte);
            if (s.kiUnten && s.kiOben) {
                yVon = std::min(yVon, *s.kiUnten);
                yBis = std::max(yBis, *s.kiOben);
            }
        }
    }
    // Taken once before either end moves, so both get the same margin: -2 to 8 becomes -2.5 to
    // 8.5.
    const double rand = (yBis - yVon) * 0.05;
    yVon -= rand;
    yBis += rand;
}

void PunktdiagrammZeichnen(QPainter& m, const QRectF& rahmen, const Punktdiagramm& d, double yVon,
                           double yBis, double gross)
{
    if (d.reihen.empty())
        return;
    const double g = gross;
    // The series are passed as the trials of one untitled stretch, with no legend or footnote and
    // two rows of text under the axis. The columns themselves are worked out below from the plot
    // area.
    Masse ma = masseBerechnen(rahmen, {Abschnitt{QString(), static_cast<int>(d.reihen.size())}},
                              yVon, yBis, g, nullptr, false, QString(), true);
    if (ma.flaeche.width() <= 0 || ma.flaeche.height() <= 0)
        return;
    titelZeichnen(m, rahmen, d.titel, ma);
    yGitterZeichnen(m, rahmen, ma);
    const QRectF& flaeche = ma.flaeche;
    // The zero line is drawn only where 0 lies inside the scale; at its lower end the axis already
    // marks it.
    if (ma.untenY < 0 && ma.obenY > 0) {
        m.setPen(QPen(FarbeText, 0.5 * g, Qt::DashLine));
        m.drawLine(QPointF(flaeche.left(), ma.yPos(0)), QPointF(flaeche.right(), ma.yPos(0)));
    }
    const double spalte = flaeche.width() / static_cast<double>(d.reihen.size());
    m.setFont(ma.zahlSchrift);
    const QFontMetricsF zahlMass(ma.zahlSchrift);
    for (std::size_t r = 0; r < d.reihen.size(); ++r) {
        const Punktreihe& reihe = d.reihen[r];
        // Three series on a width of 300 have columns of 100 and their middles at 50, 150 and 250.
        const double mitte = flaeche.left() + (static_cast<double>(r) + 0.5) * spalte;
        QColor farbe = Farbe(reihe.farbe);
        // Many points shine through each other; few are drawn solid.
        farbe.setAlpha(reihe.werte.size() > 60 ? 110 : 255);
        m.setPen(Qt::NoPen);
        m.setBrush(farbe);
        const double radius = (reihe.werte.size() > 60 ? 1.0 : 1.6) * g;
        for (std::size_t i = 0; i < reihe.werte.size(); ++i) {
            // A fixed spread (golden-ratio steps), so that equal values stay apart and every run
            // draws the same picture.
            const double versatz = std::fmod(static_cast<double>(i) * 0.6180339887, 1.0) - 0.5;
            // The offset lies between -0.5 and 0.5 and is halved, so the points keep within a
            // quarter of a column on each side of the middle.
            m.drawEllipse(QPointF(mitte + versatz * spalte * 0.5, ma.yPos(reihe.werte[i])), radius,
                          radius);
        }
        m.setBrush(Qt::NoBrush);
        // The axis holds every interval (PunktbereichBerechnen), so none is cut.
        const Streuung s = StreuungBerechnen(reihe.werte);
        if (s.mittel) {
            m.setPen(QPen(FarbeText, 1.2 * g, Qt::SolidLine, Qt::FlatCap));
            const double y = ma.yPos(*s.mittel);
            m.drawLine(QPointF(mitte - spalte * 0.3, y), QPointF(mitte + spalte * 0.3, y));
            // The interval needs two values. A series with one shows its mean line only, an empty
            // series neither.
            if (s.kiUnten && s.kiOben) {
                m.setPen(QPen(FarbeText, 0.8 * g, Qt::SolidLine, Qt::FlatCap));
                const double y1 = ma.yPos(*s.kiUnten), y2 = ma.yPos(*s.kiOben);
                m.drawLine(QPointF(mitte, y1), QPointF(mitte, y2));
                for (const double yy : {y1, y2})
                    m.drawLine(QPointF(mitte - spalte * 0.1, yy),
                               QPointF(mitte + spalte * 0.1, yy));
            }
        }
        m.setPen(FarbeText);
        const QString zeilen[] = {gruppenName(reihe.name),
                                  QStringLiteral("n = %1").arg(reihe.werte.size())};
        // The name in the first row and the count in the second, each shortened to the width of
        // its own column.
        for (int z = 0; z < 2; ++z)
            m.drawText(QRectF(mitte - spalte / 2,
                              flaeche.bottom() + 1.5 * g + z * zahlMass.height(), spalte,
                              zahlMass.height()),
                       Qt::AlignHCenter | Qt::AlignTop,
                       zahlMass.elidedText(zeilen[z], Qt::ElideRight, spalte - 1 * g));
    }
    achsenZeichnen(m, rahmen, ma, QString(), d.achse);
}

double FussnoteHoehe(const QString& text, double breite, double gross)
{
    // Font, width and wrapping must match FussnoteZeichnen, or the measured height would not fit
    // the drawn text.
    const QFontMetricsF mass(schrift(ZahlPunkt, gross));
    // The height of 1e9 is no real limit, so only the width decides where the lines break.
    return mass.boundingRect(QRectF(0, 0, breite, 1e9), Qt::TextWordWrap | Qt::AlignLeft, text)
               .height() +
           1 * gross;
}

void FussnoteZeichnen(QPainter& m, const QRectF& rahmen, const QString& text, double gross)
{
    m.setPen(FarbeText);
    m.setFont(schrift(ZahlPunkt, gross));
    m.drawText(rahmen, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
}

double BildtitelHoehe(double gross)
{
    // One point larger than a panel's title. The extra 3 points hold the gap of 1.5 that
    // BildtitelZeichnen leaves above the text and as much below it.
    return QFontMetricsF(schrift(TitelPunkt + 1, gross, true)).height() + 3 * gross;
}

void BildtitelZeichnen(QPainter& m, const QRectF& rahmen, const QString& text, double gross)
{
    const QFont f = schrift(TitelPunkt + 1, gross, true);
    m.setPen(FarbeText);
    m.setFont(f);
    m.drawText(rahmen.adjusted(0, 1.5 * gross, 0, 0), Qt::AlignHCenter | Qt::AlignTop,
               QFontMetricsF(f).elidedText(text, Qt::ElideRight, rahmen.width()));
}

// Returns true once the PNG is in place and the SVG is too or cannot be made at all. If the SVG
// fails, the result is false although the PNG has already been written. Title and description go
// into the SVG only.
bool BildSpeichern(const QString& basis, const QSizeF& groesse, const QString& titel,
                   const QString& beschreibung, const std::function<void(QPainter&)>& zeichnen,
                   QString* fehler)
{
    // Fills in the message and returns false, so that each failing step can end with one return; a
    // caller that needs no message passes null for `fehler`.
    const auto scheitern = [&](const QString& pfad, const QString& grund) {
        if (fehler)
            *fehler = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                          .arg(QDir::toNativeSeparators(pfad), grund);
        return false;
    };
    // Shared by both formats, so background, first font and drawing are the same; only the scaling
    // is done outside it.
    const auto malen = [&](QPainter& m) {
        m.setRenderHint(QPainter::Antialiasing);
        // The painter's first font stands in the SVG too: none smaller than the smallest type.
        m.setFont(schrift(ZahlPunkt, EinheitenJePunkt));
        m.fillRect(QRectF(QPointF(0, 0), groesse), Qt::white);
        zeichnen(m);
    };

    // 25.4 times the units per millimetre are the units per inch. With 10 units to the millimetre
    // and 254 dpi, for example, one unit would be one pixel.
    const double pixelJeEinheit = PngDpi / (25.4 * EinheitenJeMm);
    QImage bild(QSize(static_cast<int>(std::lround(groesse.width() * pixelJeEinheit)),
                      static_cast<int>(std::lround(groesse.height() * pixelJeEinheit))),
                QImage::Format_RGB32);
    // An image stores its resolution per metre, and an inch is 0.0254 m: 300 dpi would be 11811.
    // Programs that read it can then show the picture in its intended size.
    const int punkteJeMeter = static_cast<int>(std::lround(PngDpi / 0.0254));
    bild.setDotsPerMeterX(punkteJeMeter);
    bild.setDotsPerMeterY(punkteJeMeter);
    // The last pixels are only partly covered where the size is not whole pixels.
    bild.fill(Qt::white);
    {
        // The painter lives in its own block because it must have finished before the image is
        // saved.
        QPainter m(&bild);
        m.scale(pixelJeEinheit, pixelJeEinheit);
        malen(m);
    }
    const QString png = basis + QStringLiteral(".png");
    // QSaveFile writes to a temporary file and puts it in place only on commit, so a failure on
    // the way leaves an existing picture of that name as it was.
    QSaveFile pngDatei(png);
    if (!pngDatei.open(QIODevice::WriteOnly))
        return scheitern(png, SystemGrund(pngDatei.errorString()));
    // Less compression than the default: on a learning curve of 1000 x 620 px about 15 % larger
    // and written in 12 instead of 17 ms, which counts with a plot for each of 500 participants.
    if (!bild.save(&pngDatei, "PNG", 80) || !pngDatei.commit())
        return scheitern(png, SystemGrund(pngDatei.errorString()));

    // The PNG is complete at this point, so a missing SVG writer is no failure.
    if (!SvgMoeglich())
        return true;
    const QString svg = basis + QStringLiteral(".svg");
    QSaveFile svgDatei(svg);
    if (!svgDatei.open(QIODevice::WriteOnly))
        return scheitern(svg, SystemGrund(svgDatei.errorString()));
    // The resolution passed is the number of drawing units per inch, so the SVG keeps the size in
    // millimetres without the scaling the PNG needs.
    if (!SvgZeichnen(&svgDatei, groesse, static_cast<int>(std::lround(25.4 * EinheitenJeMm)), titel,
                     beschreibung, malen))
        return scheitern(svg, SystemGrund(svgDatei.errorString()));
    // Only this call puts the SVG under its name, so its result counts as much as that of the
    // writing.
    if (!svgDatei.commit())
        return scheitern(svg, SystemGrund(svgDatei.errorString()));
    return true;
}

} // namespace korvelin::auswertung
