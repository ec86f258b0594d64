#pragma once

// A real top-level window on the test's X server that records what reaches it.

#include "dienste/linux/Tastencodes.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRasterWindow>
#include <QTest>

#include <vector>

class TestFenster : public QRasterWindow {
public:
    std::vector<korvelin::Tastenereignis> tasten;
    int mausKlicks = 0;

    // Shows the window over the top left corner and waits until it has the keyboard focus.
    bool zeigen()
    {
        setGeometry(0, 0, 400, 300);
        show();
        requestActivate();
        return QTest::qWaitForWindowExposed(this) && QTest::qWaitForWindowActive(this);
    }
    // Lets Qt handle what the server has sent, until `anzahl` keys arrived or time ran out.
    bool warteAufTasten(std::size_t anzahl, int ms = 2000)
    {
        return QTest::qWaitFor([&] { return tasten.size() >= anzahl; }, ms);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter(this).fillRect(QRect(QPoint(), size()), Qt::black);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        for (const korvelin::Tastenereignis& t : korvelin::tastenereignisseAus(*e))
            tasten.push_back(t);
    }
    void mousePressEvent(QMouseEvent*) override { ++mausKlicks; }
};
