#include "ton/AudioRuhe.h"

namespace korvelin {

// Elsewhere the audio back ends do not print on start-up.
void audioMeldungenStummschalten() {}

void ohneFehlerausgabe(const std::function<void()>& aufruf)
{
    aufruf();
}

} // namespace korvelin
