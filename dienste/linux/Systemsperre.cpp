/*
 * Binds the general factory functions to their X11 classes: callers receive the interfaces and own
 * the objects, while the program-end release forwards to a static method.
 */
#include "dienste/Systemdienste.h"
#include "dienste/linux/X11Eingabesperre.h"
#include "dienste/linux/X11Eingabevorrang.h"

namespace korvelin {

std::unique_ptr<Systemsperre> systemsperreErzeugen()
{
    return std::make_unique<X11Eingabesperre>();
}

std::unique_ptr<Systemvorrang> systemvorrangErzeugen()
{
    return std::make_unique<X11Eingabevorrang>();
}

bool freigabeBeiProgrammendeEinrichten(QString* fehler)
{
    return X11Eingabesperre::signalFreigabeEinrichten(fehler);
}

} // namespace korvelin
