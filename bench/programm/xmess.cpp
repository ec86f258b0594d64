// An external X client that measures the program as a user meets it.
//   xmess start N PROGRAMM       process start to the setup window mapped and painted, N times
//   xmess punkte N               key-to-dot latency over N keys in the open trial window
//   xmess salve N TASTENZEITEN   N keys as fast as the server takes them in one test interval;
//                                then compares the keystroke-times file with what was sent
// "punkte" and "salve" expect the trial window in its ready state and press ENTER themselves.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Uhr = std::chrono::steady_clock;

// Keeps the fraction, so 1500 microseconds come out as 1.5.
double ms(Uhr::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Nearest-rank quantile without interpolation: the value at rank ceil(q * n), counted from 1. With
// 10 values and q = 0.5 that is index 4, the lower of the two middle values. The vector is taken
// by copy, so sorting leaves the caller's order alone.
double quantil(std::vector<double> v, double q)
{
    // punkte() gets here when no key changed the picture; its median and 95 % columns then print
    // as nan.
    if (v.empty())
        return std::nan("");
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(std::ceil(q * double(v.size())) - 1);
    return v[std::min(i, v.size() - 1)];
}

// Tries WM_NAME first and _NET_WM_NAME second; a window with neither yields an empty string, which
// matches no name searched for here. Both Xlib buffers belong to the caller and are freed after
// copying.
std::string fenstername(Display* d, Window w)
{
    char* n = nullptr;
    std::string s;
    if (XFetchName(d, w, &n) && n) {
        s = n;
        XFree(n);
        return s;
    }
    XTextProperty p{};
    const Atom netName = XInternAtom(d, "_NET_WM_NAME", False);
    if (XGetTextProperty(d, w, &p, netName) && p.value) {
        s.assign(reinterpret_cast<const char*>(p.value), p.nitems);
        XFree(p.value);
    }
    return s;
}

// A mapped top-level window (a child of the root) of that name.
Window findeFenster(Display* d, const std::string& gesucht)
{
    // The first match in the server's child list wins. Only direct children of the root are looked
    // at, so a client that a window manager has put inside a frame window is not found under its
    // own name.
    Window wurzel = 0, eltern = 0, *kinder = nullptr;
    unsigned n = 0;
    Window treffer = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &wurzel, &eltern, &kinder, &n))
        return 0;
    for (unsigned i = 0; i < n && !treffer; ++i) {
        // A window can vanish between the tree query and this one. The call then returns 0 and the
        // loop moves on, provided stillerFehler is installed.
        XWindowAttributes a{};
        if (XGetWindowAttributes(d, kinder[i], &a) && a.map_state == IsViewable &&
            fenstername(d, kinder[i]) == gesucht)
            treffer = kinder[i];
    }
    if (kinder)
        XFree(kinder);
    return treffer;
}

// Pixels lie row by row without padding: (x, y) is px[y * b + x], and px holds b * h entries.
struct Bild {
    int b = 0, h = 0;
    std::vector<unsigned long> px;
};

// Copies a rectangle of the window into `aus`. XGetImage fails if the window is not viewable or
// the rectangle reaches outside it; `aus` then keeps its old content and the result is false.
bool holen(Display* d, Window w, int x, int y, int b, int h, Bild& aus)
{
    XImage* img = XGetImage(d, w, x, y, static_cast<unsigned>(b), static_cast<unsigned>(h),
                            AllPlanes, ZPixmap);
    if (!img)
        return false;
    aus.b = b;
    aus.h = h;
    aus.px.resize(static_cast<std::size_t>(b) * static_cast<std::size_t>(h));
    // Short cut for the usual 32-bit layout, since XGetPixel per pixel would slow the polling
    // loops. Rows are stepped by bytes_per_line because the server may pad them. The mask drops
    // the top byte, which carries no colour and could make equal colours look different.
    if (img->bits_per_pixel == 32) {
        for (int j = 0; j < h; ++j) {
            const auto* zeile =
                reinterpret_cast<const std::uint32_t*>(img->data + j * img->bytes_per_line);
            for (int i = 0; i < b; ++i)
                aus.px[static_cast<std::size_t>(j * b + i)] = zeile[i] & 0xffffffu;
        }
    } else {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < b; ++i)
                aus.px[static_cast<std::size_t>(j * b + i)] = XGetPixel(img, i, j);
    }
    XDestroyImage(img);
    return true;
}

int fehlerZaehler = 0;
// Xlib's default handler ends the process on a protocol error. Returning instead lets the failed
// call report through its return value, which the loops need while windows come and go.
int stillerFehler(Display*, XErrorEvent*)
{
    ++fehlerZaehler;
    return 0;
}

// Press and release with no delay (CurrentTime is 0 here). Both only sit in the client's output
// buffer until the caller flushes or syncs.
void taste(Display* d, KeyCode code)
{
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
}

