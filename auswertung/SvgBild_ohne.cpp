/*
 * Answers false to both SVG calls and draws nothing, for builds without Qt Svg.
 */
#include "auswertung/SvgBild.h"

namespace korvelin::auswertung {

bool SvgMoeglich()
{
    return false;
}

bool SvgZeichnen(QIODevice*, const QSizeF&, int, const QString&, const QString&,
                 const std::function<void(QPainter&)>&)
{
    return false;
}

} // namespace korvelin::auswertung
