/*
 * Tells from environment variables whether the session runs under Wayland, steers Qt to X11 there
 * when a display for it is named, and supplies the German notice on what the input lock cannot
 * reach.
 */
#include "platform/Sitzung.h"

namespace korvelin {

bool istWaylandSitzung(const QProcessEnvironment& umgebung)
{
    return !umgebung.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty() ||
           umgebung.value(QStringLiteral("XDG_SESSION_TYPE"))
                   .compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

void x11UnterWaylandVorziehen()
{
    // Qt reads QT_QPA_PLATFORM when the application object is built, so this must run before that.
    // A platform already chosen stands, and without DISPLAY xcb would have no X server to connect
    // to.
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

} // namespace korvelin
