#include "auswertung/SvgBild.h"

#include <QSvgGenerator>

namespace korvelin::auswertung {

bool SvgMoeglich()
{
    return true;
}

bool SvgZeichnen(QIODevice* ziel, const QSizeF& groesse, int einheitenJeZoll, const QString& titel,
                 const QString& beschreibung, const std::function<void(QPainter&)>& zeichnen)
{
    QSvgGenerator generator;
    generator.setOutputDevice(ziel);
    // The width and height in mm come from the size and this resolution.
    generator.setResolution(einheitenJeZoll);
    generator.setSize(groesse.toSize());
    generator.setViewBox(QRectF(QPointF(0, 0), groesse));
    generator.setTitle(titel);
    generator.setDescription(beschreibung);
    QPainter m(&generator);
    zeichnen(m);
    return m.end();
}

} // namespace korvelin::auswertung
