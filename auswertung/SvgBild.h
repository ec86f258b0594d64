#pragma once

#include <QIODevice>
#include <QPainter>
#include <QSizeF>
#include <QString>
#include <functional>

namespace korvelin::auswertung {

// Whether this build writes the learning curves as SVG besides PNG: the Windows build's Qt has
// no Qt Svg.
bool SvgMoeglich();

// Draws `zeichnen` as an SVG image of `groesse` into `ziel`; false where SvgMoeglich() is false.
bool SvgZeichnen(QIODevice* ziel, const QSizeF& groesse, const QString& titel,
                 const QString& beschreibung, const std::function<void(QPainter&)>& zeichnen);

} // namespace korvelin::auswertung
