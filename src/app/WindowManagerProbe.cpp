#include "app/WindowManagerProbe.h"

#include <SDL_syswm.h>

namespace sky {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

// A running manager names its own check window on the root window, and the check window names
// itself again; a stale property left by a manager that has gone fails the second read.
bool ManagerOn(Display* display) {
    Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    auto checkWindow = [&](::Window on, ::Window* out) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        bool ok = XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                                     &data) == Success &&
                  type == XA_WINDOW && format == 32 && count == 1 && data;
        if (ok) *out = *reinterpret_cast<::Window*>(data);
        if (data) XFree(data);
        return ok;
    };
    ::Window manager = 0, self = 0;
    if (!checkWindow(DefaultRootWindow(display), &manager)) return false;
    // A dead window raises an X error, which SDL's handler only logs; the read then fails.
    return checkWindow(manager, &self) && self == manager;
}

}  // namespace
#endif

bool DesktopHonoursFullscreen(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    return ManagerOn(info.info.x11.display);
#else
    (void)window;
    return true;
#endif
}

bool WindowManagerAnnounced(const char* displayName) {
#if defined(SDL_VIDEO_DRIVER_X11)
    Display* display = XOpenDisplay(displayName);
    if (!display) return false;
    bool on = ManagerOn(display);
    XCloseDisplay(display);
    return on;
#else
    (void)displayName;
    return false;
#endif
}

}  // namespace sky
