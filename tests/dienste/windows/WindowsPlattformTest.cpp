// The Windows platform layer under wine: key codes and time stamps of key messages, the input
// lock's time-stamp rule and its system-wide lock, the fine wait.
#include "dienste/Feinwarten.h"
#include "dienste/windows/Tastencodes.h"
#include "dienste/windows/WindowsEingabesperre.h"
#include "tests/support/FakeUhr.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <windows.h>

#include <memory>

using namespace korvelin;
using std::chrono::milliseconds;

namespace {

struct TickFall {
    const char* name;
    std::uint32_t stempel;
    std::uint32_t tick;
    std::optional<std::int64_t> vorMs; // how long before the present moment; none: unusable
};

class TickZeit : public testing::TestWithParam<TickFall> {};

TEST_P(TickZeit, NenntDenMomentDerNachricht)
{
    const Zeit jetzt = milliseconds(5'000'000);
    const auto z = tickZeitAufMonoton(GetParam().stempel, GetParam().tick, jetzt);
    ASSERT_EQ(z.has_value(), GetParam().vorMs.has_value());
    if (z) {
        EXPECT_EQ(*z, jetzt - milliseconds(*GetParam().vorMs));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, TickZeit,
    testing::Values(TickFall{"Jetzt", 1000, 1000, 0},
                    TickFall{"WaehrendEinesTons", 1000, 1900, 900},
                    // The tick count wraps after 49.7 days; a stamp from just before still counts.
                    TickFall{"UeberDenUmlauf", 0xFFFFFF00u, 0x00000100u, 0x200},
                    TickFall{"EineMinute", 0, 60'000, 60'000},
                    TickFall{"AelterAlsEineMinute", 0, 60'001, std::nullopt},
                    // A stamp a tick ahead of the count read after it: the present moment.
                    TickFall{"KnappVoraus", 1001, 1000, 0},
                    TickFall{"WeitVoraus", 5000, 1000, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct QtTastenFall {
    const char* name;
    int taste;
    bool ziffernblock;
    std::int16_t code;
};

class QtTasten : public testing::TestWithParam<QtTastenFall> {};

TEST_P(QtTasten, GebenDenVirtuellenTastencode)
{
    EXPECT_EQ(tastencodeAusQt(GetParam().taste, GetParam().ziffernblock), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, QtTasten,
    testing::Values(QtTastenFall{"Enter", Qt::Key_Return, false, 13},
                    QtTastenFall{"EnterDesZiffernblocks", Qt::Key_Enter, true, 13},
                    QtTastenFall{"PlusDesZiffernblocks", Qt::Key_Plus, true, 107},
                    QtTastenFall{"Ziffer4", Qt::Key_4, false, 0x34},
                    QtTastenFall{"Ziffer4DesZiffernblocks", Qt::Key_4, true, 100},
                    QtTastenFall{"Buchstabe", Qt::Key_Q, false, 'Q'},
                    QtTastenFall{"F12", Qt::Key_F12, false, 123},
                    QtTastenFall{"Strg", Qt::Key_Control, false, 17},
                    QtTastenFall{"AltGr", Qt::Key_AltGr, false, 18},
                    QtTastenFall{"Unbekannt", Qt::Key_Launch0, false,
                                 static_cast<std::int16_t>(0xC3 + Qt::Key_Launch0 % 21)}),
    [](const auto& info) { return std::string(info.param.name); });

// A key message as Qt makes it of WM_KEYDOWN: scan code, virtual key, message time.
std::unique_ptr<QKeyEvent> nachricht(quint32 vk, std::uint32_t zeit, Qt::Key taste = Qt::Key_4)
{
    auto e = std::make_unique<QKeyEvent>(QEvent::KeyPress, taste, Qt::NoModifier, 0x05, vk, 0,
                                         QString());
    e->setTimestamp(zeit);
    return e;
}

TEST(Tastennachricht, TraegtDenCodeDerTasteUndIhreZeit)
{
    FakeUhr uhr;
    uhr.stellen(milliseconds(7'000'000));
    const std::uint32_t tick = GetTickCount();
    // Main-row "4" and keypad plus; 900 ms old, as after a tone.
    const auto vier = tastenereignisAus(*nachricht(0x34, tick - 900), uhr);
    EXPECT_EQ(vier.code, 0x34);
    EXPECT_FALSE(vier.wiederholung);
    // The tick count may have moved on by a tick or two meanwhile.
    EXPECT_LE(vier.zeit, uhr.jetzt() - milliseconds(900));
    EXPECT_GE(vier.zeit, uhr.jetzt() - milliseconds(900 + 50));
    EXPECT_EQ(tastenereignisAus(*nachricht(VK_ADD, tick, Qt::Key_Plus), uhr).code, 107);
    // AltGr: Windows sends a Ctrl key-down and then an Alt key-down, each recorded.
    EXPECT_EQ(tastenereignisseAus(*nachricht(VK_CONTROL, tick, Qt::Key_Control)).front().code, 17);
    EXPECT_EQ(tastenereignisseAus(*nachricht(VK_MENU, tick, Qt::Key_AltGr)).front().code, 18);
    EXPECT_EQ(tastenereignisseAus(*nachricht(VK_MENU, tick, Qt::Key_AltGr)).size(), 1u);
    // Without a key message (synthesised) AltGr stands for both key-downs.
    const QKeyEvent synthetisch(QEvent::KeyPress, Qt::Key_AltGr, Qt::NoModifier);
    const auto beide = tastenereignisseAus(synthetisch);
    ASSERT_EQ(beide.size(), 2u);
    EXPECT_EQ(beide[0].code, 17);
    EXPECT_EQ(beide[1].code, 18);
}

class Empfaenger : public QObject {
public:
    int tasten = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress)
            ++tasten;
        return QObject::event(e);
    }
};

class Sperre : public testing::Test {
protected:
    Sperre() { uhr.stellen(milliseconds(10'000'000)); }

    // A key message `alterMs` old by the system's tick count.
    bool taste(std::int64_t alterMs)
    {
        const auto e = nachricht(0x34, GetTickCount() - static_cast<std::uint32_t>(alterMs));
        const int vorher = ziel.tasten;
        QCoreApplication::sendEvent(&ziel, e.get());
        return ziel.tasten > vorher;
    }
    bool synthetischeTaste()
    {
        QKeyEvent e(QEvent::KeyPress, Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
        const int vorher = ziel.tasten;
        QCoreApplication::sendEvent(&ziel, &e);
        return ziel.tasten > vorher;
    }

    FakeUhr uhr;
    WindowsEingabesperre sperre{uhr};
    Empfaenger ziel;
};

TEST_F(Sperre, EreignisVorDerSperreKommtAnWaehrendDerSperreNie)
{
    sperre.blockInput(true);
    EXPECT_TRUE(sperre.gesperrt());
    // BlockInput where the system grants it, else the hooks (wine's BlockInput always refuses).
    EXPECT_NE(sperre.art(), WindowsEingabesperre::Art::Keine);
    uhr.vorstellen(milliseconds(200));
    EXPECT_TRUE(taste(300)) << "pressed 100 ms before the lock";
    EXPECT_FALSE(taste(100)) << "pressed while the lock held";
    EXPECT_FALSE(synthetischeTaste());
    sperre.blockInput(false);
    EXPECT_EQ(sperre.art(), WindowsEingabesperre::Art::Keine);
    uhr.vorstellen(milliseconds(100));
    // Read after the release, but pressed while the lock held.
    EXPECT_FALSE(taste(200));
    EXPECT_TRUE(taste(0));
    EXPECT_TRUE(synthetischeTaste());
}

TEST_F(Sperre, WirdBeimEndeDerSperreUndMitAlleFreigebenGeloest)
{
    {
        WindowsEingabesperre zweite(uhr);
        zweite.blockInput(true);
        sperre.blockInput(true);
        WindowsEingabesperre::alleFreigeben();
        EXPECT_FALSE(zweite.gesperrt());
        EXPECT_FALSE(sperre.gesperrt());
        zweite.blockInput(true);
    }
    // The destroyed lock released itself: no hook swallows input any more.
    uhr.vorstellen(milliseconds(10));
    EXPECT_TRUE(taste(0));
}

TEST(Feinwarten, EndetNieVorDerZeit)
{
    const auto jetzt = [] {
        return std::chrono::duration_cast<Zeit>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
    for (const auto dauer : {std::chrono::microseconds(300), std::chrono::microseconds(2500),
                             std::chrono::microseconds(15'700)}) {
        const Zeit ziel = jetzt() + dauer;
        feinWartenBis(ziel);
        EXPECT_GE(jetzt(), ziel) << dauer.count() << " us";
    }
}

TEST(Zeitaufloesung, NurSolangeAngefordert)
{
    Zeitaufloesung a;
    EXPECT_FALSE(a.angefordert());
    a.anfordern(true);
    a.anfordern(true);
    EXPECT_TRUE(a.angefordert());
    a.anfordern(false);
    EXPECT_FALSE(a.angefordert());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
