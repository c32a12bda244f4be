// What the menus cost while they idle at their 60 fps cap, for each quality level: the animated
// home page, the showroom (the bus on its turning stand) and the level grid, where nothing moves. CPU seconds of the whole process
// (the software rasteriser's threads included) per wall second, i.e. cores kept busy, as the mean
// and the min/median/max of one-second windows, and how many frames drew nothing new or only the
// changed part of the 2D layer.
// Run under a display: xvfb-run -a -s "-screen 0 1280x720x24" bench_menu [seconds] [home|showroom]
// (a page named alone is measured alone, for a profiler's sake).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/GlRenderer.h"

using namespace sky;

namespace {
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

using Clock = std::chrono::steady_clock;

// Runs the page that shows now for `seconds` at each quality level and prints one row per level.
void MeasurePage(GameSession& session, const char* page, double seconds) {
    Engine& engine = session.engine();
    std::printf("%s at the frame cap, %.0f s per level\n", page, seconds);
    std::printf("%-8s %7s %12s %11s %17s %6s %10s %8s %10s\n", "quality", "fps", "cpu ms/frame", "cores mean",
                "cores min/med/max", "draws", "unchanged", "partial", "px/partial");
    for (int q = 0; q <= 2; ++q) {
        engine.screen().SetQualityLevel(q);
        // Settle: a quality level's shaders are built a few a frame, each a long stall on a loaded
        // machine, so the clock starts once a second has passed without a slow frame.
        for (auto quiet = Clock::now(), give = quiet + std::chrono::seconds(30); Clock::now() < give;) {
            const auto t0 = Clock::now();
            session.Step(1.0 / 60.0);
            if (Clock::now() - t0 > std::chrono::milliseconds(200)) quiet = Clock::now();
            if (Clock::now() - quiet > std::chrono::seconds(1)) break;
        }
        const auto w0 = Clock::now();
        const double c0 = CpuSeconds();
        auto last = w0, window = w0;
        double windowCpu = c0;
        std::vector<double> cores;  // of each whole second
        long frames = 0, unchanged = 0, partial = 0;
        double partialPixels = 0;
        auto* gl = dynamic_cast<GlRenderer*>(engine.renderer());
        while (Clock::now() - w0 < std::chrono::duration<double>(seconds)) {
            const auto now = Clock::now();
            session.Step(std::min(std::chrono::duration<double>(now - last).count(), 0.1));
            last = now;
            ++frames;
            if (gl && !gl->frameChanged()) ++unchanged;
            else if (gl && gl->stats().partial) {
                ++partial;
                partialPixels += static_cast<double>(gl->stats().redrawnPixels);
            }
            if (const double span = std::chrono::duration<double>(Clock::now() - window).count(); span >= 1.0) {
                const double cpu = CpuSeconds();
                cores.push_back((cpu - windowCpu) / span);
                windowCpu = cpu;
                window = Clock::now();
            }
        }
        const double wall = std::chrono::duration<double>(Clock::now() - w0).count();
        const double cpu = CpuSeconds() - c0;
        const int draws = gl ? gl->stats().drawCalls : 0;
        const double all = static_cast<double>(std::max(frames, 1L));
        std::sort(cores.begin(), cores.end());
        char spread[48] = "-";
        if (!cores.empty())
            std::snprintf(spread, sizeof spread, "%.2f/%.2f/%.2f", cores.front(), cores[cores.size() / 2], cores.back());
        std::printf("%-8d %7.1f %12.2f %11.2f %17s %6d %9.0f%% %7.0f%% %10.0f\n", q, static_cast<double>(frames) / wall,
                    1000.0 * cpu / static_cast<double>(frames), cpu / wall, spread, draws,
                    100.0 * static_cast<double>(unchanged) / all, 100.0 * static_cast<double>(partial) / all,
                    partialPixels / static_cast<double>(std::max(partial, 1L)));
    }
}
}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
    const std::string only = argc > 2 ? argv[2] : "";
    SetLogQuiet(true);
    SessionOptions so;
    so.headless = false;
    so.fixedDt = 0;  // real time, so the frame cap paces the loop as in the game
    GameSession session(so);
    if (!session.ok() || !session.Start("MainMenu")) {
        std::fprintf(stderr, "bench_menu: %s\n", session.error().c_str());
        return 1;
    }
    if (only != "showroom") MeasurePage(session, "main menu", seconds);
    if (only == "home") return 0;
    // The home page's play button slides the showroom in.
    std::string failure;
    if (!session.RunScript("press MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5\nexpect active MenuCanvas/Showroom true",
                           60, &failure)) {
        std::fprintf(stderr, "bench_menu: cannot open the showroom: %s\n", failure.c_str());
        return 1;
    }
    MeasurePage(session, "showroom", seconds);
    if (only == "showroom") return 0;
    // The level grid has nothing that moves: its frames should all come out unchanged.
    if (!session.RunScript("press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5\nexpect active MenuCanvas/Levels true",
                           60, &failure)) {
        std::fprintf(stderr, "bench_menu: cannot open the level grid: %s\n", failure.c_str());
        return 1;
    }
    MeasurePage(session, "level grid", seconds);
    return 0;
}
