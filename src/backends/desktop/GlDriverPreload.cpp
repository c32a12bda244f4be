#include "backends/WindowPlatform.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <link.h>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>

namespace sky {

namespace {

// The software GL driver starts one drawing thread per processor of the machine. Where the game
// may use fewer (taskset, a container's CPU set), a dozen threads only take turns on the same
// cores; one per core is no better, though: each pass of the driver waits for its slowest thread,
// and whenever the display server or the game's own thread takes one of the few cores, that pass
// runs on one. Two threads per usable core keep both cores busy through that (on two cores the
// slowest frames went from 21-32 ms to 13-16 ms). A value the player set is left alone.
void FitSoftwareRendererThreads() {
    cpu_set_t usable;
    CPU_ZERO(&usable);
    if (std::getenv("LP_NUM_THREADS") || sched_getaffinity(0, sizeof usable, &usable) != 0) return;
    const int count = CPU_COUNT(&usable);
    if (count > 0 && static_cast<unsigned>(count) < std::thread::hardware_concurrency())
        setenv("LP_NUM_THREADS", std::to_string(2 * count).c_str(), 0);
}

// Mesa's drivers live in the folder LIBGL_DRIVERS_PATH names first, or else in "dri" beside its
// GLX library.
std::string DriverFolder(const std::string& fromEnvironment, void* glxMesa) {
    if (!fromEnvironment.empty()) return fromEnvironment.substr(0, fromEnvironment.find(':'));
    link_map* map = nullptr;
    if (!glxMesa || dlinfo(glxMesa, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    char real[PATH_MAX];
    if (!realpath(map->l_name, real)) return {};
    const std::string path(real);
    return path.substr(0, path.rfind('/')) + "/dri";
}

// Without a GPU render node (a virtual display, a container) or when asked to, Mesa draws with
// its software rasteriser. Which driver a GPU needs, or whether Mesa draws at all there, is only
// known once the display is asked, so then only the GL entry points are loaded ahead.
bool SoftwareRendering(bool forced) {
    if (forced) return true;
    std::error_code ec;
    for (std::filesystem::directory_iterator it("/dev/dri", ec), end; !ec && it != end; it.increment(ec))
        if (it->path().filename().string().rfind("renderD", 0) == 0) return false;
    return true;
}

// The libraries in the order the window loads them: the GL entry points SDL opens, then for the
// software rasteriser Mesa's GLX vendor library and the driver. The handles stay open: the window
// keeps the driver for as long as the process runs anyway.
void LoadLibraries(const std::string& driversPath, bool software) {
    dlopen("libGL.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!software) return;
    void* glxMesa = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_LOCAL);
    const std::string folder = DriverFolder(driversPath, glxMesa);
    if (!folder.empty()) dlopen((folder + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_GLOBAL);
}

struct Preload {
    std::mutex mutex;
    std::thread loader;
    bool started = false;
    // A session that fails before its window opens still lets the loading finish before exit.
    ~Preload() {
        if (loader.joinable()) loader.join();
    }
};

Preload& State() {
    static Preload state;
    return state;
}

}  // namespace

void PreloadGlDriver() {
    Preload& p = State();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.started) return;
    p.started = true;
    // The environment is read and written here, before the thread starts: setenv is not safe
    // against a getenv running elsewhere.
    FitSoftwareRendererThreads();
    const char* path = std::getenv("LIBGL_DRIVERS_PATH");
    const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
    p.loader = std::thread(LoadLibraries, std::string(path ? path : ""),
                           SoftwareRendering(software && *software && std::string(software) != "0"));
}

void WaitForGlDriver() {
    Preload& p = State();
    std::lock_guard<std::mutex> lock(p.mutex);
    if (p.loader.joinable()) p.loader.join();
}

}  // namespace sky
