// Wayland sessions: how they are recognised, and that the program then runs on XWayland with
// its X grab and tells the experimenter that the lock cannot hold the whole system. Run on
// Xvfb and in weston's headless Wayland session with XWayland.
#include "TestFenster.h"
#include "XTestHilfe.h"

#include "platform/Sitzung.h"
#include "platform/x11/X11Eingabesperre.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace korvelin;

namespace {

struct Umgebungsfall {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variablen;
    bool wayland;
};

class Erkennung : public ::testing::TestWithParam<Umgebungsfall> {};

TEST_P(Erkennung, AusDerUmgebung)
{
    QProcessEnvironment umgebung;
    for (const auto& [name, wert] : GetParam().variablen)
        umgebung.insert(QString::fromLatin1(name), QString::fromLatin1(wert));
    EXPECT_EQ(istWaylandSitzung(umgebung), GetParam().wayland);
}

INSTANTIATE_TEST_SUITE_P(
    Sitzungen, Erkennung,
    ::testing::Values(
        Umgebungsfall{
            "GnomeWayland",
            {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}},
            true},
        Umgebungsfall{"NurWaylandDisplay", {{"WAYLAND_DISPLAY", "wayland-1"}}, true},
        // sudo and su keep XDG_SESSION_TYPE but may drop WAYLAND_DISPLAY.
        Umgebungsfall{"NurSitzungsart", {{"XDG_SESSION_TYPE", "Wayland"}, {"DISPLAY", ":0"}}, true},
        Umgebungsfall{"X11", {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}, false},
        Umgebungsfall{"LeeresWaylandDisplay",
                      {{"WAYLAND_DISPLAY", ""}, {"XDG_SESSION_TYPE", "tty"}, {"DISPLAY", ":1"}},
                      false},
        Umgebungsfall{"Nichts", {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The real session this test runs in: Xvfb (X11) or weston with XWayland.
TEST(EchteSitzung, XWaylandMitGriffUndHinweis)
{
    const bool wayland = istWaylandSitzung();
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11Eingabesperre sperre;
    if (wayland) {
        EXPECT_EQ(sperre.hinweis(), waylandHinweis());
        EXPECT_TRUE(sperre.hinweis().contains(QStringLiteral("Wayland")));
        EXPECT_TRUE(sperre.hinweis().contains(QStringLiteral("X11-Sitzung")));
    } else {
        EXPECT_TRUE(sperre.hinweis().isEmpty()) << sperre.hinweis().toStdString();
    }
    // Everything else works: the grab holds the other X programs' keyboard.
    TestFenster fenster;
    fenster.setGeometry(0, 0, 400, 300);
    fenster.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fenster));
    sperre.setzeFenster(&fenster);
    sperre.blockInput(true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sperre.systemweitGesperrt(); }, 3000));
    EXPECT_EQ(XTestHilfe::xgriff(), 1);
    sperre.blockInput(false);
    EXPECT_FALSE(sperre.gesperrt());
    EXPECT_EQ(XTestHilfe::xgriff(), 0);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // As the program does before its QApplication.
    x11UnterWaylandVorziehen();
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
