#include "platform/text/Dateigrenzen.h"

namespace korvelin {

Dateigrenzen DateigrenzenDesSystems()
{
#ifdef Q_OS_WIN
    // MAX_PATH; a program whose manifest and system enable long paths may raise it to 32767.
    return {QStringLiteral("Windows"), true, 255, 260};
#else
    // NAME_MAX and PATH_MAX of Linux, in bytes of the UTF-8 file names Qt writes.
    return {QStringLiteral("Linux"), false, 255, 4096};
#endif
}

} // namespace korvelin
