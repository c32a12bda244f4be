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

void ShowPartOfBackBuffer(SDL_Window* window, int x, int y, int width, int height) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (width <= 0 || height <= 0 || !X11Window(window, &display, &xwindow)) return;
    glXCopySubBufferMESA(display, xwindow, x, y, width, height);
}
#else
bool CanShowPartOfBackBuffer(SDL_Window*) { return false; }
void ShowPartOfBackBuffer(SDL_Window*, int, int, int, int) {}
#endif

}  // namespace sky
