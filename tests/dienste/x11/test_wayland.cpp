// Wayland sessions: how they are recognised, and that the program then runs on XWayland with
// its X grab and its setup window tells the experimenter, once, that the lock cannot hold the
// whole system. Run on Xvfb and in weston's headless Wayland session with XWayland. (Keys sent
// through XWayland there reach a window only when weston happens to focus it, so the setup
// window is clicked from inside.)
#include "TestFenster.h"
#include "XTestHilfe.h"

#include "dienste/Sitzung.h"
#include "dienste/Systemtasten.h"
#include "dienste/linux/X11Eingabesperre.h"
#include "setup/Dialoge.h"
#include "setup/MainForm.h"
#include "tests/support/FakeAblage.h"
#include "tests/support/FakeTon.h"
#include "tests/support/FakeUhr.h"
#include "tests/support/FakeZeitgeber.h"
#include "trial_window/VersuchsForm.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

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

// The setup window with the real lock: in a Wayland session the first Start click tells the
// experimenter before the trial window shows, the second does not; on X11 nothing is said.
TEST(EchteSitzung, HinweisEinmalVorDemErstenLauf)
{
    FakeUhr uhr;
    FakeTon ton(uhr);
    FakeAblage ablage;
    Schnittstelle einstellungen;
    X11Eingabesperre sperre;
    FakeZeitgeber timer(uhr);
    const Systemtasten tasten{};
    MainForm form(
        einstellungen, ablage,
        Laufdienste{.ton = ton, .sperre = sperre, .uhr = uhr, .timer = timer, .tasten = tasten});
    QObject::connect(&form, &MainForm::versuchsfensterGeaendert, &form,
                     [&sperre](QWindow* w) { sperre.setzeFenster(w); });
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QStringList meldungen;
    setzeDialoghaken([&](QDialog& dialog) {
        auto* box = qobject_cast<QMessageBox*>(&dialog);
        ASSERT_TRUE(box);
        EXPECT_FALSE(form.versuchsForm() && form.versuchsForm()->isVisible());
        meldungen.append(box->text());
        box->button(QMessageBox::Ok)->click();
    });
    int gezeigt = 0;
    for (int lauf = 0; lauf < 2; ++lauf) {
        // Keypad plus from inside the trial window's modal display, once it shows.
        QTimer::singleShot(0, &form, [&] {
            VersuchsForm* vf = form.versuchsForm();
            if (vf && vf->isVisible()) {
                ++gezeigt;
                QTest::keyClick(vf, Qt::Key_Plus, Qt::KeypadModifier);
            }
        });
        form.findChild<QPushButton*>(QStringLiteral("StartButton"))->click();
    }
    setzeDialoghaken({});
    EXPECT_EQ(gezeigt, 2);
    if (istWaylandSitzung())
        EXPECT_EQ(meldungen, QStringList{waylandHinweis()});
    else
        EXPECT_TRUE(meldungen.isEmpty()) << meldungen.join(QLatin1Char('|')).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // As the program does before its QApplication.
    x11UnterWaylandVorziehen();
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
