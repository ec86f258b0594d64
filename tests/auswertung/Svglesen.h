/*
 * Reads an SVG file into a flat list of elements, so that tests can check its shapes, texts and
 * sizes without walking the XML themselves. svgLesen goes through the file once and keeps a stack
 * of the open elements; each new one starts as a copy of the level around it and adds its own
 * attributes and scale. The elements end up in Svg in document order, groups included. A file that
 * cannot be opened or parsed is reported as a GoogleTest failure, yet what was read is still
 * returned.
 */
#pragma once

#include <QFile>
#include <QMap>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QXmlStreamReader>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace korvelin::test {

// A shape or text of an SVG with the attributes it has from the groups around it.
struct SvgElement {
    QString art; // "text", "circle", "path", "rect", "polyline" ...
    // Holds every attribute of the surrounding elements, even those SVG does not inherit, such as
    // transform; the element's own value replaces an outer one.
    QMap<QString, QString> attribute;
    QString text;
    double massstab = 1; // the scale of the transform it stands in
    bool gedreht = false;

    QString wert(const QString& name) const { return attribute.value(name); }
    // Gives 0 for a missing attribute as well as for one with a unit.
    double zahl(const QString& name) const { return attribute.value(name).toDouble(); }
};

// An SVG image: its declared size, its view box and every element.
struct Svg {
    double breiteMm = 0;
    double hoeheMm = 0;
    QRectF viewBox;
    std::vector<SvgElement> elemente;

    // Points (1/72 inch) per unit of the view box, at the declared size.
    double punktJeEinheit() const { return breiteMm / 25.4 * 72 / viewBox.width(); }
    // The pointers lead into elemente, so the Svg must outlive them and stay unchanged.
    std::vector<const SvgElement*> alle(const QString& art) const
    {
        std::vector<const SvgElement*> treffer;
        for (const SvgElement& e : elemente) {
            if (e.art == art)
                treffer.push_back(&e);
        }
        return treffer;
    }
};

inline Svg svgLesen(const QString& pfad)
{
    Svg svg;
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pfad.toStdString();
    QXmlStreamReader r(&f);
    struct Ebene {
        QMap<QString, QString> attribute;
        double massstab = 1;
        bool gedreht = false;
    };
    // The bottom level belongs to no element; it gives the root something to copy and is never
    // popped.
    std::vector<Ebene> stapel{Ebene{}};
    const QRegularExpression matrix(QStringLiteral(R"(matrix\(([^,]+),([^,]+),([^,]+),([^,]+),)"));
    while (!r.atEnd()) {
        r.readNext();
        if (r.isEndElement()) {
            stapel.pop_back();
            continue;
        }
        if (!r.isStartElement())
            continue;
        Ebene e = stapel.back();
        for (const QXmlStreamAttribute& a : r.attributes())
            e.attribute.insert(a.name().toString(), a.value().toString());
        const QRegularExpressionMatch m =
            matrix.match(e.attribute.value(QStringLiteral("transform")));
        // The inherited transform is in e.attribute too. Without the second condition a child
        // would apply its group's scale again, 0.1 becoming 0.01.
        if (m.hasMatch() && r.attributes().hasAttribute(QStringLiteral("transform"))) {
            const double a = m.captured(1).toDouble(), b = m.captured(2).toDouble(),
                         c = m.captured(3).toDouble(), d = m.captured(4).toDouble();
            // The root of the determinant is the mean scale: 0.1, 0, 0, 0.1 gives 0.1, and a
            // quarter turn 0, 1, -1, 0 gives 1 with gedreht set.
            e.massstab = stapel.back().massstab * std::sqrt(std::abs(a * d - b * c));
            e.gedreht = stapel.back().gedreht || std::abs(b) > 1e-9 || std::abs(c) > 1e-9;
        }
        const QString art = r.name().toString();
        if (art == QStringLiteral("svg")) {
            // Cuts off a unit of two letters: "180mm" gives 180.
            svg.breiteMm = e.attribute.value(QStringLiteral("width")).chopped(2).toDouble();
            svg.hoeheMm = e.attribute.value(QStringLiteral("height")).chopped(2).toDouble();
            const QStringList v =
                e.attribute.value(QStringLiteral("viewBox")).split(QLatin1Char(' '));
            if (v.size() == 4)
                svg.viewBox =
                    QRectF(v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble());
        }
        SvgElement element{art, e.attribute, {}, e.massstab, e.gedreht};
        if (art == QStringLiteral("text") || art == QStringLiteral("title") ||
            art == QStringLiteral("desc")) {
            // Reads up to and with the end of the element.
            element.text = r.readElementText(QXmlStreamReader::IncludeChildElements);
        } else {
            stapel.push_back(e);
        }
        svg.elemente.push_back(std::move(element));
    }
    EXPECT_FALSE(r.hasError()) << pfad.toStdString() << ": " << r.errorString().toStdString();
    return svg;
}

} // namespace korvelin::test
