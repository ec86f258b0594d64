// Tells whether another X client holds the keyboard: tries to grab it on the root window of
// $DISPLAY. Prints "frei" and exits 0 when the grab succeeds (and lets go again), "gesperrt" and
// exits 1 when the keyboard stays grabbed or frozen by someone else, exits 2 on other errors.
// Usage: xgriff [--warte MS]   (how long a refused grab is retried; default 500, 0 = once)
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv)
{
    long warteMs = 500;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--warte") == 0 && i + 1 < argc) {
            warteMs = std::strtol(argv[++i], nullptr, 10);
        } else {
            std::fprintf(stderr, "Aufruf: xgriff [--warte MS]\n");
            return 2;
        }
    }
    Display* anzeige = XOpenDisplay(nullptr);
    if (!anzeige) {
        std::fprintf(stderr, "xgriff: keine Verbindung zum X-Server\n");
        return 2;
    }
    const auto schluss = std::chrono::steady_clock::now() + std::chrono::milliseconds(warteMs);
    int ergebnis = 0;
    for (;;) {
        ergebnis = XGrabKeyboard(anzeige, DefaultRootWindow(anzeige), False, GrabModeAsync,
                                 GrabModeAsync, CurrentTime);
        if (ergebnis != AlreadyGrabbed && ergebnis != GrabFrozen)
            break;
        if (std::chrono::steady_clock::now() >= schluss)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    int rc = 2;
    if (ergebnis == GrabSuccess) {
        XUngrabKeyboard(anzeige, CurrentTime);
        XSync(anzeige, False);
        std::puts("frei");
        rc = 0;
    } else if (ergebnis == AlreadyGrabbed || ergebnis == GrabFrozen) {
        std::puts("gesperrt");
        rc = 1;
    } else {
        std::fprintf(stderr, "xgriff: XGrabKeyboard meldet %d\n", ergebnis);
    }
    XCloseDisplay(anzeige);
    return rc;
}
