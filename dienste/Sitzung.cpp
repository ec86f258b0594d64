/*
 * Judges how far the input lock reaches from the environment and the processes behind the display
 * sockets, and turns the answer into German texts. The detection takes one environment, asks for
 * the servers of its sockets and combines both into a Sitzungsart, which alone selects the texts.
 * Two further steps belong to the program's start: the choice of XWayland has to come before the
 * application object, the link from session end to program end after it.
 */
#include "dienste/Sitzung.h"

#include "platform/Programmende.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace korvelin {

bool istWaylandSitzung(const QProcessEnvironment& umgebung)
{
    // One sign is enough: a non-empty WAYLAND_DISPLAY counts even when XDG_SESSION_TYPE says x11.
    // A variable that is set but empty counts as absent.
    return !umgebung.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           umgebung.value(QStringLiteral("XDG_SESSION_TYPE"))
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

void x11UnterWaylandVorziehen()
{
    // The two tests differ: a QT_QPA_PLATFORM that is set but empty is still kept, while an empty
    // DISPLAY counts as no XWayland.
    if (!istWaylandSitzung() || qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

Sitzungsart sitzungsart(const QProcessEnvironment& umgebung, const Anzeigeserver& server)
{
    // Tested before the mark, so KORVELIN_SITZUNG=kiosk on an X11 desktop still gives Desktop.
    if (!istWaylandSitzung(umgebung))
        return Sitzungsart::Desktop;
    // The mark alone is any environment's to set; the servers behind both sockets are not.
    const bool korvelin =
        umgebung.value(QStringLiteral("KORVELIN_SITZUNG")) == QLatin1String("kiosk") &&
        server.wayland.programm == QLatin1String("cage") && server.wayland.pid > 0 &&
        server.x.pid == server.wayland.pid;
    // If cage serves the Wayland socket as process 812, the X socket must also be answered by 812.
    // An X server with another pid, or 0 for no answer, gives WaylandDesktop.
    return korvelin ? Sitzungsart::Korvelin : Sitzungsart::WaylandDesktop;
}

Sitzungsart dieseSitzungsart()
{
    const QProcessEnvironment umgebung = QProcessEnvironment::systemEnvironment();
    return sitzungsart(umgebung, anzeigeserver(umgebung));
}

QString sperrHinweis(Sitzungsart art)
{
    switch (art) {
    case Sitzungsart::Desktop:
        return {};
    case Sitzungsart::Korvelin:
        return QStringLiteral(
            "Korvelin-Sitzung: In den Pausen sperrt Korvelin die ganze Eingabe. In dieser "
            "Sitzung läuft kein anderes Programm, das eine Taste oder einen Klick bekommen "
            "könnte, und der Wechsel auf eine Textkonsole (Strg+Alt+F1 …) ist abgeschaltet.\n\n"
            "„Sitzung beenden“ (Alt+S) im Einstellungsfenster beendet Korvelin und die Sitzung "
            "und führt zurück zum Anmeldebildschirm.");
    case Sitzungsart::WaylandDesktop:
        return QStringLiteral(
            "Diese Sitzung ist ein Wayland-Desktop. Dort sperrt Korvelin in den Pausen nur die "
            "Eingaben in seinen eigenen Fenstern: Die Tastenkürzel des Desktops (etwa die "
            "Super-Taste oder Alt+Tab) wirken weiter, und andere Programme bekommen Tasten und "
            "Klicks.\n\n"
            "Für Versuche mit vollständiger Sperre bitte abmelden und im Anmeldebildschirm die "
            "Sitzung „Korvelin“ wählen: den Benutzer anklicken, dann das Zahnrad unten rechts "
            "und „Korvelin“ (das Debian-Paket von Korvelin bringt sie mit). Sie zeigt nur "
            "Korvelin und sperrt in den Pausen die ganze Eingabe; ebenso eine X11-Sitzung "
            "(„GNOME auf Xorg“), wo der Anmeldebildschirm sie noch anbietet. Alles andere "
            "funktioniert auch hier.");
    }
    return {};
}

QString sperrUmfang(Sitzungsart art)
{
    switch (art) {
    case Sitzungsart::Desktop:
        return {};
    case Sitzungsart::Korvelin:
        return QStringLiteral("hält die ganze Eingabe (Korvelin-Sitzung)");
    case Sitzungsart::WaylandDesktop:
        return QStringLiteral("hält nur Korvelins eigene Fenster (Wayland-Desktop); die ganze "
                              "Eingabe hält die Sitzung „Korvelin“");
    }
    return {};
}

namespace {

// A quit that comes from outside the program's own windows (the session's end on Windows
// arrives as one) while a dialog may be open.
class Beendenbeobachter final : public QObject {
public:
    using QObject::QObject;

protected:
    // As a filter on the application object it sees the events of other objects too, hence the
    // test of the target. The base class returns false, so the quit is reported and still takes
    // its normal course.
    bool eventFilter(QObject* ziel, QEvent* ereignis) override
    {
        if (ziel == QCoreApplication::instance() && ereignis->type() == QEvent::Quit)
            programmendeAnfordern();
        return QObject::eventFilter(ziel, ereignis);
    }
};

} // namespace

void sitzungsendeAlsProgrammende()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    // The application is the filter's parent and deletes it.
    app->installEventFilter(new Beendenbeobachter(app));
    // The request is made before exit(0) tells the event loops to return, so it is already in
    // place when they do.
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) {
        programmendeAnfordern();
        QCoreApplication::exit(0);
    });
}

} // namespace korvelin
