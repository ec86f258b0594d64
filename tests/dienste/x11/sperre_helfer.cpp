// Holds the input lock in a window of its own until SIGTERM or SIGINT; then reports "beendet"
// and stays connected to the X server until its standard input closes.
#include "dienste/linux/X11Eingabesperre.h"

#include <QGuiApplication>
#include <QRasterWindow>
#include <QTest>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QString fehler;
    if (!korvelin::X11Eingabesperre::signalFreigabeEinrichten(&fehler)) {
        std::fprintf(stderr, "%s\n", qPrintable(fehler));
        return 2;
    }
    QRasterWindow fenster;
    fenster.setGeometry(0, 0, 200, 200);
    fenster.show();
    if (!QTest::qWaitForWindowExposed(&fenster))
        return 3;
    korvelin::X11Eingabesperre sperre;
    sperre.setzeFenster(&fenster);
    sperre.blockInput(true);
    std::puts(sperre.systemweitGesperrt() ? "gesperrt" : "nicht gesperrt");
    std::fflush(stdout);
    const int rc = app.exec();
    std::puts(sperre.gesperrt() ? "noch gesperrt" : "beendet");
    std::fflush(stdout);
    std::string zeile;
    while (std::getline(std::cin, zeile)) {
    }
    return rc;
}
