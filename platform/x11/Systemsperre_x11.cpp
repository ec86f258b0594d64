/*
 * Supplies X11Eingabesperre as the Systemsperre and passes the setup for release at program end to
 * that class.
 */
#include "platform/Systemsperre.h"
#include "platform/x11/X11Eingabesperre.h"

namespace korvelin {

std::unique_ptr<Systemsperre> systemsperreErzeugen()
{
    return std::make_unique<X11Eingabesperre>();
}

bool freigabeBeiProgrammendeEinrichten(QString* fehler)
{
    return X11Eingabesperre::signalFreigabeEinrichten(fehler);
}

} // namespace korvelin
