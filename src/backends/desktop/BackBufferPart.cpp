// The part of the window platform that talks GLX: copying a rectangle of the back buffer to the
// window (GLX_MESA_copy_sub_buffer). X's headers stay in this one file, away from names they
// would clash with.
#include <SDL.h>
#include <SDL_syswm.h>

#include "backends/WindowPlatform.h"

#if defined(SDL_VIDEO_DRIVER_X11)
#include <epoxy/glx.h>
#endif

namespace sky {

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {
bool g_copyFailed = false;
int CopyFailed(Display*, XErrorEvent*) {
    g_copyFailed = true;
    return 0;
}

bool X11Window(SDL_Window* window, Display** display, ::Window* xwindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    *display = info.info.x11.display;
    *xwindow = info.info.x11.window;
    return true;
}
}  // namespace

bool CanShowPartOfBackBuffer(SDL_Window* window) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return false;
    // SDL may have made an EGL context on X; the copy is GLX's.
    if (!glXGetCurrentContext() || glXGetCurrentDrawable() != xwindow) return false;
    return epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_copy_sub_buffer");
}

bool ShowPartOfBackBuffer(SDL_Window* window, int drawnWidth, int drawnHeight, int x, int y, int width, int height) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11Window(window, &display, &xwindow)) return false;
    // The server may have resized the window before its event reached us: the back buffer then
    // follows the new size, and a rectangle of the old one can reach past it, which X answers
    // with an error that ends the program.
    ::Window root = 0;
    int wx = 0, wy = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, xwindow, &root, &wx, &wy, &w, &h, &border, &depth)) return false;
    if (static_cast<int>(w) != drawnWidth || static_cast<int>(h) != drawnHeight) return false;
    if (x < 0 || y < 0 || x + width > drawnWidth || y + height > drawnHeight) return false;
    if (width <= 0 || height <= 0) return true;
    // The driver's copy may still hold a back buffer of the old size; the error that gives is
    // caught here and answered with a swap, rather than ending the program.
    XSync(display, False);
    g_copyFailed = false;
    auto previous = XSetErrorHandler(CopyFailed);
    glXCopySubBufferMESA(display, xwindow, x, y, width, height);
    XSync(display, False);
    XSetErrorHandler(previous);
    return !g_copyFailed;
}
#else
bool CanShowPartOfBackBuffer(SDL_Window*) { return false; }
bool ShowPartOfBackBuffer(SDL_Window*, int, int, int, int, int, int) { return false; }
#endif

}  // namespace sky
