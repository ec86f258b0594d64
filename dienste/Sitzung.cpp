#include "dienste/Sitzung.h"

#include "platform/Programmende.h"

#include <QEvent>
#include <QGuiApplication>
#include <QSessionManager>

namespace korvelin {

bool istWaylandSitzung(const QProcessEnvironment& umgebung)
{
    return !umgebung.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           umgebung.value(QStringLiteral("XDG_SESSION_TYPE"))
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

void x11UnterWaylandVorziehen()
{
    if (!istWaylandSitzung() || qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
        qEnvironmentVariableIsEmpty("DISPLAY"))
        return;
    qputenv("QT_QPA_PLATFORM", "xcb");
}

QString waylandHinweis()
{
    return QStringLiteral(
        "Diese Sitzung läuft unter Wayland. Dort kann kein Programm Tastatur und Maus des ganzen "
        "Systems sperren: In den Pausen verwirft Korvelin nur die Eingaben in seinem eigenen "
        "Fenster; andere Programme bekommen Tasten und Klicks weiterhin.\n\n"
        "Für Versuche mit vollständiger Sperre bitte abmelden und im Anmeldebildschirm eine "
        "X11-Sitzung wählen: den Benutzer anklicken, dann das Zahnrad unten rechts und "
        "„GNOME auf Xorg“ (bei anderen Desktops den Eintrag mit „Xorg“ oder „X11“). Alles "
        "andere funktioniert auch unter Wayland.");
}

namespace {

// A quit that comes from outside the program's own windows (the session's end on Windows
// arrives as one) while a dialog may be open.
class Beendenbeobachter final : public QObject {
public:
    using QObject::QObject;

protected:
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
    app->installEventFilter(new Beendenbeobachter(app));
    QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) {
        programmendeAnfordern();
        QCoreApplication::exit(0);
    });
}

} // namespace korvelin
