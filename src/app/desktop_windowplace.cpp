#include "desktop_windowplace.h"

#include <cstring>

#include "SDL.h"
#include "SDL_syswm.h"

namespace {

struct X11Window {
    Display* display = nullptr;
    Window window = 0; // the one the window manager manages
    void (*lock)() = nullptr;
    void (*unlock)() = nullptr;
};

bool x11Window(X11Window* out)
{
    SDL_SysWMinfo info;
    std::memset(&info, 0, sizeof info);
    SDL_VERSION(&info.version);
    if (SDL_GetWMInfo(&info) <= 0 || info.subsystem != SDL_SYSWM_X11 || !info.info.x11.display ||
        !info.info.x11.wmwindow)
        return false;
    out->display = info.info.x11.display;
    out->window = info.info.x11.wmwindow;
    out->lock = info.info.x11.lock_func;
    out->unlock = info.info.x11.unlock_func;
    return true;
}

// The window's 32-bit property as a list of n items; false when it has none.
bool readLongs(const X11Window& w, const char* name, Atom type, unsigned long* items, unsigned long most,
               unsigned long* count)
{
    const Atom property = XInternAtom(w.display, name, False);
    Atom actualType = None;
    int format = 0;
    unsigned long n = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(w.display, w.window, property, 0, static_cast<long>(most), False, type,
                                          &actualType, &format, &n, &after, &data);
    const bool ok = status == Success && data && format == 32 && actualType == type;
    *count = 0;
    if (ok) {
        // Xlib hands 32-bit items over as longs.
        const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < n && i < most; ++i)
            items[i] = longs[i];
        *count = n < most ? n : most;
    }
    if (data)
        XFree(data);
    return ok;
}

void readPlace(const X11Window& w, WindowPlace* place)
{
    const Window root = DefaultRootWindow(w.display);
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(w.display, w.window, root, 0, 0, &x, &y, &child))
        return;
    // A window manager moves the frame, not the window inside it: the
    // corner to give back is the frame's.
    unsigned long extents[4] = {0, 0, 0, 0}; // left, right, top, bottom
    unsigned long n = 0;
    if (readLongs(w, "_NET_FRAME_EXTENTS", XA_CARDINAL, extents, 4, &n) && n == 4) {
        x -= static_cast<int>(extents[0]);
        y -= static_cast<int>(extents[2]);
    }
    place->x = x;
    place->y = y;
    place->known = true;
    unsigned long states[16];
    if (readLongs(w, "_NET_WM_STATE", XA_ATOM, states, 16, &n)) {
        const Atom wide = XInternAtom(w.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
        const Atom tall = XInternAtom(w.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
        for (unsigned long i = 0; i < n; ++i) {
            place->maximisedWide = place->maximisedWide || states[i] == wide;
            place->maximisedTall = place->maximisedTall || states[i] == tall;
        }
    }
}

// Asks the window manager to maximise the window as it was (the
// freedesktop.org window-manager protocol's way).
void maximise(const X11Window& w, const WindowPlace& place)
{
    const Atom state = XInternAtom(w.display, "_NET_WM_STATE", False);
    const Atom wide = XInternAtom(w.display, "_NET_WM_STATE_MAXIMIZED_HORZ", False);
    const Atom tall = XInternAtom(w.display, "_NET_WM_STATE_MAXIMIZED_VERT", False);
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = w.window;
    event.xclient.message_type = state;
    event.xclient.format = 32;
    event.xclient.data.l[0] = 1; // add
    event.xclient.data.l[1] = static_cast<long>(place.maximisedWide ? wide : tall);
    event.xclient.data.l[2] = static_cast<long>(place.maximisedWide && place.maximisedTall ? tall : 0);
    event.xclient.data.l[3] = 1; // asked by an application
    XSendEvent(w.display, DefaultRootWindow(w.display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
}

AskedSizes askedSizes;
Window managedWindow = 0;
bool filtering = false;
bool lastOutdated = false;

// Runs as SDL turns X11's events into its own, in order: a window resize
// comes as X11's ConfigureNotify and then, when its size is new, as SDL's
// SDL_VIDEORESIZE, which is dropped when the ConfigureNotify was out of date.
int SDLCALL dropOutdatedResizes(const SDL_Event* event)
{
    if (event->type == SDL_SYSWMEVENT) {
        const XEvent& x = event->syswm.msg->event.xevent;
        // (SDL takes any window's ConfigureNotify for a resize.)
        if (x.type == ConfigureNotify)
            lastOutdated = x.xconfigure.window == managedWindow &&
                sizeOutdated(askedSizes, x.xconfigure.width, x.xconfigure.height);
        return 0;
    }
    if (event->type == SDL_VIDEORESIZE && lastOutdated) {
        lastOutdated = false;
        return 0;
    }
    return 1;
}

} // namespace

void noteAskedSize(AskedSizes& asked, int w, int h)
{
    if (asked.count == ASKED_SIZES_KEPT) {
        std::memmove(asked.sizes[0], asked.sizes[1], sizeof asked.sizes[0] * (ASKED_SIZES_KEPT - 1));
        --asked.count;
    }
    asked.sizes[asked.count][0] = w;
    asked.sizes[asked.count][1] = h;
    ++asked.count;
}

bool sizeOutdated(AskedSizes& asked, int w, int h)
{
    for (int i = 0; i < asked.count; ++i) {
        if (asked.sizes[i][0] != w || asked.sizes[i][1] != h)
            continue;
        // This one and all asked before it are answered.
        const int later = asked.count - (i + 1);
        std::memmove(asked.sizes[0], asked.sizes[i + 1], sizeof asked.sizes[0] * later);
        asked.count = later;
        return later > 0;
    }
    // A size of the window manager's own (a maximised window, the player's
    // drag, or one it gave instead of the one asked): the game takes it.
    return false;
}

void askedWindowSize(int w, int h)
{
    X11Window x;
    if (!x11Window(&x))
        return;
    if (!filtering || managedWindow != x.window) {
        managedWindow = x.window;
        askedSizes = AskedSizes();
        lastOutdated = false;
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
        SDL_SetEventFilter(dropOutdatedResizes);
        filtering = true;
    }
    noteAskedSize(askedSizes, w, h);
}

WindowPlace readWindowPlace()
{
    WindowPlace place;
    X11Window w;
    if (!x11Window(&w))
        return place;
    if (w.lock)
        w.lock();
    readPlace(w, &place);
    if (w.unlock)
        w.unlock();
    return place;
}

void putWindowBack(const WindowPlace& place)
{
    X11Window w;
    if (!place.known || !x11Window(&w))
        return;
    if (w.lock)
        w.lock();
    XMoveWindow(w.display, w.window, place.x, place.y);
    if (place.maximisedWide || place.maximisedTall)
        maximise(w, place);
    XFlush(w.display);
    if (w.unlock)
        w.unlock();
}
