/*
 * Keeps the priority interface usable without changing any thread: raising and lowering only
 * update the reported state, while threads can still be registered by role.
 */
#include "dienste/SystemPrioritaet.h"

#include <thread>

namespace korvelin {

// Systems without an implementation of their own keep the normal priority.
struct SystemPrioritaet::System {};

Fadenkennung aktuellerFaden()
{
    // A hash serves for comparing threads, not as a number for system calls.
    return static_cast<Fadenkennung>(std::hash<std::thread::id>{}(std::this_thread::get_id()));
}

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
    // Deletion needs the complete type, so it stands after the definition of System.
    delete system;
}

void SystemPrioritaet::anheben()
{
    m_angehoben = true;
    m_stufe = Stufe::Normal;
    m_beschreibung = QStringLiteral("normal (auf diesem System nicht umgesetzt)");
}

void SystemPrioritaet::absenken()
{
    // Level and description keep what anheben() set.
    m_angehoben = false;
}

QString SystemPrioritaet::abhilfe() const
{
    return {};
}

void programmFaedenEintragen(SystemPrioritaet& prioritaet,
                             std::function<std::optional<Fadenkennung>()> audio)
{
    // Read now, not inside the lambda, so this must run on the GUI thread; whoever calls the
    // lambda later still gets that thread.
    const Fadenkennung gui = aktuellerFaden();
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Bedienung,
                                [gui] { return std::optional(gui); });
    // Looked up at each call, and here without a result.
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Eingabe,
                                [] { return fadenNamens(QStringLiteral("QXcbEventQueue")); });
    prioritaet.fadenHinzufuegen(SystemPrioritaet::Rolle::Audio, std::move(audio));
    prioritaet.fadenHinzufuegen(
        SystemPrioritaet::Rolle::Audio, [] { return fadenNamens(QStringLiteral("threaded-ml")); },
        QStringLiteral("Tonserver-Schleife"));
}

} // namespace korvelin
