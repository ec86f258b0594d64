#include "platform/Zeichensatz.h"

#include <clocale>
#include <cstring>
#include <initializer_list>
#include <langinfo.h>

namespace korvelin {

namespace {

bool istUtf8(const char* name)
{
    return name && (std::strcmp(name, "UTF-8") == 0 || std::strcmp(name, "utf8") == 0);
}

} // namespace

void Utf8Zeichensatz()
{
    std::setlocale(LC_ALL, "");
    if (istUtf8(nl_langinfo(CODESET)))
        return;
    // C.UTF-8 is part of the C library on Debian; the other names are its spellings elsewhere.
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
        if (std::setlocale(LC_CTYPE, name) && istUtf8(nl_langinfo(CODESET)))
            return;
    }
}

} // namespace korvelin
