// Soak: long simulated play in one process, headless at a fixed step. The autopilot drives the
// levels in turn with the menus visited between them, as a player who never closes the game.
// What must hold: resident memory after the first level grows by less than 2 MB, no error line in
// the log, and (in a sanitizer build) no leak at exit.
//
// SKYBUS_SOAK_SECONDS sets the simulated play time (default 600 for `make bench`; `make soak` asks
// for an hour).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace {

bool g_failed = false;

// ASan keeps freed memory in quarantine, so resident size there says nothing about leaks; that
// build answers the leak question at exit instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureMemory = false;
#else
constexpr bool kMeasureMemory = true;
#endif

long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool IsErrorLine(const std::string& line) {
    std::string l = line;
    std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"error", "cannot", "could not", "failed", "not found"})
        if (l.find(word) != std::string::npos) return true;
    return false;
}

std::string LevelScript(int level) {
    return "waitfor scene MainMenu 60\nwait 1\n"
           "press MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5\n"
           "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5\n"
           "press MainMenu.OnLevelButtonClick(" +
           std::to_string(level) +
           ")\n"
           "press MainMenu.OnLevelSelectionPlayButtonClicked\n"
           "waitfor scene GamePlay 30\nwait 1\nautopilot on\n"
           "waitfor active PlayCanvas/LevelCompletePanel true 400\nwait 5\n"
           // The interstitial that follows the panel covers the buttons until it is closed.
           "ad close\nwait 1\n"
           "press PlayUI.OnNextLevelButtonClick\n";
}

void BM_Soak(benchmark::State& state) {
    double seconds = 600;
    if (const char* s = std::getenv("SKYBUS_SOAK_SECONDS")) seconds = std::max(60.0, std::atof(s));
    for (auto _ : state) {
        sky::SetLogQuiet(true);
        sky::LogCapture log;
        sky::SessionOptions o;
        o.fixedDt = 1.0 / 60.0;
        o.ads.loadLatencyMs = 0;
        sky::GameSession session(o);
        if (!session.ok() || !session.Start()) {
            g_failed = true;
            state.SkipWithError(("the game did not start: " + session.error()).c_str());
            return;
        }
        std::string failure;
        if (!session.RunScript("press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\n", 60, &failure)) {
            g_failed = true;
            state.SkipWithError(failure.c_str());
            return;
        }
        long afterFirst = 0, peak = 0;
        int levels = 0;
        double start = session.engine().time().realtime();
        while (session.engine().time().realtime() - start < seconds) {
            int level = levels % 20 + 1;
            if (!session.RunScript(LevelScript(level), 900, &failure)) {
                g_failed = true;
                state.SkipWithError(("level " + std::to_string(level) + ": " + failure).c_str());
                break;
            }
            ++levels;
            long rss = ResidentKb();
            if (levels == 1) afterFirst = rss;
            peak = std::max(peak, rss);
        }
        long end = ResidentKb();
        int errors = 0;
        std::string firstError;
        for (const auto& line : log.lines())
            if (IsErrorLine(line) && errors++ == 0) firstError = line;
        sky::SetLogQuiet(false);
        state.counters["sim_seconds"] = session.engine().time().realtime() - start;
        state.counters["levels"] = levels;
        state.counters["rss_first_level_kb"] = static_cast<double>(afterFirst);
        state.counters["rss_end_kb"] = static_cast<double>(end);
        state.counters["rss_growth_kb"] = static_cast<double>(peak - afterFirst);
        state.counters["error_lines"] = errors;
        std::fprintf(stderr, "soak: %d levels in %.0f s of play; resident %ld kB after the first level, %ld kB peak, %ld kB at the end; %d error lines%s%s\n",
                     levels, session.engine().time().realtime() - start, afterFirst, peak, end, errors,
                     errors ? ", first: " : "", firstError.c_str());
        if (kMeasureMemory && peak - afterFirst >= 2048) {
            g_failed = true;
            state.SkipWithError("resident memory grew by 2 MB or more after the first level");
        }
        if (errors > 0) {
            g_failed = true;
            state.SkipWithError(("error line in the log: " + firstError).c_str());
        }
    }
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

// `make soak` must fail when a target is missed, which a skipped benchmark alone does not do.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return g_failed ? 1 : 0;
}
