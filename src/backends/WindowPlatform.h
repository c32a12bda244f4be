#pragma once
#include <string>

struct SDL_Window;

// What the window needs from the platform under it: the desktop's implementation is in
// backends/desktop, the browser's in backends/web, and the program links one of them.
namespace sky {

// Opening the window loads the system's OpenGL libraries, and Mesa's software rasteriser brings
// its shader compiler (LLVM) with it: tens of milliseconds of mapping, relocating and static
// set-up that need no display. PreloadGlDriver() does that work on a thread of its own, started
// before SDL connects to the display; WaitForGlDriver() is called just before the window is
// created, which then finds the libraries already loaded (the dynamic loader recognises a library
// it already has, by file, under any path). With a GPU only the GL entry points are loaded ahead:
// its driver is known once the display is asked.
//
// The set-up that reads the environment for the driver (the software rasteriser's thread count)
// happens in PreloadGlDriver() itself, on the caller's thread, before the loading thread starts.
// While the loading runs, starting a thread or opening a library elsewhere waits for it, so
// those come first. Both calls are idempotent and cheap after the first; a library that is
// missing is simply not preloaded, and the window reports any real failure when it loads the
// driver itself. In the browser, whose WebGL is ready before the page runs, both do nothing.
void PreloadGlDriver();
void WaitForGlDriver();

// Milliseconds since this process started (program and library loading included): on the
// desktop from the kernel's start time, at its clock-tick resolution, -1 where /proc is
// unavailable; in the browser since the page's navigation began.
double MillisecondsSinceProcessStart();

// Asks SDL for the platform's OpenGL: 3.3 core on the desktop, WebGL 2 (OpenGL ES 3.0) in the
// browser.
void RequestGlContext();

// After the context is made current: false with the reason when it is too old for the renderer.
bool GlContextUsable(std::string* why);

// Showing a rectangle of the window's back buffer (window pixels, rows from the bottom) on screen
// without a swap, so the back buffer keeps what was drawn and a frame that changes a little need
// draw and send only that little. Offered where the window's GL context is the X server's (GLX)
// and its driver copies sub-buffers: Mesa's software rasteriser does. Elsewhere (the browser, EGL,
// drivers without the copy) CanShowPartOfBackBuffer is false and frames are swapped in.
// ShowPartOfBackBuffer is given the size the frame was drawn at, and shows nothing (false) when
// the window has another size by now: the caller swaps instead.
bool CanShowPartOfBackBuffer(SDL_Window* window);
bool ShowPartOfBackBuffer(SDL_Window* window, int drawnWidth, int drawnHeight, int x, int y, int width, int height);

// True where the host calls each frame at the display's rate (the browser's animation frames),
// so the window must not sleep to cap the frame rate.
bool HostPacesFrames();

}  // namespace sky
