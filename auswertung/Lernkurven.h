#pragma once

#include <QColor>
#include <QPainter>
#include <QString>
#include <functional>
#include <vector>

namespace korvelin::auswertung {

// One line of a learning curve: correct sequences per trial of one session.
struct Kurve {
    QString name;               // as the legend shows it; empty: no legend entry
    std::vector<double> werte;  // trial d at d - 1
    std::vector<double> fehler; // empty, or the standard error per trial: a band around werte
    int abschnitt = 0;          // the stretch of the axis (the session) it is drawn in
    int farbe = 0;              // see Farbe()
};

// A stretch of the trial axis: one session, drawn after the previous one with a break.
struct Abschnitt {
    QString titel;
    int durchgaenge = 1;
};

struct Diagramm {
    QString titel;
    std::vector<Abschnitt> abschnitte; // in time order; at least one
    std::vector<Kurve> kurven;
};

// The colour of curve or group `i`: blue, orange, green, purple, ... then again.
QColor Farbe(int i);

// Draws one learning-curve panel into `rahmen`: German axes, a legend, the y axis from 0 to at
// least `yMax`, the sessions one after the other on one axis of trials with a visible break
// between them. `gross` is the scale of the texts.
void DiagrammZeichnen(QPainter& maler, const QRectF& rahmen, const Diagramm& diagramm, double yMax,
                      double gross);

// One group's values (one per participant), drawn as points beside its mean and 95 % interval.
struct Punktreihe {
    QString name;
    std::vector<double> werte;
};

struct Punktdiagramm {
    QString titel;
    QString achse; // the y axis' title
    std::vector<Punktreihe> reihen;
};

// Draws the points of every group side by side, a line at zero, each group's mean and 95 %
// confidence interval; the y axis covers `yVon` to `yBis`.
void PunktdiagrammZeichnen(QPainter& maler, const QRectF& rahmen, const Punktdiagramm& diagramm,
                           double yVon, double yBis, double gross);

// An image of `groesse` drawn by `zeichnen`, as `basis`.png and, where SvgMoeglich(), `basis`.svg.
bool BildSpeichern(const QString& basis, const QSizeF& groesse, const QString& titel,
                   const QString& beschreibung, const std::function<void(QPainter&)>& zeichnen,
                   QString* fehler);

} // namespace korvelin::auswertung
