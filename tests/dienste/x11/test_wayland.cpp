// Wayland sessions: how they are recognised (the Korvelin session among them), and that the
// program then runs on XWayland with its X grab and its setup window tells the experimenter,
// once, which lock the session gives. Run on Xvfb and in weston's headless Wayland session with
// XWayland. (Keys sent through XWayland there reach a window only when weston happens to focus it,
// so the setup window is clicked from inside.)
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

struct Sitzungsfall {
    const char* name;
    std::vector<std::pair<const char*, const char*>> variablen;
    Anzeigeserver server;
    Sitzungsart art;
};

class Sitzungsarten : public ::testing::TestWithParam<Sitzungsfall> {};

TEST_P(Sitzungsarten, AusUmgebungUndServern)
{
    QProcessEnvironment umgebung;
    for (const auto& [name, wert] : GetParam().variablen)
        umgebung.insert(QString::fromLatin1(name), QString::fromLatin1(wert));
    const Sitzungsart art = sitzungsart(umgebung, GetParam().server);
    EXPECT_EQ(art, GetParam().art);
    // Only the X11 desktop goes unmentioned; the Korvelin session alone claims the whole input.
    EXPECT_EQ(sperrHinweis(art).isEmpty(), art == Sitzungsart::Desktop);
    EXPECT_EQ(sperrHinweis(art).contains(QStringLiteral("ganze Eingabe")) &&
                  !sperrHinweis(art).contains(QStringLiteral("Sitzung „Korvelin“ wählen")),
              art == Sitzungsart::Korvelin);
    EXPECT_EQ(sperrUmfang(art).startsWith(QStringLiteral("hält die ganze Eingabe")),
              art == Sitzungsart::Korvelin);
}

const Serverprozess cage{QStringLiteral("cage"), 4711};
const std::vector<std::pair<const char*, const char*>> kioskUmgebung{
    {"KORVELIN_SITZUNG", "kiosk"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}};

INSTANTIATE_TEST_SUITE_P(
    Sitzungen, Sitzungsarten,
    ::testing::Values(
        Sitzungsfall{"KorvelinSitzung", kioskUmgebung, {cage, cage}, Sitzungsart::Korvelin},
        Sitzungsfall{"X11Desktop",
                     {{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}},
                     {{}, {QStringLiteral("Xorg"), 99}},
                     Sitzungsart::Desktop},
        Sitzungsfall{"X11DesktopMitMarke",
                     {{"KORVELIN_SITZUNG", "kiosk"}, {"DISPLAY", ":0"}},
                     {{}, {QStringLiteral("Xorg"), 99}},
                     Sitzungsart::Desktop},
        Sitzungsfall{"GnomeMitMarke",
                     kioskUmgebung,
                     {{QStringLiteral("gnome-shell"), 800}, {QStringLiteral("Xwayland"), 801}},
                     Sitzungsart::WaylandDesktop},
        Sitzungsfall{"CageOhneMarke",
                     {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
                     {cage, cage},
                     Sitzungsart::WaylandDesktop},
        Sitzungsfall{
            "AndereMarke",
            {{"KORVELIN_SITZUNG", "ja"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
            {cage, cage},
            Sitzungsart::WaylandDesktop},
        // DISPLAY left from elsewhere when cage could not start its XWayland.
        Sitzungsfall{"CageMitFremdemXServer",
                     kioskUmgebung,
                     {cage, {QStringLiteral("Xvfb"), 12}},
                     Sitzungsart::WaylandDesktop},
        Sitzungsfall{"CageOhneXServer", kioskUmgebung, {cage, {}}, Sitzungsart::WaylandDesktop},
        Sitzungsfall{"NiemandAntwortet", kioskUmgebung, {}, Sitzungsart::WaylandDesktop}),
    [](const auto& info) { return std::string(info.param.name); });

// The servers behind the sockets of the session this test runs in, asked of the sockets.
TEST(EchteSitzung, ServerDerAnzeigen)
{
    const QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    const Anzeigeserver server = anzeigeserver(umgebung);
    if (umgebung.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty()) {
        EXPECT_TRUE(server.wayland.programm.isEmpty());
        EXPECT_EQ(server.x.programm, QStringLiteral("Xvfb"));
    } else {
        // weston listens for its XWayland itself, as cage does: the same process serves both.
        EXPECT_EQ(server.wayland.programm, QStringLiteral("weston"));
        EXPECT_EQ(server.x.programm, QStringLiteral("weston"));
        EXPECT_EQ(server.x.pid, server.wayland.pid);
    }
    EXPECT_GT(server.x.pid, 0);
    EXPECT_EQ(dieseSitzungsart(),
              istWaylandSitzung() ? Sitzungsart::WaylandDesktop : Sitzungsart::Desktop);
    // The launcher's mark set by hand in another compositor's session makes it no Korvelin
    // session.
    QProcessEnvironment markiert = umgebung;
    markiert.insert(QStringLiteral("KORVELIN_SITZUNG"), QStringLiteral("kiosk"));
    EXPECT_NE(sitzungsart(markiert, anzeigeserver(markiert)), Sitzungsart::Korvelin);
}

// The real session this test runs in: Xvfb (X11) or weston with XWayland.
TEST(EchteSitzung, XWaylandMitGriffUndHinweis)
{
    const bool wayland = istWaylandSitzung();
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    X11Eingabesperre sperre;
    if (wayland) {
        EXPECT_EQ(sperre.hinweis(), sperrHinweis(Sitzungsart::WaylandDesktop));
        EXPECT_TRUE(sperre.hinweis().contains(QStringLiteral("Wayland")));
        EXPECT_TRUE(sperre.hinweis().contains(QStringLiteral("Sitzung „Korvelin“")));
        EXPECT_FALSE(sperre.haeltGanzeEingabe());
    } else {
        EXPECT_TRUE(sperre.hinweis().isEmpty()) << sperre.hinweis().toStdString();
        EXPECT_TRUE(sperre.haeltGanzeEingabe());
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
        EXPECT_EQ(meldungen, QStringList{sperrHinweis(Sitzungsart::WaylandDesktop)});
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
