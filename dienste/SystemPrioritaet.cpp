#include "dienste/SystemPrioritaet.h"

namespace korvelin {

SystemPrioritaet::SystemPrioritaet() : m_system(systemAnlegen()) {}

SystemPrioritaet::~SystemPrioritaet()
{
    absenken();
}

void SystemPrioritaet::fadenHinzufuegen(Rolle rolle,
                                        std::function<std::optional<Fadenkennung>()> kennung)
{
    m_faeden.push_back({rolle, std::move(kennung)});
}

} // namespace korvelin
