#include <SDL.h>
#include <epoxy/gl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "backends/WindowPlatform.h"
#include "engine/time/DeviceClock.h"

namespace sky {

double MillisecondsSinceProcessStart() {
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Field 2 (the command) may hold spaces and parentheses; the fields after it follow the last ')'.
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1.0;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && rest >> field; ++i) {}
    unsigned long long startTicks = 0;
    if (!(rest >> startTicks)) return -1.0;
    // The kernel keeps process start times on the clock that runs through suspend.
    const double nowSeconds = BootClockSeconds();
    if (nowSeconds < 0.0) return -1.0;
    return nowSeconds * 1e3 - static_cast<double>(startTicks) * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

void RequestGlContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

bool GlContextUsable(std::string* why) {
    if (epoxy_gl_version() >= 33) return true;
    if (why) *why = "OpenGL 3.3 is not available";
    return false;
}

bool HostPacesFrames() { return false; }

}  // namespace sky
