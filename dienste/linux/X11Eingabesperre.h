#pragma once

#include "dienste/linux/Zeitabgleich.h"
#include "platform/Systemsperre.h"
#include "platform/Uhr.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWindow;

namespace korvelin {

// The input lock on X11: an active grab of keyboard and pointer by the trial window, so that no
// other program gets a key or a click, plus an application event filter that drops every key
// and mouse event that happened while the lock held, also when it is read after the release.
// On a Wayland desktop the grab reaches only the other X programs: there only the filter acts
// in full, in our own windows. In the Korvelin session, where cage's XWayland shows nothing but
// Korvelin, the grab holds the whole input again. KORVELIN_KEINE_SPERRE=1 leaves out the grab
// for developers at a breakpoint.
class X11Eingabesperre final : public QObject, public Systemsperre {
    Q_OBJECT
public:
    struct Optionen {
        // How long a refused grab is retried at once (another program may hold a grab for a
        // moment); this time delays the caller, for example the start tone.
        Millisekunden sofortGeduld{20};
        // After that, how often it is retried from the event loop while the lock is wanted.
        Millisekunden nachgreifenAlle{50};
    };

    explicit X11Eingabesperre(QObject* parent = nullptr);
    X11Eingabesperre(const Uhr& uhr, Optionen optionen, QObject* parent = nullptr);
    ~X11Eingabesperre() override;

    // The window that takes the grab (a widget's windowHandle() once it exists); null leaves
    // only the filter. A window not yet shown takes the grab as soon as it can.
    void setzeFenster(QWindow* fenster) override;

    void blockInput(bool sperren) override;
    bool gesperrt() const override;
    QString hinweis() const override { return m_hinweis; }
    bool haeltGanzeEingabe() const override { return m_ganzeEingabe; }
    // Whether keyboard and pointer of the whole system are grabbed right now.
    bool systemweitGesperrt() const override;

    // Releases every lock of this process and the X grabs it holds, flushed to the server.
    // Without RAII, for the program's signal path; GUI thread only.
    static void alleFreigeben();
    // On SIGTERM and SIGINT: release every lock, then quit the application with 128 + signal.
    // A second such signal ends the program at once. False with a German message on failure.
    static bool signalFreigabeEinrichten(QString* fehler = nullptr);

protected:
    bool eventFilter(QObject* ziel, QEvent* ereignis) override;

private:
    bool greifen();
    void loslassen();
    void nachgreifen();

    const Uhr& m_uhr;
    Optionen m_optionen;
    QPointer<QWindow> m_fenster;
    Sperrzeiten m_zeiten;
    bool m_systemweitErlaubt = true;
    QString m_hinweis;
    bool m_ganzeEingabe = true;
    bool m_tastaturGegriffen = false;
    bool m_mausGegriffen = false;
    QTimer m_nachgreifen;
};

} // namespace korvelin
