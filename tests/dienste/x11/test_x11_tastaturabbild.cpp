// The keymap behind each key's code: read from the server once, and again only after the
// server announced a new one, so that a key press waits for no round trip to a busy X server.
#include "XTestHilfe.h"

#include "dienste/linux/XAnzeige.h"

#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace korvelin;

namespace {

// Keycodes of the evdev set, which Xvfb uses.
constexpr unsigned Kc1 = 10, KcAd06 = 29, KcAd11 = 34, KcAb01 = 52;

TEST(Tastaturabbild, KeysAskTheServerNothingUntilItAnnouncesANewLayout)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    Display* anzeige = x11->display();
    ASSERT_TRUE(XTestHilfe::layout(QStringLiteral("us")));
    ASSERT_TRUE(QTest::qWaitFor([] { return xGrundKeysym(KcAd06, 0, 0) == XK_y; }, 2000));

    // XNextRequest is the number of the next request this connection will send.
    const unsigned long vorher = XNextRequest(anzeige);
    for (const unsigned keycode : {KcAd06, KcAb01, Kc1, KcAd11, KcAd06})
        xGrundKeysym(keycode, 0, 0);
    EXPECT_EQ(XNextRequest(anzeige), vorher) << "a key's lookup sent requests to the server";
    EXPECT_EQ(xGrundKeysym(KcAb01, 0, 0), static_cast<std::uint32_t>(XK_z));

    // A new layout reaches the lookup through the server's announcement alone.
    ASSERT_TRUE(XTestHilfe::layout(QStringLiteral("de")));
    EXPECT_TRUE(QTest::qWaitFor([] { return xGrundKeysym(KcAd06, 0, 0) == XK_z; }, 2000));
    EXPECT_EQ(xGrundKeysym(KcAb01, 0, 0), static_cast<std::uint32_t>(XK_y));
    EXPECT_EQ(xGrundKeysym(KcAd11, 0, 0), static_cast<std::uint32_t>(XK_udiaeresis));
    ASSERT_TRUE(XTestHilfe::layout(QStringLiteral("us")));
    EXPECT_TRUE(QTest::qWaitFor([] { return xGrundKeysym(KcAd11, 0, 0) == XK_bracketleft; }, 2000));
}

} // namespace
