#pragma once

#include <QColor>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace korvelin::auswertung {

// The drawing unit is 1/100 mm: an image's size is given in it, so that an SVG declares its size
// in mm exactly; type and lines are sized in points (1/72 inch) times EinheitenJePunkt.
inline constexpr double EinheitenJeMm = 100.0;
inline constexpr double EinheitenJePunkt = EinheitenJeMm * 25.4 / 72.0;
// The resolution the PNG images are drawn at and declare, so that they print at the same size.
inline constexpr int PngDpi = 300;
// The smallest type of any figure, in points.
inline constexpr double KleinsteSchrift = 7.0;

// One line of a learning curve: correct sequences per trial of one session, or a group's means.
struct Kurve {
    QString name;               // as the legend shows it; empty: no legend entry
    std::vector<double> werte;  // trial d at d - 1
    std::vector<double> fehler; // empty, or the standard error per trial: a band around werte
    int abschnitt = 0;          // the stretch of the axis (the session) it is drawn in
    int farbe = 0;              // see Farbe()
    // Empty, or the number of participants behind each value: a value of fewer than two is left
    // out (so is its band), one of other than `nVoll` shows its number beside the point.
    std::vector<int> anzahl;
    int nVoll = 0;
};

// A stretch of the trial axis: one session, drawn after the previous one with a break.
struct Abschnitt {
    QString titel;
    int durchgaenge = 1;
};

// The trials an offline gain averages, shaded, with their mean as a dashed line.
struct Fenster {
    int abschnitt = 0;
    int von = 1; // first and last trial, from 1
    int bis = 1;
    double mittel = 0;
    int farbe = 0;
};

// An offline gain as an arrow in the break from the mean before it to the mean after it.
struct Gewinnmarke {
    int nachAbschnitt = 1; // the later stretch; the arrow stands in the break before it
    double von = 0;
    double nach = 0;
};

struct Diagramm {
    QString titel;
    std::vector<Abschnitt> abschnitte; // in time order; at least one
    std::vector<Kurve> kurven;
    std::vector<Fenster> fenster;
    std::vector<Gewinnmarke> gewinne;
    QString fussnote; // a caption under the axes, wrapped; empty: none
};

// The colour of curve or group `i`: blue, orange, green, purple, ... then again.
QColor Farbe(int i);

// The groups sorted by name, so that a group keeps its place and colour whatever the order the
// study sheet lists them in.
QStringList GruppenSortiert(QStringList gruppen);

// Draws one learning-curve panel into `rahmen`: German axes, a legend, the y axis from 0 to at
// least `yMax`, the sessions one after the other on one axis of trials with a visible break
// between them. `gross` is the number of drawing units to a point (EinheitenJePunkt).
void DiagrammZeichnen(QPainter& maler, const QRectF& rahmen, const Diagramm& diagramm, double yMax,
                      double gross);
// The height DiagrammZeichnen needs at `breite` for a plot area `flaeche` high.
double DiagrammHoehe(const Diagramm& diagramm, double breite, double flaeche, double gross);

// One group's values (one per participant), drawn as points beside its mean and 95 % interval.
struct Punktreihe {
    QString name;
    std::vector<double> werte;
    int farbe = 0; // see Farbe()
};

struct Punktdiagramm {
    QString titel;
    QString achse; // the y axis' title
    std::vector<Punktreihe> reihen;
};

// The range a Punktdiagramm's y axis needs to hold every point and every interval of `diagramme`
// with a margin; at least 0 to 1.
void PunktbereichBerechnen(const std::vector<Punktdiagramm>& diagramme, double& yVon, double& yBis);

// Draws the points of every group side by side, a line at zero, each group's mean and 95 %
// confidence interval; the y axis covers `yVon` to `yBis`.
void PunktdiagrammZeichnen(QPainter& maler, const QRectF& rahmen, const Punktdiagramm& diagramm,
                           double yVon, double yBis, double gross);

// A caption in the smallest type, wrapped to `breite`: its height and its drawing.
double FussnoteHoehe(const QString& text, double breite, double gross);
void FussnoteZeichnen(QPainter& maler, const QRectF& rahmen, const QString& text, double gross);
// A figure's title above its panels.
double BildtitelHoehe(double gross);
void BildtitelZeichnen(QPainter& maler, const QRectF& rahmen, const QString& text, double gross);

// An image of `groesse` (in drawing units) drawn by `zeichnen`, as `basis`.png at PngDpi and,
// where SvgMoeglich(), `basis`.svg of the same size in mm.
bool BildSpeichern(const QString& basis, const QSizeF& groesse, const QString& titel,
                   const QString& beschreibung, const std::function<void(QPainter&)>& zeichnen,
                   QString* fehler);

} // namespace korvelin::auswertung
