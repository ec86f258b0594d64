// The lock's event filter on any platform (here offscreen): which key and mouse events reach
// the program while and after the lock holds.
#include "dienste/linux/X11Eingabesperre.h"
#include "tests/support/FakeUhr.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

using namespace korvelin;
using std::chrono::milliseconds;

namespace {

// Counts what gets past the lock. The filter sees an event before its receiver does, so a
// swallowed one leaves the counters as they were.
class Empfaenger : public QObject {
public:
    int tasten = 0;
    int maus = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++tasten;
        if (e->type() == QEvent::MouseButtonPress)
            ++maus;
        return QObject::event(e);
    }
};

class Sperrfilter : public ::testing::Test {
protected:
    // Starts the clock well above zero, so that stamps before the present moment stay positive.
    Sperrfilter() { uhr.stellen(milliseconds(10'000'000)); }

    // A key with X data, stamped `vorMs` before the present moment of the clock.
    bool xTaste(std::int64_t stempelMs)
    {
        // `stempelMs` is an absolute time on the clock's scale, not an age. 38 and 0x61 are the
        // native scan code and keysym, which `synthetischeTaste` leaves out.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, 38, 0x61, 0, QStringLiteral("a"));
        e.setTimestamp(static_cast<std::uint64_t>(stempelMs));
        const int vorher = ziel.tasten;
        QCoreApplication::sendEvent(&ziel, &e);
        return ziel.tasten > vorher;
    }
    // Without native data or a stamp there is no time of pressing to go by: such a key is stopped
    // while the lock holds and arrives once it is released.
    bool synthetischeTaste()
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
        const int vorher = ziel.tasten;
        QCoreApplication::sendEvent(&ziel, &e);
        return ziel.tasten > vorher;
    }
    std::int64_t jetztMs() const
    {
        return std::chrono::duration_cast<milliseconds>(uhr.jetzt()).count();
    }

    FakeUhr uhr;
    X11Eingabesperre sperre{uhr, X11Eingabesperre::Optionen{}};
    Empfaenger ziel;
};

TEST_F(Sperrfilter, OhneSperreKommtAllesAn)
{
    EXPECT_FALSE(sperre.gesperrt());
    EXPECT_TRUE(xTaste(jetztMs() - 5));
    EXPECT_TRUE(synthetischeTaste());
}

TEST_F(Sperrfilter, WaehrendDerSperreNichts)
{
    sperre.blockInput(true);
    EXPECT_TRUE(sperre.gesperrt());
    // The filter works inside the program even where no system-wide lock is in place.
    EXPECT_FALSE(sperre.systemweitGesperrt());
    uhr.vorstellen(milliseconds(300));
    EXPECT_FALSE(xTaste(jetztMs() - 100));
    EXPECT_FALSE(synthetischeTaste());
    QMouseEvent klick(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&ziel, &klick);
    EXPECT_EQ(ziel.maus, 0);
}

TEST_F(Sperrfilter, VorDerSperreGedruecktKommtAuchSpaetAn)
{
    // Stamped 9,999,980 ms, locked at 10,000,000 and delivered at 10,000,900: the time of pressing
    // counts, not that of delivery.
    const std::int64_t vorher = jetztMs() - 20;
    sperre.blockInput(true);
    uhr.vorstellen(milliseconds(900));
    EXPECT_TRUE(xTaste(vorher));
}

TEST_F(Sperrfilter, WaehrendDerSperreGedruecktNachDerFreigabeVerworfen)
{
    sperre.blockInput(true);
    uhr.vorstellen(milliseconds(400));
    // Locked at 10,000,000 ms, pressed at 10,000,400, released at 10,000,900 and delivered at
    // 10,000,910. The key is dropped although the lock is already open, while one stamped
    // 10,000,908 passes.
    const std::int64_t gedrueckt = jetztMs();
    uhr.vorstellen(milliseconds(500));
    sperre.blockInput(false);
    uhr.vorstellen(milliseconds(10));
    EXPECT_FALSE(xTaste(gedrueckt));
    EXPECT_TRUE(xTaste(jetztMs() - 2));
    EXPECT_TRUE(synthetischeTaste());
}

TEST_F(Sperrfilter, DestruktorGibtFreiUndNimmtDenFilterMit)
{
    auto eigene = std::make_unique<X11Eingabesperre>(uhr, X11Eingabesperre::Optionen{});
    eigene->blockInput(true);
    EXPECT_FALSE(synthetischeTaste());
    // Destroyed while still locked, without a `blockInput(false)` before it.
    eigene.reset();
    EXPECT_TRUE(synthetischeTaste());
}

TEST_F(Sperrfilter, SperrwaechterGibtAufJedemWegFrei)
{
    {
        Sperrwaechter waechter(sperre);
        sperre.blockInput(true);
        EXPECT_FALSE(synthetischeTaste());
    }
    EXPECT_FALSE(sperre.gesperrt());
    EXPECT_TRUE(synthetischeTaste());
}

TEST_F(Sperrfilter, AlleFreigebenLoestJedeSperre)
{
    X11Eingabesperre zweite(uhr, X11Eingabesperre::Optionen{});
    sperre.blockInput(true);
    zweite.blockInput(true);
    // A static call that reaches both objects. If either stayed locked, its filter would still
    // stop the key below.
    X11Eingabesperre::alleFreigeben();
    EXPECT_FALSE(sperre.gesperrt());
    EXPECT_FALSE(zweite.gesperrt());
    EXPECT_TRUE(synthetischeTaste());
}

TEST_F(Sperrfilter, KuerzelWirdAlsErledigtMarkiert)
{
    sperre.blockInput(true);
    QKeyEvent kuerzel(QEvent::ShortcutOverride, Qt::Key_Q, Qt::ControlModifier);
    // Clears the accepted flag first, so that the flag seen afterwards can only come from the
    // filter.
    kuerzel.ignore();
    const bool gefiltert = QCoreApplication::sendEvent(&ziel, &kuerzel);
    EXPECT_TRUE(gefiltert);
    EXPECT_TRUE(kuerzel.isAccepted());
}

} // namespace
