#include "dienste/linux/X11Eingabesperre.h"

#include "dienste/Sitzung.h"
#include "dienste/linux/XAnzeige.h"
#include "platform/Dateidienste.h"
#include "platform/Programmende.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace korvelin {

namespace {

std::vector<X11Eingabesperre*>& alleSperren()
{
    static std::vector<X11Eingabesperre*> sperren;
    return sperren;
}

const SystemUhr& systemUhr()
{
    static const SystemUhr uhr;
    return uhr;
}

// The write end of the self-pipe: a signal handler may do no more than write a byte to it.
int g_signalSchreiben = -1;

void signalEmpfangen(int signal)
{
    const int gesichert = errno;
    const char byte = static_cast<char>(signal);
    [[maybe_unused]] const auto geschrieben = ::write(g_signalSchreiben, &byte, 1);
    errno = gesichert;
}

} // namespace

X11Eingabesperre::X11Eingabesperre(QObject* parent)
    : X11Eingabesperre(systemUhr(), Optionen{}, parent)
{
}

X11Eingabesperre::X11Eingabesperre(const Uhr& uhr, Optionen optionen, QObject* parent)
    : QObject(parent), m_uhr(uhr), m_optionen(optionen)
{
    // Only an X server lets a program take the whole system's input; Wayland forbids it by
    // design, and there the filter below is all the lock can do.
    m_systemweitErlaubt = QGuiApplication::platformName() == QLatin1String("xcb") &&
                          qgetenv("KORVELIN_KEINE_SPERRE") != "1";
    // On XWayland the grab still keeps keys from the other X programs, but not from the
    // compositor's own windows; cage in the Korvelin session has none. Without the grab only
    // our own windows drop input whatever the session.
    Sitzungsart art = dieseSitzungsart();
    if (art == Sitzungsart::Korvelin && !m_systemweitErlaubt)
        art = Sitzungsart::WaylandDesktop;
    m_hinweis = sperrHinweis(art);
    m_ganzeEingabe = art != Sitzungsart::WaylandDesktop;
    m_nachgreifen.setInterval(m_optionen.nachgreifenAlle);
    connect(&m_nachgreifen, &QTimer::timeout, this, &X11Eingabesperre::nachgreifen);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (gesperrt())
                blockInput(false);
        });
    }
    alleSperren().push_back(this);
}

X11Eingabesperre::~X11Eingabesperre()
{
    auto& sperren = alleSperren();
    sperren.erase(std::remove(sperren.begin(), sperren.end(), this), sperren.end());
    if (gesperrt())
        blockInput(false);
}

void X11Eingabesperre::setzeFenster(QWindow* fenster)
{
    if (fenster == m_fenster)
        return;
    if (gesperrt())
        loslassen();
    m_fenster = fenster;
    if (gesperrt() && !greifen())
        m_nachgreifen.start();
}

void X11Eingabesperre::blockInput(bool sperren)
{
    if (sperren == gesperrt())
        return;
    if (sperren) {
        m_zeiten.gesperrtAb(m_uhr.jetzt());
        const Zeit schluss = SystemUhr().jetzt() + m_optionen.sofortGeduld;
        bool gegriffen = greifen();
        while (!gegriffen && m_systemweitErlaubt && m_fenster && SystemUhr().jetzt() < schluss) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            gegriffen = greifen();
        }
        if (!gegriffen && m_systemweitErlaubt && m_fenster)
            m_nachgreifen.start();
    } else {
        m_nachgreifen.stop();
        loslassen();
        m_zeiten.freiAb(m_uhr.jetzt());
    }
}

bool X11Eingabesperre::gesperrt() const
{
    return m_zeiten.gesperrt();
}

bool X11Eingabesperre::systemweitGesperrt() const
{
    return m_tastaturGegriffen && m_mausGegriffen;
}

bool X11Eingabesperre::greifen()
{
    if (!m_systemweitErlaubt || !m_fenster)
        return false;
    // These report a refusal (another client holds a grab, the window is not yet viewable),
    // which QWidget::grabKeyboard would swallow. The keyboard's grab is sent first and its
    // answer read after the pointer's, so that the two wait for one round trip to the server,
    // which a busy machine's X server answers late.
    std::optional<unsigned> tastatur;
    if (!m_tastaturGegriffen) {
        tastatur = xTastaturGreifenSenden(m_fenster->winId());
        if (!tastatur)
            m_tastaturGegriffen = m_fenster->setKeyboardGrabEnabled(true);
    }
    if (!m_mausGegriffen)
        m_mausGegriffen = m_fenster->setMouseGrabEnabled(true);
    if (tastatur)
        m_tastaturGegriffen = xTastaturGriffAntwort(*tastatur);
    return systemweitGesperrt();
}

