// Asks the top-level window of the given title to close, as a window manager's close button
// does: a WM_DELETE_WINDOW client message. Exit 0 when such a window was found, 1 otherwise.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Depth-first search that tests a window before its children and stops at the first exact,
// case-sensitive title match; 0 means no match in this subtree. Started at the root, it also
// reaches windows that a window manager has put inside frames.
Window suchen(Display* anzeige, Window fenster, const std::string& titel)
{
    char* name = nullptr;
    if (XFetchName(anzeige, fenster, &name) && name) {
        // Compared before XFree, because the string is gone afterwards.
        const bool gleich = titel == name;
        XFree(name);
        if (gleich)
            return fenster;
    }
    Window wurzel = 0;
    Window eltern = 0;
    Window* kinder = nullptr;
    unsigned int anzahl = 0;
    if (!XQueryTree(anzeige, fenster, &wurzel, &eltern, &kinder, &anzahl))
        return 0;
    Window gefunden = 0;
    for (unsigned int i = 0; i < anzahl && !gefunden; ++i)
        gefunden = suchen(anzeige, kinder[i], titel);
    if (kinder)
        XFree(kinder);
    return gefunden;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: fensterschliessen TITEL\n");
        // 2 keeps a wrong call, and below a missing display, apart from 1 for a title not found.
        return 2;
    }
    Display* anzeige = XOpenDisplay(nullptr);
    if (!anzeige) {
        std::fprintf(stderr, "Keine Verbindung zum X-Server\n");
        return 2;
    }
    const Window fenster = suchen(anzeige, DefaultRootWindow(anzeige), argv[1]);
    if (!fenster) {
        XCloseDisplay(anzeige);
        std::printf("nicht gefunden\n");
        return 1;
    }
    XEvent ereignis;
    std::memset(&ereignis, 0, sizeof ereignis);
    ereignis.xclient.type = ClientMessage;
    ereignis.xclient.window = fenster;
    ereignis.xclient.message_type = XInternAtom(anzeige, "WM_PROTOCOLS", False);
    // Format 32 means the message carries the longs of data.l, so the atom and the timestamp go
    // there.
    ereignis.xclient.format = 32;
    ereignis.xclient.data.l[0] = static_cast<long>(XInternAtom(anzeige, "WM_DELETE_WINDOW", False));
    ereignis.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers to the client that created the window, whatever
    // events it has selected.
    XSendEvent(anzeige, fenster, False, NoEventMask, &ereignis);
    XSync(anzeige, False);
    XCloseDisplay(anzeige);
    std::printf("geschlossen\n");
    return 0;
}
