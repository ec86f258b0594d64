/*
 * Holds the list of threads to raise and the names they are described by; the system's own
 * implementation walks the list in the order of registration.
 */
#include "dienste/SystemPrioritaet.h"

namespace korvelin {

SystemPrioritaet::SystemPrioritaet() : m_system(systemAnlegen()) {}

SystemPrioritaet::~SystemPrioritaet()
{
    // Has to happen here, while m_system still exists with the values to restore.
    absenken();
}

void SystemPrioritaet::fadenHinzufuegen(Rolle rolle,
                                        std::function<std::optional<Fadenkennung>()> kennung,
                                        QString name)
{
    m_faeden.push_back({rolle, std::move(kennung), std::move(name)});
}

QString SystemPrioritaet::rollenName(Rolle rolle)
{
    switch (rolle) {
    case Rolle::Audio:
        return QStringLiteral("Audio");
    case Rolle::Eingabe:
        return QStringLiteral("Eingabe");
    default:
        return QStringLiteral("Bedienung");
    }
}

QString SystemPrioritaet::fadenName(const Faden& faden)
{
    return faden.name.isEmpty() ? rollenName(faden.rolle) : faden.name;
}

} // namespace korvelin
