#include "dienste/SystemPrioritaet.h"

#include <QStringList>

#include <windows.h>

namespace korvelin {

namespace {

// In the high priority class both come to base priority 15: above every thread of a program
// in the normal class (at most 10 outside the foreground boost), below the real-time class.
int wunsch(SystemPrioritaet::Rolle rolle)
{
    return rolle == SystemPrioritaet::Rolle::Audio ? THREAD_PRIORITY_TIME_CRITICAL
                                                   : THREAD_PRIORITY_HIGHEST;
}

QString klassenName(DWORD klasse)
{
    switch (klasse) {
    case REALTIME_PRIORITY_CLASS:
        return QStringLiteral("REALTIME_PRIORITY_CLASS");
    case HIGH_PRIORITY_CLASS:
        return QStringLiteral("HIGH_PRIORITY_CLASS");
    case ABOVE_NORMAL_PRIORITY_CLASS:
        return QStringLiteral("ABOVE_NORMAL_PRIORITY_CLASS");
    case BELOW_NORMAL_PRIORITY_CLASS:
        return QStringLiteral("BELOW_NORMAL_PRIORITY_CLASS");
    case IDLE_PRIORITY_CLASS:
        return QStringLiteral("IDLE_PRIORITY_CLASS");
    default:
        return QStringLiteral("NORMAL_PRIORITY_CLASS");
    }
}

QString fadenPrioritaetName(int prioritaet)
{
    switch (prioritaet) {
    case THREAD_PRIORITY_TIME_CRITICAL:
        return QStringLiteral("TIME_CRITICAL");
    case THREAD_PRIORITY_HIGHEST:
        return QStringLiteral("HIGHEST");
    case THREAD_PRIORITY_ABOVE_NORMAL:
        return QStringLiteral("ABOVE_NORMAL");
    case THREAD_PRIORITY_NORMAL:
        return QStringLiteral("NORMAL");
    default:
        return QString::number(prioritaet);
    }
}

} // namespace

struct SystemPrioritaet::System {
    struct Vorher {
        HANDLE faden;
        int prioritaet;
    };
    std::vector<Vorher> vorher;
    DWORD klasseVorher = 0; // 0: the class was not changed
};

Fadenkennung aktuellerFaden()
{
    return static_cast<Fadenkennung>(GetCurrentThreadId());
}

// The threads that Qt and PortAudio start on Windows are reached by their identity (the audio
// callback notes its own); Windows keeps no names that would find others.
std::optional<Fadenkennung> fadenNamens(const QString&)
{
    return std::nullopt;
}

SystemPrioritaet::System* SystemPrioritaet::systemAnlegen()
{
    return new System();
}

void SystemPrioritaet::SystemEntfernen::operator()(System* system) const
{
    delete system;
}

// The high priority class, not the real-time one: real-time needs administrator rights and
// would hold off the system's own input and disk threads, which the run needs as well.
void SystemPrioritaet::anheben()
{
    if (m_angehoben)
        return;
    m_angehoben = true;
    m_system->vorher.clear();
    m_system->klasseVorher = 0;
    const HANDLE prozess = GetCurrentProcess();
    const DWORD klasse = GetPriorityClass(prozess);
    bool klasseErhoeht = klasse == HIGH_PRIORITY_CLASS || klasse == REALTIME_PRIORITY_CLASS;
    if (!klasseErhoeht && klasse != 0 && SetPriorityClass(prozess, HIGH_PRIORITY_CLASS)) {
        m_system->klasseVorher = klasse;
        klasseErhoeht = true;
    }

    QStringList teile{QStringLiteral("Prozess: %1").arg(klassenName(GetPriorityClass(prozess)))};
    bool irgendeiner = false;
    for (const Faden& f : m_faeden) {
        const std::optional<Fadenkennung> kennung = f.kennung ? f.kennung() : std::nullopt;
        const HANDLE faden = kennung ? OpenThread(THREAD_QUERY_INFORMATION | THREAD_SET_INFORMATION,
                                                  FALSE, static_cast<DWORD>(*kennung))
                                     : nullptr;
        const int vorher = faden ? GetThreadPriority(faden) : THREAD_PRIORITY_ERROR_RETURN;
        if (vorher == THREAD_PRIORITY_ERROR_RETURN) {
            if (faden)
                CloseHandle(faden);
            teile << QStringLiteral("%1: nicht vorhanden").arg(fadenName(f));
            continue;
        }
        int jetzt = vorher;
        if (vorher < wunsch(f.rolle) && SetThreadPriority(faden, wunsch(f.rolle))) {
            jetzt = GetThreadPriority(faden);
            m_system->vorher.push_back({faden, vorher});
        } else {
            // Already as high (the audio library may raise its thread itself), or refused.
            CloseHandle(faden);
        }
        irgendeiner = irgendeiner || jetzt >= wunsch(f.rolle);
        teile << QStringLiteral("%1: %2%3")
                     .arg(fadenName(f), fadenPrioritaetName(jetzt),
                          jetzt < wunsch(f.rolle) ? QStringLiteral(", nicht gewährt") : QString());
    }
    m_stufe = klasseErhoeht || irgendeiner ? Stufe::Erhoeht : Stufe::Normal;
    m_beschreibung = QStringLiteral("%1 (%2)").arg(m_stufe == Stufe::Erhoeht
                                                       ? QStringLiteral("erhöht")
                                                       : QStringLiteral("normal, nicht gewährt"),
                                                   teile.join(QStringLiteral("; ")));
}

void SystemPrioritaet::absenken()
{
    if (!m_angehoben)
        return;
    m_angehoben = false;
    for (const System::Vorher& v : m_system->vorher) {
        SetThreadPriority(v.faden, v.prioritaet);
        CloseHandle(v.faden);
    }
    m_system->vorher.clear();
    if (m_system->klasseVorher != 0)
        SetPriorityClass(GetCurrentProcess(), m_system->klasseVorher);
    m_system->klasseVorher = 0;
}

QString SystemPrioritaet::abhilfe() const
{
    if (!m_angehoben || m_stufe != Stufe::Normal)
        return {};
    return QStringLiteral(
        "Windows gewährte keine höhere Priorität: eine Richtlinie des Rechners (etwa eines "
        "Virenscanners oder der Domäne) beschränkt sie; die Verwaltung des Rechners kann sie für "
        "korvelin.exe aufheben.");
}

void programmFaedenEintragen(SystemPrioritaet& prioritaet,
                             std::function<std::optional<Fadenkennung>()> audio)
{
    const Fadenkennung gui = aktuellerFaden();
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung,
                                [gui] { return std::optional(gui); });
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio, std::move(audio));
}

} // namespace korvelin
