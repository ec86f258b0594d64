#include "auswertung/Lernkurven.h"
#include "auswertung/SvgBild.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainterPath>
#include <QSaveFile>
#include <algorithm>
#include <cmath>

namespace korvelin::auswertung {

namespace {

const QColor FarbeTraining(0x1f, 0x5f, 0xa8);
const QColor FarbeRetest(0xd4, 0x5a, 0x00);
const QColor FarbeGitter(0xdd, 0xdd, 0xdd);
const QColor FarbeText(0x22, 0x22, 0x22);

// A step of 1, 2 or 5 times a power of ten that gives about `ziel` ticks.
double schritt(double bereich, int ziel)
{
    const double roh = bereich / std::max(ziel, 1);
    const double basis = std::pow(10.0, std::floor(std::log10(std::max(roh, 1e-9))));
    for (const double f : {1.0, 2.0, 5.0, 10.0}) {
        if (f * basis >= roh)
            return std::max(1.0, f * basis);
    }
    return std::max(1.0, 10 * basis);
}

QFont schrift(double pixel, bool fett = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(pixel))));
    f.setBold(fett);
    return f;
}

void marke(QPainter& m, QPointF p, double r, bool retest)
{
    if (retest)
        m.drawRect(QRectF(p.x() - r, p.y() - r, 2 * r, 2 * r));
    else
        m.drawEllipse(p, r, r);
}

// The fonts, the plot area and the axes' scales of one panel.
struct Masse {
    double g;
    QFont titelSchrift;
    QFont achsenSchrift;
    QFont zahlSchrift;
    double titelHoehe;
    double legendeHoehe;
    double schrittY;
    double obenY;
    int xMax;
    QRectF flaeche;

    // Half a trial of room at both ends, so that no point sits on an axis.
    double xPos(double durchgang) const
    {
        return flaeche.left() + (durchgang - 0.5) / xMax * flaeche.width();
    }
    double yPos(double wert) const { return flaeche.bottom() - wert / obenY * flaeche.height(); }
};

Masse masseBerechnen(const QRectF& rahmen, double yMax, int xMax, double g)
{
    Masse m{
        g, schrift(18 * g, true), schrift(15 * g), schrift(13 * g), 0, 0, schritt(yMax, 6), 0, xMax,
        {}};
    const QFontMetricsF zahlMass(m.zahlSchrift);
    m.titelHoehe = QFontMetricsF(m.titelSchrift).height() + 10 * g;
    m.legendeHoehe = QFontMetricsF(m.achsenSchrift).height() + 6 * g;
    m.obenY = std::ceil(yMax / m.schrittY) * m.schrittY;
    const QString breitesteZahl = QString::number(m.obenY);
    const double links = rahmen.left() + 18 * g + QFontMetricsF(m.achsenSchrift).height() +
                         zahlMass.horizontalAdvance(breitesteZahl) + 8 * g;
    const double rechts = rahmen.right() - 22 * g;
    const double oben = rahmen.top() + m.titelHoehe + m.legendeHoehe + 6 * g;
    const double unten = rahmen.bottom() - 2 * QFontMetricsF(m.achsenSchrift).height() - 14 * g;
    m.flaeche = QRectF(QPointF(links, oben), QPointF(rechts, unten));
    return m;
}

void titelUndLegendeZeichnen(QPainter& m, const QRectF& rahmen, const Diagramm& d, const Masse& ma)
{
    const double g = ma.g;
    m.setPen(FarbeText);
    m.setFont(ma.titelSchrift);
    m.drawText(QRectF(rahmen.left(), rahmen.top() + 4 * g, rahmen.width(), ma.titelHoehe),
               Qt::AlignCenter, d.titel);
    m.setFont(ma.achsenSchrift);
    double lx = ma.flaeche.left();
    const double ly = rahmen.top() + ma.titelHoehe + ma.legendeHoehe / 2;
    for (const Kurve& k : d.kurven) {
        const QColor farbe = k.retest ? FarbeRetest : FarbeTraining;
        m.setPen(QPen(farbe, 3 * g));
        m.drawLine(QPointF(lx, ly), QPointF(lx + 28 * g, ly));
        m.setBrush(farbe);
        marke(m, QPointF(lx + 14 * g, ly), 4.5 * g, k.retest);
        m.setBrush(Qt::NoBrush);
        m.setPen(FarbeText);
        const QString text = k.name;
        const double breite = QFontMetricsF(ma.achsenSchrift).horizontalAdvance(text);
        m.drawText(QRectF(lx + 34 * g, ly - ma.legendeHoehe / 2, breite + 4 * g, ma.legendeHoehe),
                   Qt::AlignLeft | Qt::AlignVCenter, text);
        lx += 34 * g + breite + 24 * g;
    }
}