void X11Eingabesperre::loslassen()
{
    if (m_fenster) {
        if (m_tastaturGegriffen)
            m_fenster->setKeyboardGrabEnabled(false);
        if (m_mausGegriffen)
            m_fenster->setMouseGrabEnabled(false);
    }
    const bool hatteGriff = m_tastaturGegriffen || m_mausGegriffen;
    m_tastaturGegriffen = false;
    m_mausGegriffen = false;
    // Qt queues the ungrab; push it to the server now, not at the next turn of the event loop.
    // Not waited for: the server takes the grab off when it reads the request whether we wait
    // or not, and a busy server's answer would hold up the handler that released.
    if (hatteGriff)
        xSenden();
}

void X11Eingabesperre::nachgreifen()
{
    if (!gesperrt() || greifen() || !m_systemweitErlaubt || !m_fenster)
        m_nachgreifen.stop();
}

bool X11Eingabesperre::eventFilter(QObject* ziel, QEvent* ereignis)
{
    if (!istSperrbareEingabe(ereignis->type()))
        return QObject::eventFilter(ziel, ereignis);
    const auto* eingabe = static_cast<QInputEvent*>(ereignis);
    std::optional<Zeit> wann;
    const bool ohneXDaten =
        (ereignis->type() == QEvent::KeyPress || ereignis->type() == QEvent::KeyRelease ||
         ereignis->type() == QEvent::ShortcutOverride) &&
        static_cast<const QKeyEvent*>(ereignis)->nativeScanCode() == 0;
    if (!ohneXDaten)
        wann = xZeitAufMonoton(eingabe->timestamp(), m_uhr.jetzt());
    if (!m_zeiten.verwerfen(wann))
        return QObject::eventFilter(ziel, ereignis);
    // An accepted shortcut override stops Qt from firing a shortcut for the dropped key.
    if (ereignis->type() == QEvent::ShortcutOverride)
        ereignis->accept();
    return true;
}

void X11Eingabesperre::alleFreigeben()
{
    for (X11Eingabesperre* sperre : alleSperren()) {
        if (sperre->gesperrt())
            sperre->blockInput(false);
    }
    // Also whatever grab of ours the bookkeeping may have missed.
    xGriffeLoesen();
}

bool X11Eingabesperre::signalFreigabeEinrichten(QString* fehler)
{
    static QPointer<QSocketNotifier> melder;
    if (melder)
        return true;
    if (!QCoreApplication::instance()) {
        if (fehler)
            *fehler = QStringLiteral("Die Freigabe der Eingabesperre bei Programmende braucht "
                                     "eine laufende Anwendung.");
        return false;
    }
    int paar[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, paar) != 0) {
        if (fehler)
            *fehler = QStringLiteral("Die Freigabe der Eingabesperre bei Programmende konnte "
                                     "nicht eingerichtet werden: %1")
                          .arg(systemGrund(errno));
        return false;
    }
    g_signalSchreiben = paar[1];
    const int lesen = paar[0];
    melder = new QSocketNotifier(lesen, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(melder, &QSocketNotifier::activated, melder, [lesen] {
        char byte = 0;
        if (::read(lesen, &byte, 1) != 1)
            return;
        alleFreigeben();
        // Results still unsaved (a write-failure dialog open) are saved before the end.
        programmendeAnfordern();
        QCoreApplication::exit(128 + static_cast<unsigned char>(byte));
    });
    struct sigaction aktion {};
    aktion.sa_handler = signalEmpfangen;
    sigemptyset(&aktion.sa_mask);
    // A second signal ends the program at once if the first finds the GUI thread stuck; the X
    // server then drops the dead client's grab by itself.
    aktion.sa_flags = SA_RESTART | SA_RESETHAND;
    for (int signal : {SIGTERM, SIGINT}) {
        if (::sigaction(signal, &aktion, nullptr) != 0) {
            if (fehler)
                *fehler = QStringLiteral("Die Freigabe der Eingabesperre bei Programmende "
                                         "konnte nicht eingerichtet werden: %1")
                              .arg(systemGrund(errno));
            return false;
        }
    }
    return true;
}

} // namespace korvelin
