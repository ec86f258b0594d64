#include "dienste/Sitzung.h"

namespace korvelin {

// Windows has neither a Wayland nor an X display.
Anzeigeserver anzeigeserver(const QProcessEnvironment&)
{
    return {};
}

} // namespace korvelin
