#include "platform/Dateigrenzen.h"

namespace korvelin {

Dateigrenzen DateigrenzenDesSystems()
{
    // NAME_MAX and PATH_MAX of Linux, in bytes of the UTF-8 file names Qt writes.
    return {QStringLiteral("Linux"), false, 255, 4096};
}

} // namespace korvelin