void gitterZeichnen(QPainter& m, const QRectF& rahmen, const Masse& ma)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    m.setFont(ma.zahlSchrift);
    for (double y = 0; y <= ma.obenY + 1e-9; y += ma.schrittY) {
        m.setPen(QPen(FarbeGitter, 1 * g));
        m.drawLine(QPointF(flaeche.left(), ma.yPos(y)), QPointF(flaeche.right(), ma.yPos(y)));
        m.setPen(FarbeText);
        m.drawText(QRectF(rahmen.left(), ma.yPos(y) - 10 * g,
                          flaeche.left() - rahmen.left() - 6 * g, 20 * g),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(y));
    }
    const QFontMetricsF zahlMass(ma.zahlSchrift);
    const int schrittX = static_cast<int>(schritt(ma.xMax, 12));
    for (int x = 1; x <= ma.xMax; ++x) {
        if (x != 1 && x % schrittX != 0)
            continue;
        m.setPen(QPen(FarbeGitter, 1 * g));
        m.drawLine(QPointF(ma.xPos(x), flaeche.top()), QPointF(ma.xPos(x), flaeche.bottom()));
        m.setPen(FarbeText);
        m.drawText(QRectF(ma.xPos(x) - 20 * g, flaeche.bottom() + 6 * g, 40 * g, zahlMass.height()),
                   Qt::AlignHCenter | Qt::AlignTop, QString::number(x));
    }
    m.setPen(QPen(FarbeText, 1.5 * g));
    m.drawLine(flaeche.bottomLeft(), flaeche.bottomRight());
    m.drawLine(flaeche.bottomLeft(), flaeche.topLeft());
}

void achsentitelZeichnen(QPainter& m, const QRectF& rahmen, const Masse& ma)
{
    const double g = ma.g;
    const QRectF& flaeche = ma.flaeche;
    const double hoehe = QFontMetricsF(ma.achsenSchrift).height();
    m.setFont(ma.achsenSchrift);
    m.drawText(QRectF(flaeche.left(), rahmen.bottom() - hoehe - 8 * g, flaeche.width(), hoehe),
               Qt::AlignCenter, QStringLiteral("Durchgang"));
    m.save();
    m.translate(rahmen.left() + 6 * g, flaeche.center().y());
    m.rotate(-90);
    m.drawText(QRectF(-flaeche.height() / 2, 0, flaeche.height(), hoehe), Qt::AlignCenter,
               QStringLiteral("korrekte Sequenzen"));
    m.restore();
}

