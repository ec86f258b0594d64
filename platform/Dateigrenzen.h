#pragma once

#include <QString>

namespace korvelin {

// What the file system of the running system allows for names and paths.
struct Dateigrenzen {
    QString system;
    // Lengths counted in UTF-16 units (Windows) instead of UTF-8 bytes (Linux).
    bool utf16 = false;
    int hoechstensName = 255;
    // A whole path with its terminating NUL; 0 for none.
    int hoechstensPfad = 4096;
};

Dateigrenzen DateigrenzenDesSystems();

} // namespace korvelin
