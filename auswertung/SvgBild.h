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

// Draws `zeichnen` as an SVG image of `groesse` into `ziel`, its units `einheitenJeZoll` to the
// inch, so that it declares its printed size; false where SvgMoeglich() is false.
bool SvgZeichnen(QIODevice* ziel, const QSizeF& groesse, int einheitenJeZoll, const QString& titel,
                 const QString& beschreibung, const std::function<void(QPainter&)>& zeichnen);

} // namespace korvelin::auswertung
