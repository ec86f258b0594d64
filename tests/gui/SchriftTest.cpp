// Dialogs on a system whose only fonts are the Liberation ones: fontconfig resolves the
// desktop's sans-serif to Liberation Mono there. Runs with FONTCONFIG_FILE set to such a
// system's font list.
#include "setup/Schrift.h"
#include "setup/Dialoge.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QTest>

using namespace korvelin;

class SchriftTest : public QObject {
    Q_OBJECT

private slots:
    void dialogeBekommenEineProportionalschrift()
    {
        // The fault's conditions: without the program's help the default is a typewriter face.
        QVERIFY2(QFontInfo(QApplication::font()).fixedPitch(),
                 qPrintable(QFontInfo(QApplication::font()).family()));
        const qreal groesse = QApplication::font().pointSizeF();

        programmschriftEinrichten();
        const QFontInfo info(QApplication::font());
        QVERIFY(!info.fixedPitch());
        QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QApplication::font().pointSizeF(), groesse);

        const auto box = meldungsfenster(nullptr, QStringLiteral("Die Datei wurde gespeichert."));
        const QLabel* text = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        QVERIFY(text);
        QVERIFY(!QFontInfo(text->font()).fixedPitch());
        QFileDialog dialog;
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        QVERIFY(!QFontInfo(dialog.font()).fixedPitch());
        QVERIFY(!QFontInfo(setupSchrift()).fixedPitch());
    }

    void eineProportionaleDesktopschriftBleibt()
    {
        QFont desktop(QStringLiteral("Liberation Sans"));
        desktop.setPointSizeF(11);
        QApplication::setFont(desktop);
        programmschriftEinrichten();
        QCOMPARE(QApplication::font(), desktop);
    }
};

QTEST_MAIN(SchriftTest)
#include "SchriftTest.moc"
