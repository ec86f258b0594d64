// Sends raw key presses to $DISPLAY through XTest, by keycode, so that no modifier is changed
// behind the caller's back (xdotool switches NumLock by itself for keypad keys).
// Usage: xtaste [--numlock an|aus] [--abstand MS] [KEYCODE | +KEYCODE | -KEYCODE]...
//   KEYCODE press and release, +KEYCODE press only, -KEYCODE release only.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

int main(int argc, char** argv)
{
    Display* anzeige = XOpenDisplay(nullptr);
    if (!anzeige) {
        std::fprintf(stderr, "xtaste: keine Verbindung zum X-Server\n");
        return 2;
    }
    int ereignis = 0, fehler = 0, haupt = 0, neben = 0;
    if (!XTestQueryExtension(anzeige, &ereignis, &fehler, &haupt, &neben)) {
        std::fprintf(stderr, "xtaste: der X-Server kennt XTest nicht\n");
        return 2;
    }
    long abstandMs = 0;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--numlock") == 0 && i + 1 < argc) {
            const bool an = std::strcmp(argv[++i], "an") == 0;
            const unsigned maske = XkbKeysymToModifiers(anzeige, XK_Num_Lock);
            XkbLockModifiers(anzeige, XkbUseCoreKbd, maske, an ? maske : 0);
        } else if (std::strcmp(a, "--abstand") == 0 && i + 1 < argc) {
            abstandMs = std::strtol(argv[++i], nullptr, 10);
        } else {
            const bool nurDruck = a[0] == '+';
            const bool nurLoslassen = a[0] == '-';
            const long code = std::strtol(a + (nurDruck || nurLoslassen ? 1 : 0), nullptr, 10);
            if (code < 8 || code > 255) {
                std::fprintf(stderr, "xtaste: ungültiger Keycode %s\n", a);
                return 2;
            }
            if (!nurLoslassen)
                XTestFakeKeyEvent(anzeige, static_cast<unsigned>(code), True, CurrentTime);
            if (!nurDruck)
                XTestFakeKeyEvent(anzeige, static_cast<unsigned>(code), False, CurrentTime);
        }
        XSync(anzeige, False);
        if (abstandMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(abstandMs));
    }
    XCloseDisplay(anzeige);
    return 0;
}
