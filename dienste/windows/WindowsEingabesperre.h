#pragma once

#include "platform/Sperrzeiten.h"
#include "platform/Systemsperre.h"
#include "platform/Uhr.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QWindow;

namespace korvelin {

class Eingabehaken;

// The input lock on Windows: BlockInput where the system grants it (it needs the program to run
// with the rights of the foreground), otherwise low-level keyboard and mouse hooks on a thread of
// their own, which swallow every key and click of the desktop while the lock holds, also while
// the GUI thread sits in a tone. An application event filter drops what reached our own queue
// while the lock held, by the event's own time stamp, as on X11. The system ends both with the
// process, so no crash leaves the desktop locked. KORVELIN_KEINE_SPERRE=1 leaves out both for
// developers at a breakpoint.
class WindowsEingabesperre final : public QObject, public Systemsperre {
    Q_OBJECT
public:
    explicit WindowsEingabesperre(QObject* parent = nullptr);
    explicit WindowsEingabesperre(const Uhr& uhr, QObject* parent = nullptr);
    ~WindowsEingabesperre() override;

    void setzeFenster(QWindow* fenster) override;
    void blockInput(bool sperren) override;
    bool gesperrt() const override;
    bool systemweitGesperrt() const override { return m_art != Art::Keine; }

    // How the lock holds right now.
    enum class Art { Keine, BlockInput, Haken };
    Art art() const { return m_art; }

    // Releases every lock of this process, for the program's last ways out.
    static void alleFreigeben();

protected:
    bool eventFilter(QObject* ziel, QEvent* ereignis) override;

private:
    const Uhr& m_uhr;
    QPointer<QWindow> m_fenster;
    Sperrzeiten m_zeiten;
    bool m_systemweitErlaubt = true;
    Art m_art = Art::Keine;
    std::unique_ptr<Eingabehaken> m_haken;
};

} // namespace korvelin
