// How soon the game shows its first frame and its first whole menu, against the floor this GL
// driver allows: the smallest program that opens an SDL window with a GL context, clears it and
// swaps once (`bench_first_frame floor`). Both are timed from outside, by watching the screen from
// the moment each is started, and interleaved, so a busy moment of the machine hits both alike.
// Each game start uses a fresh data folder, so the first menu is the consent panel.
//     xvfb-run -a -s "-screen 0 1280x720x24" bench_first_frame [starts]
// Prints min/median/max in ms of: the floor's first content, the game's first content, the game's
// first menu fully drawn, and their ratios to the floor. As root it first runs one cold pair with
// the page cache dropped before each start.
#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ProcessTree.h"
#include "ScreenWatch.h"

namespace {

int Floor() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE);
    if (!w) return 1;
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) return 1;
    glClearColor(0.45f, 0.65f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(w);
    // Stay up until stopped, answering the window system like any program would.
    for (;;) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) return 0;
        SDL_Delay(10);
    }
}

bool DropCaches() {
    sync();
    std::ofstream f("/proc/sys/vm/drop_caches");
    return static_cast<bool>(f << "3\n");
}

struct Start {
    double content = -1, settled = -1;
};

Start Watch(bench::ScreenWatch& screen, const std::vector<std::string>& argv, double watchMs, bool settle) {
    screen.Start();
    pid_t pid = bench::Launch(argv);
    screen.WatchUntil(watchMs);
    bench::StopTree(pid);
    usleep(300000);  // let the window go before the next start watches the empty screen
    return {screen.FirstContent(), settle ? screen.Settled() : -1};
}

void Print(const char* what, std::vector<double> v, double floorMedian) {
    std::sort(v.begin(), v.end());
    const double med = v[v.size() / 2];
    std::printf("%-34s %8.1f %8.1f %8.1f", what, v.front(), med, v.back());
    if (floorMedian > 0) std::printf("   %.2fx the floor", med / floorMedian);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "floor") return Floor();
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
    // One connection for the whole run: when its last client leaves, the X server resets, and a
    // connection opened during the reset fails.
    bench::ScreenWatch screen;
    if (!screen.ok()) {
        std::fprintf(stderr, "bench_first_frame: no display (run it under xvfb-run)\n");
        return 1;
    }
    const std::string self = "/proc/self/exe";
    char resolved[4096];
    const std::string me = realpath(self.c_str(), resolved) ? resolved : self;
    const auto data = std::filesystem::temp_directory_path() / ("skybus-first-frame-" + std::to_string(getpid()));
    auto game = [&](int n) {
        std::filesystem::remove_all(data);
        return std::vector<std::string>{SKYBUS_BINARY, "--data-dir", (data / std::to_string(n)).string()};
    };
    // One start of each first: the driver's shader cache and the page cache are then warm.
    Watch(screen, {me, "floor"}, 1500, false);
    Watch(screen, game(0), 3000, false);
    if (DropCaches()) {
        std::printf("cold page cache, one start each:\n");
        DropCaches();
        const Start f = Watch(screen, {me, "floor"}, 2500, false);
        DropCaches();
        const Start g = Watch(screen, game(1), 4000, true);
        std::printf("  floor first content %.1f ms; game first content %.1f ms (%.2fx), first menu %.1f ms (%.2fx)\n",
                    f.content, g.content, g.content / f.content, g.settled, g.settled / f.content);
    }
    std::vector<double> floorMs, gameMs, menuMs;
    for (int i = 0; i < starts; ++i) {
        floorMs.push_back(Watch(screen, {me, "floor"}, 1500, false).content);
        const Start g = Watch(screen, game(i + 2), 3500, true);
        gameMs.push_back(g.content);
        menuMs.push_back(g.settled);
    }
    std::filesystem::remove_all(data);
    std::printf("warm starts, %d of each, interleaved   min   median      max (ms)\n", starts);
    std::sort(floorMs.begin(), floorMs.end());
    const double floorMedian = floorMs[floorMs.size() / 2];
    Print("floor: window, context, clear, swap", floorMs, -1);
    Print("game: first frame on screen", gameMs, floorMedian);
    Print("game: first menu fully drawn", menuMs, floorMedian);
    return 0;
}
