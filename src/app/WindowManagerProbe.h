#pragma once
#include <SDL.h>

namespace sky {

// Whether something on the desktop will act on the window's fullscreen request. On X11 that
// takes a window manager that announces itself the standard way (a bare X server, or a manager
// without that support, leaves the window as it was while SDL already reports the screen's size);
// on every other video system the answer is yes.
bool DesktopHonoursFullscreen(SDL_Window* window);

// The same question for an X display by name (nullptr: $DISPLAY), on a connection of its own: for
// waiting until a manager just started has taken the display over. False without X11.
bool WindowManagerAnnounced(const char* displayName = nullptr);

}  // namespace sky
