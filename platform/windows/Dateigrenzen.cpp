#include "platform/Dateigrenzen.h"

#include <windows.h>

namespace korvelin {

Dateigrenzen DateigrenzenDesSystems()
{
    // Under wine the files land on the Linux file system, in UTF-8 names of at most 255 bytes;
    // counted in UTF-8 bytes, a name also stays within Windows' 255 UTF-16 units.
    if (GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version"))
        return {QStringLiteral("Windows (wine)"), false, 255, 260};
    // MAX_PATH; a program whose manifest and system enable long paths may raise it to 32767.
    return {QStringLiteral("Windows"), true, 255, 260};
}

} // namespace korvelin
