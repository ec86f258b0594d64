#pragma once

#include <QColor>
#include <QPainter>
#include <QString>
#include <vector>

namespace korvelin::auswertung {

// One line of a learning curve: correct sequences per trial.
struct Kurve {
    QString name;              // as the legend shows it
    std::vector<double> werte; // trial d at d - 1
    bool retest = false;
};

struct Diagramm {
    QString titel;
    std::vector<Kurve> kurven;
};

// Draws one learning-curve panel into `rahmen`: German axes, a legend, the y axis from 0 to
// at least `yMax`, the x axis over `xMax` trials. `gross` is the scale of the texts.
void DiagrammZeichnen(QPainter& maler, const QRectF& rahmen, const Diagramm& diagramm, double yMax,
                      int xMax, double gross);

// The panels in a grid of `spalten` columns, as `basis`.png and, where SvgMoeglich(), `basis`.svg.
// The y and x axes
// are the same in every panel, so that the panels compare at a glance.
bool DiagrammeSpeichern(const QString& basis, const QString& titel,
                        const std::vector<Diagramm>& felder, int spalten, QString* fehler);

} // namespace korvelin::auswertung
