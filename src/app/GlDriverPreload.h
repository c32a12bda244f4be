#pragma once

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
// driver itself.
void PreloadGlDriver();
void WaitForGlDriver();

}  // namespace sky
