#pragma once

#include "platform/Laufprioritaet.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace korvelin {

// The system's own thread identity (Linux: the kernel's thread id; Windows: the thread id).
using Fadenkennung = std::int64_t;
Fadenkennung aktuellerFaden();
// A thread of this process by the name the system shows for it (Linux: /proc/self/task/*/comm),
// for threads that libraries start without handing out their identity: the X event reader,
// the sound server client's main loop.
std::optional<Fadenkennung> fadenNamens(const QString& name);

// Raises the registered threads while a run lasts. Linux: real-time scheduling (SCHED_FIFO)
// where RLIMIT_RTPRIO or CAP_SYS_NICE allows it, else through the desktop's RealtimeKit
// service, else a lower nice value where allowed; each thread gets back the policy,
// priority and nice value it had. Each system has its own implementation file; what they
// share is in SystemPrioritaet.cpp.
class SystemPrioritaet final : public Laufprioritaet {
public:
    // Audio above input above the GUI thread: each feeds the next.
    enum class Rolle { Bedienung, Eingabe, Audio };

    SystemPrioritaet();
    // Lowers what is still raised.
    ~SystemPrioritaet() override;
    SystemPrioritaet(const SystemPrioritaet&) = delete;
    SystemPrioritaet& operator=(const SystemPrioritaet&) = delete;

    // A thread to raise. `kennung` is asked at every raise: a thread such as the audio
    // callback may only exist once its stream runs (nothing: not there, left out). `name` is
    // what the description calls it (empty: the role's name), so two threads of one role stay
    // apart.
    void fadenHinzufuegen(Rolle rolle, std::function<std::optional<Fadenkennung>()> kennung,
                          QString name = {});

    void anheben() override;
    void absenken() override;
    bool angehoben() const override { return m_angehoben; }
    Stufe stufe() const override { return m_stufe; }
    QString beschreibung() const override { return m_beschreibung; }
    QString abhilfe() const override;

    struct System;
    // Each system's file makes and destroys its own state.
    struct SystemEntfernen {
        void operator()(System* system) const;
    };

private:
    static System* systemAnlegen();

    struct Faden {
        Rolle rolle;
        std::function<std::optional<Fadenkennung>()> kennung;
        QString name;
    };
    static QString rollenName(Rolle rolle);
    static QString fadenName(const Faden& faden);
    std::vector<Faden> m_faeden;
    std::unique_ptr<System, SystemEntfernen> m_system;
    bool m_angehoben = false;
    Stufe m_stufe = Stufe::Normal;
    QString m_beschreibung = QStringLiteral("normal (noch nicht angehoben)");
};

// The program's timing threads: the calling thread (the GUI thread), the X event reader,
// the audio callback (`audio`, once its stream runs) and the sound server client's loop (same
// role as the callback, under its own name).
void programmFaedenEintragen(SystemPrioritaet& prioritaet,
                             std::function<std::optional<Fadenkennung>()> audio);

} // namespace korvelin
