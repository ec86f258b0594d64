/*
 * Replaces ALSA's error handler with a silent one, and separately sends the whole process's
 * stderr, other threads' included, to /dev/null while one call runs.
 */
#include "ton/AudioRuhe.h"

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace korvelin {

namespace {

// ALSA's handler has C varargs; everything is dropped.
void alsaStumm(const char*, int, const char*, int, const char*, ...) {}

} // namespace

void audioMeldungenStummschalten()
{
    snd_lib_error_set_handler(&alsaStumm);
}

void ohneFehlerausgabe(const std::function<void()>& aufruf)
{
    std::fflush(stderr);
    const int gesichert = ::dup(STDERR_FILENO);
    const int nichts = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    // Without a saved copy to restore from, stderr stays as it is and the call still runs.
    const bool umgeleitet = gesichert >= 0 && nichts >= 0 && ::dup2(nichts, STDERR_FILENO) >= 0;
    if (nichts >= 0)
        ::close(nichts);
    aufruf();
    if (umgeleitet) {
        // Anything still buffered must go to /dev/null before the old stderr returns.
        std::fflush(stderr);
        ::dup2(gesichert, STDERR_FILENO);
    }
    if (gesichert >= 0)
        ::close(gesichert);
}

} // namespace korvelin
