#include "setup/Schrift.h"

#include <QApplication>
#include <QFontInfo>
#include <QStringList>

namespace korvelin {

QFont setupSchrift()
{
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // The layout's 8-point system font is narrower than Arial at 8 points; at 10 pixels the
    // longest caption, "Dauer eines Pausenintervalls:", still ends before its text box.
    f.setPixelSize(10);
    return f;
}

void programmschriftEinrichten()
{
    const QFont standard = QApplication::font();
    if (!QFontInfo(standard).fixedPitch())
        return;
    QFont f = standard;
    f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                   QStringLiteral("Arial")});
    f.setStyleHint(QFont::SansSerif);
    QApplication::setFont(f);
}

} // namespace korvelin
