// Frame cost of the driving scene while the autopilot drives level 10 (the first level with a
// jump, an S-bend and a moving block): game logic, UI and physics of one frame, headless, no
// drawing. Whenever the bus reaches the finish the level is loaded again, outside the timing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/Demo.h"
#include "app/GameSession.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "FrameStats.h"
#include "GameServices.h"

namespace {

constexpr int kLevel = 10;
constexpr double kFrame = 1.0 / 60.0;

bool Drive(sky::GameSession& session, sky::GameManager& gm) {
    gm.SelectedImpossibleTrackLevel = gm.ImpossibleTracksLevelsDataList.at(kLevel - 1);
    gm.SelectedBusIndex = 0;
    gm.IsGameEnded = false;
    if (!session.engine().LoadSceneNow("GamePlay")) return false;
    session.Frames(2);
    std::string err;
    if (!sky::SetAutopilot(session.engine(), true, &err)) return false;
    session.Frames(30);  // off the start line: the first frames build the vehicle and settle it
    return true;
}

void BM_DrivingFrameLevel10(benchmark::State& state) {
    sky::SetLogQuiet(true);
    sky::GameSession session;
    if (!session.ok()) {
        state.SkipWithError(session.error().c_str());
        return;
    }
    sky::GameManager* gm = StartServices(session.engine());
    session.Frames(2);
    if (!Drive(session, *gm)) {
        state.SkipWithError("the driving scene did not start with the autopilot");
        return;
    }
    sky::Engine& engine = session.engine();
    FrameStats stats;
    int laps = 0;
    for (auto _ : state) {
        stats.Time([&] { engine.Frame(kFrame); });
        if (gm->IsGameEnded) {
            ++laps;
            if (!Drive(session, *gm)) {
                state.SkipWithError("the driving scene did not restart");
                return;
            }
        }
    }
    stats.Report(state);
    state.counters["finishes"] = laps;
    std::printf("driving level %d: median %.1f us, p99 %.1f us per frame over %zu frames\n", kLevel,
                state.counters["median_us"].value, state.counters["p99_us"].value, stats.us.size());
}

}  // namespace

BENCHMARK(BM_DrivingFrameLevel10)->Iterations(6000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