// Training first, the retest drawn over it.
void kurvenZeichnen(QPainter& m, const Diagramm& d, const Masse& ma)
{
    const double g = ma.g;
    for (const Kurve& k : d.kurven) {
        const QColor farbe = k.retest ? FarbeRetest : FarbeTraining;
        QPainterPath pfad;
        for (std::size_t i = 0; i < k.werte.size(); ++i) {
            const QPointF p(ma.xPos(static_cast<double>(i + 1)), ma.yPos(k.werte[i]));
            if (i == 0)
                pfad.moveTo(p);
            else
                pfad.lineTo(p);
        }
        m.setPen(QPen(farbe, 2.5 * g, k.retest ? Qt::DashLine : Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        m.drawPath(pfad);
        m.setPen(QPen(farbe, 1 * g));
        m.setBrush(farbe);
        for (std::size_t i = 0; i < k.werte.size(); ++i)
            marke(m, QPointF(ma.xPos(static_cast<double>(i + 1)), ma.yPos(k.werte[i])), 4 * g,
                  k.retest);
        m.setBrush(Qt::NoBrush);
    }
}

void gesamtZeichnen(QPainter& m, const QSizeF& groesse, const QString& titel,
                    const std::vector<Diagramm>& felder, int spalten, double gross)
{
    m.setRenderHint(QPainter::Antialiasing);
    m.fillRect(QRectF(QPointF(0, 0), groesse), Qt::white);
    double yMax = 1;
    int xMax = 1;
    for (const Diagramm& d : felder) {
        for (const Kurve& k : d.kurven) {
            xMax = std::max(xMax, static_cast<int>(k.werte.size()));
            for (const double w : k.werte)
                yMax = std::max(yMax, w);
        }
    }
    double oben = 0;
    if (!titel.isEmpty()) {
        m.setPen(FarbeText);
        m.setFont(schrift(22 * gross, true));
        const QRectF kopf(0, 8 * gross, groesse.width(), 34 * gross);
        m.drawText(kopf, Qt::AlignCenter, titel);
        oben = kopf.bottom();
    }
    const int zeilen = static_cast<int>((felder.size() + static_cast<std::size_t>(spalten) - 1) /
                                        static_cast<std::size_t>(spalten));
    const double b = groesse.width() / spalten;
    const double h = (groesse.height() - oben) / std::max(zeilen, 1);
    for (std::size_t i = 0; i < felder.size(); ++i) {
        const int sp = static_cast<int>(i % static_cast<std::size_t>(spalten));
        const int ze = static_cast<int>(i / static_cast<std::size_t>(spalten));
        DiagrammZeichnen(m, QRectF(sp * b, oben + ze * h, b, h), felder[i], yMax, xMax, gross);
    }
}

} // namespace

void DiagrammZeichnen(QPainter& m, const QRectF& rahmen, const Diagramm& d, double yMax, int xMax,
                      double gross)
{
    const Masse ma = masseBerechnen(rahmen, yMax, xMax, gross);
    if (ma.flaeche.width() <= 0 || ma.flaeche.height() <= 0)
        return;
    titelUndLegendeZeichnen(m, rahmen, d, ma);
    gitterZeichnen(m, rahmen, ma);
    achsentitelZeichnen(m, rahmen, ma);
    kurvenZeichnen(m, d, ma);
}

bool DiagrammeSpeichern(const QString& basis, const QString& titel,
                        const std::vector<Diagramm>& felder, int spalten, QString* fehler)
{
    spalten = std::max(1, std::min(spalten, static_cast<int>(felder.size())));
    const int zeilen = static_cast<int>((felder.size() + static_cast<std::size_t>(spalten) - 1) /
                                        static_cast<std::size_t>(spalten));
    const double feldB = spalten == 1 ? 1000 : 560;
    const double feldH = spalten == 1 ? 620 : 380;
    const double titelH = titel.isEmpty() ? 0 : 50;
    const QSizeF groesse(feldB * spalten, feldH * std::max(zeilen, 1) + titelH);
    const auto scheitern = [&](const QString& pfad, const QString& grund) {
        if (fehler)
            *fehler = QStringLiteral("„%1“ kann nicht geschrieben werden: %2")
                          .arg(QDir::toNativeSeparators(pfad), grund);
        return false;
    };

    QImage bild(groesse.toSize(), QImage::Format_RGB32);
    {
        QPainter m(&bild);
        gesamtZeichnen(m, groesse, titel, felder, spalten, spalten == 1 ? 1.0 : 0.85);
    }
    const QString png = basis + QStringLiteral(".png");
    QSaveFile pngDatei(png);
    if (!pngDatei.open(QIODevice::WriteOnly))
        return scheitern(png, pngDatei.errorString());
    if (!bild.save(&pngDatei, "PNG") || !pngDatei.commit())
        return scheitern(png, pngDatei.errorString());

    if (!SvgMoeglich())
        return true;
    const QString svg = basis + QStringLiteral(".svg");
    QSaveFile svgDatei(svg);
    if (!svgDatei.open(QIODevice::WriteOnly))
        return scheitern(svg, svgDatei.errorString());
    const bool gezeichnet = SvgZeichnen(
        &svgDatei, groesse, titel.isEmpty() && !felder.empty() ? felder.front().titel : titel,
        QStringLiteral("Lernkurve: korrekte Sequenzen je Durchgang"), [&](QPainter& m) {
            gesamtZeichnen(m, groesse, titel, felder, spalten, spalten == 1 ? 1.0 : 0.85);
        });
    if (!gezeichnet)
        return scheitern(svg, svgDatei.errorString());
    if (!svgDatei.commit())
        return scheitern(svg, svgDatei.errorString());
    return true;
}

} // namespace korvelin::auswertung
