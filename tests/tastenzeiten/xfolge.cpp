// Sends a sequence of raw key events to $DISPLAY through XTest and prints, for every key press,
// when it was sent on the monotonic clock, the clock the X server stamps its events with.
// Usage: xfolge [--numlock an|aus] SCHRITT...
//   KEYCODE press and release, +KEYCODE press only, -KEYCODE release only,
//   w:MS wait MS milliseconds after the previous step was sent.
// Output, one line per press: KEYCODE VOR_NS NACH_NS, the clock read just before the request and
// just after the server confirmed it; the server's stamp lies between the two. One line per
// release the same way, its keycode written with a leading "-".
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

long long monotonNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

// Sleeps until an absolute point on the monotonic clock, so waits do not add up drift.
void schlafenBis(long long ns)
{
    timespec ziel{};
    ziel.tv_sec = static_cast<time_t>(ns / 1'000'000'000LL);
    ziel.tv_nsec = static_cast<long>(ns % 1'000'000'000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ziel, nullptr) != 0) {
    }
}

bool keycodeLesen(const char* text, unsigned& code)
{
    char* ende = nullptr;
    const long wert = std::strtol(text, &ende, 10);
    if (ende == text || *ende != '\0' || wert < 8 || wert > 255)
        return false;
    code = static_cast<unsigned>(wert);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Display* anzeige = XOpenDisplay(nullptr);
    if (!anzeige) {
        std::fprintf(stderr, "xfolge: keine Verbindung zum X-Server\n");
        return 2;
    }
    int ereignis = 0, fehler = 0, haupt = 0, neben = 0;
    if (!XTestQueryExtension(anzeige, &ereignis, &fehler, &haupt, &neben)) {
        std::fprintf(stderr, "xfolge: der X-Server kennt XTest nicht\n");
        XCloseDisplay(anzeige);
        return 2;
    }
    long long letzterSchritt = monotonNs();
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--numlock") == 0 && i + 1 < argc) {
            const bool an = std::strcmp(argv[++i], "an") == 0;
            const unsigned maske = XkbKeysymToModifiers(anzeige, XK_Num_Lock);
            XkbLockModifiers(anzeige, XkbUseCoreKbd, maske, an ? maske : 0);
            XSync(anzeige, False);
            continue;
        }
        if (std::strncmp(a, "w:", 2) == 0) {
            char* ende = nullptr;
            const long ms = std::strtol(a + 2, &ende, 10);
            if (ende == a + 2 || *ende != '\0' || ms < 0) {
                std::fprintf(stderr, "xfolge: ungültige Wartezeit %s\n", a);
                XCloseDisplay(anzeige);
                return 2;
            }
            schlafenBis(letzterSchritt + ms * 1'000'000LL);
            continue;
        }
        const bool nurDruck = a[0] == '+';
        const bool nurLoslassen = a[0] == '-';
        unsigned code = 0;
        if (!keycodeLesen(a + (nurDruck || nurLoslassen ? 1 : 0), code)) {
            std::fprintf(stderr, "xfolge: ungültiger Keycode %s\n", a);
            XCloseDisplay(anzeige);
            return 2;
        }
        const long long vor = monotonNs();
        if (!nurLoslassen) {
            XTestFakeKeyEvent(anzeige, code, True, CurrentTime);
            XSync(anzeige, False);
            std::printf("%u %lld %lld\n", code, vor, monotonNs());
        }
        if (!nurDruck) {
            const long long losVor = monotonNs();
            XTestFakeKeyEvent(anzeige, code, False, CurrentTime);
            XSync(anzeige, False);
            std::printf("-%u %lld %lld\n", code, losVor, monotonNs());
        }
        letzterSchritt = vor;
    }
    std::fflush(stdout);
    XCloseDisplay(anzeige);
    return 0;
}
