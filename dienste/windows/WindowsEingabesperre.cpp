#include "dienste/windows/WindowsEingabesperre.h"

#include "dienste/windows/Tastencodes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QKeyEvent>
#include <QWindow>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace korvelin {

namespace {

// Read by the hook procedures, which the system calls on the hooks' own thread.
std::atomic<bool> g_schlucken{false};

LRESULT CALLBACK tastaturHaken(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_schlucken.load())
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK mausHaken(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && g_schlucken.load())
        return 1;
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<WindowsEingabesperre*>& alleSperren()
{
    static std::vector<WindowsEingabesperre*> sperren;
    return sperren;
}

const SystemUhr& systemUhr()
{
    static const SystemUhr uhr;
    return uhr;
}

} // namespace

// The low-level hooks live on a thread of their own with its own message loop: the system calls
// a hook on the thread that set it and lets the input through when that thread does not answer
// in time, which the GUI thread could not while a tone holds it.
class Eingabehaken {
public:
    // False when the system refused either hook.
    bool einrichten()
    {
        auto ergebnis = m_bereit.get_future();
        m_faden = std::thread([this] { laufen(m_bereit); });
        const bool ok = ergebnis.get();
        if (!ok)
            m_faden.join();
        return ok;
    }

    ~Eingabehaken()
    {
        if (!m_faden.joinable())
            return;
        PostThreadMessageW(m_fadenId.load(), WM_QUIT, 0, 0);
        m_faden.join();
    }

private:
    void laufen(std::promise<bool>& bereit)
    {
        m_fadenId = GetCurrentThreadId();
        MSG nachricht;
        // Makes the thread's message queue, so that WM_QUIT can be posted to it.
        PeekMessageW(&nachricht, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
        HINSTANCE modul = GetModuleHandleW(nullptr);
        HHOOK tastatur = SetWindowsHookExW(WH_KEYBOARD_LL, tastaturHaken, modul, 0);
        HHOOK maus = SetWindowsHookExW(WH_MOUSE_LL, mausHaken, modul, 0);
        if (!tastatur || !maus) {
            if (tastatur)
                UnhookWindowsHookEx(tastatur);
            if (maus)
                UnhookWindowsHookEx(maus);
            bereit.set_value(false);
            return;
        }
        bereit.set_value(true);
        while (GetMessageW(&nachricht, nullptr, 0, 0) > 0) {
            TranslateMessage(&nachricht);
            DispatchMessageW(&nachricht);
        }
        UnhookWindowsHookEx(tastatur);
        UnhookWindowsHookEx(maus);
    }

    // A member, so that it outlives the hook thread's last touch of it.
    std::promise<bool> m_bereit;
    std::thread m_faden;
    std::atomic<DWORD> m_fadenId{0};
};

WindowsEingabesperre::WindowsEingabesperre(QObject* parent)
    : WindowsEingabesperre(systemUhr(), parent)
{
}

WindowsEingabesperre::WindowsEingabesperre(const Uhr& uhr, QObject* parent)
    : QObject(parent), m_uhr(uhr)
{
    m_systemweitErlaubt = qgetenv("KORVELIN_KEINE_SPERRE") != "1";
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            if (gesperrt())
                blockInput(false);
        });
    }
    alleSperren().push_back(this);
}

WindowsEingabesperre::~WindowsEingabesperre()
{
    auto& sperren = alleSperren();
    sperren.erase(std::remove(sperren.begin(), sperren.end(), this), sperren.end());
    if (gesperrt())
        blockInput(false);
}

void WindowsEingabesperre::setzeFenster(QWindow* fenster)
{
    // The lock acts on the whole desktop; the window is not needed to take it.
    m_fenster = fenster;
}

void WindowsEingabesperre::blockInput(bool sperren)
{
    if (sperren == gesperrt())
        return;
    if (sperren) {
        m_zeiten.gesperrtAb(m_uhr.jetzt());
        if (!m_systemweitErlaubt)
            return;
        if (BlockInput(TRUE)) {
            m_art = Art::BlockInput;
            return;
        }
        // Refused (not the foreground's rights, or a system without it): the hooks instead.
        g_schlucken = true;
        auto haken = std::make_unique<Eingabehaken>();
        if (haken->einrichten()) {
            m_haken = std::move(haken);
            m_art = Art::Haken;
        } else {
            g_schlucken = false;
        }
    } else {
        if (m_art == Art::BlockInput)
            BlockInput(FALSE);
        g_schlucken = false;
        m_haken.reset();
        m_art = Art::Keine;
        m_zeiten.freiAb(m_uhr.jetzt());
    }
}

bool WindowsEingabesperre::gesperrt() const
{
    return m_zeiten.gesperrt();
}

bool WindowsEingabesperre::eventFilter(QObject* ziel, QEvent* ereignis)
{
    if (!istSperrbareEingabe(ereignis->type()))
        return QObject::eventFilter(ziel, ereignis);
    const auto* eingabe = static_cast<QInputEvent*>(ereignis);
    const std::uint32_t tick = GetTickCount();
    const std::optional<Zeit> wann =
        eingabe->timestamp() != 0
            ? tickZeitAufMonoton(static_cast<std::uint32_t>(eingabe->timestamp()), tick,
                                 m_uhr.jetzt())
            : std::nullopt;
    if (!m_zeiten.verwerfen(wann))
        return QObject::eventFilter(ziel, ereignis);
    // An accepted shortcut override stops Qt from firing a shortcut for the dropped key.
    if (ereignis->type() == QEvent::ShortcutOverride)
        ereignis->accept();
    return true;
}

void WindowsEingabesperre::alleFreigeben()
{
    for (WindowsEingabesperre* sperre : alleSperren()) {
        if (sperre->gesperrt())
            sperre->blockInput(false);
    }
    // Also whatever the bookkeeping may have missed.
    g_schlucken = false;
    BlockInput(FALSE);
}

} // namespace korvelin
