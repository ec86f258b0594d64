#pragma once

namespace korvelin {

// Makes the process's character set UTF-8 where the environment names none or another
// (the POSIX locale of a bare system, a container, a service). Qt and the X libraries then
// turn umlauts in window titles and typed text into the right bytes. Only the character set
// changes; numbers and dates keep the user's regional format. Call right after the
// QApplication is made (which sets the locale from the environment) and before any window.
void Utf8Zeichensatz();

} // namespace korvelin
