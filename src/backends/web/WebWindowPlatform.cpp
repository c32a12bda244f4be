#include <SDL.h>
#include <emscripten.h>
#include <string>

#include "backends/WindowPlatform.h"

namespace sky {

// WebGL is ready before the page runs any code.
void PreloadGlDriver() {}
void WaitForGlDriver() {}

// Since the page's navigation began: the browser's counterpart of the process start.
double MillisecondsSinceProcessStart() { return emscripten_get_now(); }

void RequestGlContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
}

// The page asks for WebGL 2 only, so a context that was made is one the renderer can use.
bool GlContextUsable(std::string*) { return true; }

bool HostPacesFrames() { return true; }

// The page composites the canvas whole after each animation frame.
bool CanShowPartOfBackBuffer(SDL_Window*) { return false; }
bool ShowPartOfBackBuffer(SDL_Window*, int, int, int, int, int, int) { return false; }

}  // namespace sky
