#pragma once

#include <functional>

namespace korvelin {

// Keeps the audio libraries' start-up chatter off the terminal: installs a silent error
// handler where the sound system has one, and runs `aufruf` with the standard error stream
// sent nowhere, for libraries that print anyway while they probe their back ends.
void audioMeldungenStummschalten();
void ohneFehlerausgabe(const std::function<void()>& aufruf);

} // namespace korvelin