// ---- start ------------------------------------------------------------------------------

// The colour that covers most of the window once it is painted (its background).
bool bemalt(const Bild& bild, unsigned long& grund, bool grundBekannt)
{
    // Works in two modes. With grundBekannt false, any picture of at least two colours passes and
    // its most frequent colour is stored in `grund`. With it true, `grund` is only read: it must
    // be the most frequent colour and cover more than half the area, so of 100 pixels 51 pass and
    // 50 do not.
    std::map<unsigned long, std::size_t> haeufig;
    for (auto p : bild.px)
        ++haeufig[p];
    // A single colour means that nothing has been drawn on the background yet.
    if (haeufig.size() < 2)
        return false;
    auto meist = std::max_element(haeufig.begin(), haeufig.end(),
                                  [](const auto& a, const auto& b) { return a.second < b.second; });
    if (!grundBekannt) {
        grund = meist->first;
        return true;
    }
    return meist->first == grund && meist->second * 2 > bild.px.size();
}

// Each run forks the program, waits for its window to map, polls the picture until bemalt()
// accepts it, then ends the child and collects its memory use. Run 0 only supplies the reference
// colour, so n + 1 starts give n values. Returns 2 without a display and 1 as soon as a measured
// run finds no painted window.
int start(int n, const char* programm)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    XSetErrorHandler(stillerFehler);
    std::vector<double> zeiten, rss;
    unsigned long grund = 0;
    bool grundBekannt = false;
    // One run unmeasured: it learns the painted background colour and warms the file cache.
    for (int lauf = 0; lauf <= n; ++lauf) {
        // The root must be watched before the fork, or a fast child could map its window unseen.
        // The sync with True also throws away events left over from the run before.
        XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
        XSync(d, True);
        // Taken before fork(), so process creation and loading count as start time.
        const auto t0 = Uhr::now();
        const pid_t kind = fork();
        // The child shares the parent's X connection and must not use it. _exit() skips the exit
        // handlers and the copied stdio buffers. If execl fails, the parent sees no window and
        // waits out its 20 seconds.
        if (kind == 0) {
            execl(programm, programm, static_cast<char*>(nullptr));
            _exit(127);
        }
        Window fenster = 0;
        double gemessen = -1;
        const auto grenze = t0 + std::chrono::seconds(20);
        while (Uhr::now() < grenze && gemessen < 0) {
            // XPending keeps XNextEvent from blocking, so the time limit stays in force. Once the
            // window is found, further events stay queued until the next run discards them.
            while (!fenster && XPending(d)) {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type == MapNotify && fenstername(d, e.xmap.window) == "Korvelin")
                    fenster = e.xmap.window;
            }
            if (fenster) {
                XWindowAttributes a{};
                Bild bild;
                // The size is asked for anew on each pass, as the window may still be resized
                // after mapping. A failed read simply leads to another try.
                if (XGetWindowAttributes(d, fenster, &a) &&
                    holen(d, fenster, 0, 0, a.width, a.height, bild) &&
                    bemalt(bild, grund, grundBekannt || lauf > 0)) {
                    // Includes the picture transfer and the colour count, and the 200 microsecond
                    // pause between two looks limits the resolution.
                    gemessen = ms(Uhr::now() - t0);
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (lauf == 0) {
            // Fully painted after a second: this image's background is the reference.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            XWindowAttributes a{};
            Bild bild;
            // Replaces the colour learned at first sight, which may come from a half-painted
            // window.
            if (fenster && XGetWindowAttributes(d, fenster, &a) &&
                holen(d, fenster, 0, 0, a.width, a.height, bild))
                bemalt(bild, grund, false);
            grundBekannt = true;
        }
        XSelectInput(d, DefaultRootWindow(d), NoEventMask);
        kill(kind, SIGTERM);
        int status = 0;
        rusage nutzung{};
        // wait4 reaps this one child and returns its own usage, so the peak memory of one run does
        // not mix with that of the others. It blocks until the child has ended.
        wait4(kind, &status, 0, &nutzung);
        if (lauf == 0)
            continue;
        // Tested only after wait4, so a failed run leaves no child behind.
        if (gemessen < 0) {
            std::printf("FEHLER: Setup-Fenster in Lauf %d nicht bemalt\n", lauf);
            return 1;
        }
        zeiten.push_back(gemessen);
        // Linux gives ru_maxrss in KiB; the division turns it into MiB.
        rss.push_back(double(nutzung.ru_maxrss) / 1024.0);
    }
    std::printf("%-40s %6s | %8s %8s %8s\n", "Start bis Setup-Fenster bemalt", "Anzahl", "median",
                "min", "max");
    std::printf("%-40s %6zu | %8.1f %8.1f %8.1f  ms\n", "", zeiten.size(), quantil(zeiten, 0.5),
                *std::min_element(zeiten.begin(), zeiten.end()),
                *std::max_element(zeiten.begin(), zeiten.end()));
    std::printf("%-40s %6zu | %8.1f %8.1f %8.1f  MB\n", "Spitzen-RSS bis dahin", rss.size(),
                quantil(rss, 0.5), *std::min_element(rss.begin(), rss.end()),
                *std::max_element(rss.begin(), rss.end()));
    XCloseDisplay(d);
    return 0;
}

// ---- shared: the ready trial window ------------------------------------------------------

Window versuchsfenster(Display* d)
{
    // 400 tries 25 ms apart, so it gives up after a little more than 10 seconds.
    for (int i = 0; i < 400; ++i) {
        if (Window w = findeFenster(d, "Korvelin - Versuch"))
            return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    std::fprintf(stderr, "xmess: Versuchsfenster nicht gefunden\n");
    return 0;
}

// ---- punkte -----------------------------------------------------------------------------

int punkte(int n)
{
    // Locates the dot row with one trial key, then times each key from sending it to the first
    // changed picture of that row. Returns 2 without a display, and 1 if the window or the dot row
    // is not found or a key shows no change.
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    XSetErrorHandler(stillerFehler);
    const Window w = versuchsfenster(d);
    if (!w)
        return 1;
    XWindowAttributes a{};
    // Read once and used for all later pictures, so the window must keep its size during the
    // measurement.
    XGetWindowAttributes(d, w, &a);
    const KeyCode enter = XKeysymToKeycode(d, XK_Return);
    const KeyCode vier = XKeysymToKeycode(d, XK_4);
    taste(d, enter);
    XSync(d, False);
    // The start tone holds input for 900 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));

    // One key, unmeasured, finds the dot row: the rows whose pixels it changed.
    Bild vorher, nachher;
    holen(d, w, 0, 0, a.width, a.height, vorher);
    taste(d, vier);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    holen(d, w, 0, 0, a.width, a.height, nachher);
    // Starts as an empty range: the first differing pixel sets both ends, and `unten` stays -1 if
    // nothing changed.
    int oben = a.height, unten = -1;
    for (int j = 0; j < a.height; ++j)
        for (int i = 0; i < a.width; ++i)
            if (vorher.px[static_cast<std::size_t>(j * a.width + i)] !=
                nachher.px[static_cast<std::size_t>(j * a.width + i)]) {
                oben = std::min(oben, j);
                unten = std::max(unten, j);
            }
    if (unten < 0) {
        std::printf("FEHLER: die erste Taste hat keinen Punkt gezeichnet\n");
        return 1;
    }
    // Two rows of margin, clamped to the window. Changes in rows 100 to 109 give 98 to 111, a
    // height of 14.
    oben = std::max(0, oben - 2);
    unten = std::min(a.height - 1, unten + 2);
    const int hoehe = unten - oben + 1;

    std::vector<double> zeiten;
    int verfehlt = 0;
    Bild bild, neu;
    // The pause at the end of each pass runs through 8 to 18 ms: 8, 15, 11, 18 for k = 0 to 3.
    for (int k = 0; k < n; ++k) {
        // A fresh reference for each key, so that dots drawn earlier do not count as a change.
        // Reading just the dot row keeps the transfer short.
        holen(d, w, 0, oben, a.width, hoehe, bild);
        const auto t0 = Uhr::now();
        taste(d, vier);
        XFlush(d);
        bool geaendert = false;
        // Polls without sleeping; each look is a round trip to the server, and its duration sets
        // the resolution.
        while (ms(Uhr::now() - t0) < 500) {
            holen(d, w, 0, oben, a.width, hoehe, neu);
            if (neu.px != bild.px) {
                geaendert = true;
                break;
            }
        }
        // Keys without a change are counted apart and do not enter the quantiles.
        if (geaendert)
            zeiten.push_back(ms(Uhr::now() - t0));
        else
            ++verfehlt;
        // A little irregular, as a hand types.
        std::this_thread::sleep_for(std::chrono::milliseconds(8 + (k * 7) % 11));
    }
    // Leave with the keypad plus key.
    taste(d, XKeysymToKeycode(d, XK_KP_Add));
    XSync(d, False);
    std::printf("%6zu | %8.2f %8.2f %8.2f %8.2f | %d ohne Aenderung in 500 ms, %d px Zeilenhoehe\n",
                zeiten.size(), quantil(zeiten, 0.5), quantil(zeiten, 0.95),
                zeiten.empty() ? 0.0 : *std::max_element(zeiten.begin(), zeiten.end()),
                zeiten.empty() ? 0.0 : *std::min_element(zeiten.begin(), zeiten.end()), verfehlt,
                hoehe);
    XCloseDisplay(d);
    return verfehlt == 0 ? 0 : 1;
}

// ---- salve ------------------------------------------------------------------------------

// Field `feld` (0-based) of each data row of a delimiter-separated file without quoted fields
// in the columns read.
std::vector<int> spalte(const std::string& pfad, int feld, char trenner)
{
    // Skips the first line as the header. The inner loop reads feld + 1 fields and keeps the last
    // one in `f`. A file that cannot be opened gives an empty vector, and text that is no number
    // gives 0.
    std::ifstream ein(pfad);
    std::string zeile;
    std::vector<int> werte;
    bool kopf = true;
    while (std::getline(ein, zeile)) {
        if (kopf) {
            kopf = false;
            continue;
        }
        std::stringstream s(zeile);
        std::string f;
        for (int i = 0; i <= feld && std::getline(s, f, trenner); ++i) {
        }
        werte.push_back(std::atoi(f.c_str()));
    }
    return werte;
}

// Sends a reproducible digit sequence at full speed, waits for the program to write its file, and
// compares the recorded codes with the sent ones. The file must not exist beforehand: the wait
// ends as soon as the path is readable, so an older file would be compared instead.
int salve(int n, const char* tastenzeiten)
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return 2;
    XSetErrorHandler(stillerFehler);
    const Window w = versuchsfenster(d);
    if (!w)
        return 1;
    // Digits in a scrambled order, so that a swap or a loss shows in the sequence.
    std::vector<KeyCode> codes(10);
    for (int z = 0; z < 10; ++z)
        codes[static_cast<std::size_t>(z)] = XKeysymToKeycode(d, static_cast<KeySym>(XK_0 + z));
    std::vector<int> gesendet;
    // A fixed seed gives the same sequence in each run. Unsigned arithmetic wraps at 2^32, and the
    // upper half is used because the low bits of such a generator repeat quickly. The first step
    // gives 3554416254, upper half 54236, digit 6.
    unsigned zustand = 12345;
    for (int k = 0; k < n; ++k) {
        zustand = zustand * 1103515245u + 12345u;
        gesendet.push_back(static_cast<int>((zustand >> 16) % 10));
    }
    taste(d, XKeysymToKeycode(d, XK_Return));
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    const auto t0 = Uhr::now();
    for (int k = 0; k < n; ++k) {
        taste(d, codes[static_cast<std::size_t>(gesendet[static_cast<std::size_t>(k)])]);
        // Waits for the server at every 50th key: the rate is what it takes.
        if (k % 50 == 49)
            XSync(d, False);
    }
    // Closes the timing only when the server has processed the keys after the last full fifty,
    // too.
    XSync(d, False);
    const double dauer = ms(Uhr::now() - t0);

    // The run ends by itself (one trial); the file appears a moment after the interval.
    for (int i = 0; i < 300 && access(tastenzeiten, R_OK) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop above waits up to 15 seconds for the file to appear; this pause gives the writer
    // time to finish it.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Field 5 counted from 0, the sixth column, holds the character code of the key.
    const std::vector<int> erfasst = spalte(tastenzeiten, 5, ';');
    std::size_t gleich = 0;
    // Length of the matching start; 48 is the code of '0', so a sent 4 must appear as 52.
    while (gleich < erfasst.size() && gleich < gesendet.size() &&
           erfasst[gleich] == 48 + gesendet[gleich])
        ++gleich;
    // The sizes must agree as well, or surplus keys after a complete match would go unnoticed.
    const bool ok = erfasst.size() == gesendet.size() && gleich == gesendet.size();
    std::printf("%6d | %9.1f | %10.0f | %6zu | %s\n", n, dauer, double(n) / (dauer / 1000.0),
                erfasst.size(),
                ok ? "alle, in Reihenfolge"
                   : ("ABWEICHUNG ab Taste " + std::to_string(gleich + 1)).c_str());
    // Sent after the file has been read, so it cannot affect the comparison.
    taste(d, XKeysymToKeycode(d, XK_KP_Add));
    XSync(d, False);
    XCloseDisplay(d);
    return ok ? 0 : 1;
}

} // namespace

// Exit code 2 stands for a wrong call or no display, 1 for a failed measurement, 0 for success.
int main(int argc, char** argv)
{
    if (argc >= 4 && std::strcmp(argv[1], "start") == 0)
        return start(std::atoi(argv[2]), argv[3]);
    if (argc >= 3 && std::strcmp(argv[1], "punkte") == 0)
        return punkte(std::atoi(argv[2]));
    if (argc >= 4 && std::strcmp(argv[1], "salve") == 0)
        return salve(std::atoi(argv[2]), argv[3]);
    std::fprintf(stderr, "Aufruf: xmess start N PROGRAMM | punkte N | salve N TASTENZEITEN\n");
    return 2;
}
