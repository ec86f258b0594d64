#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Korvelin"));
    QWidget platzhalter;
    platzhalter.setWindowTitle(QStringLiteral("Korvelin"));
    platzhalter.show();
    return app.exec();
}
