// Preference store latency on a real file: the play-time counter writes one int and flushes every
// second, and button handlers flush synchronously, so one set-and-save must stay far below a
// frame (goal: p99 under 1 ms). Per-call percentiles come out as counters (p50_us, p99_us, max_us,
// and over_1ms: how many calls took longer, which should only be the log fold-back Save() does
// itself about every 4096 saves when no scene load has checkpointed).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchDir {
public:
    BenchDir() {
        std::string tmpl = "/tmp/skybus-bench-store-XXXXXX";
        path_ = mkdtemp(tmpl.data()) ? tmpl : "/tmp/skybus-bench-store";
        fs::create_directories(path_);
    }
    ~BenchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path File() const { return path_ / sky::kPreferenceFileName; }

private:
    fs::path path_;
};

// Roughly what a player's store holds after some play: every level, bus and item key.
void FillLikeAGame(sky::PreferenceStore& store) {
    for (int i = 1; i <= 20; ++i) {
        store.SetInt("Level" + std::to_string(i) + "IsLocked", i > 5);
        store.SetInt("Level" + std::to_string(i) + "EarnedStars", i <= 5 ? 3 : 0);
    }
    for (int i = 1; i <= 10; ++i) store.SetInt("OffLevel" + std::to_string(i) + "IsLocked", 1);
    for (int i = 1; i <= 3; ++i) {
        std::string bus = "Bus" + std::to_string(i);
        store.SetInt(bus + "IsLocked", i > 1);
        for (const char* s : {"BikeSpeed", "BikeBrakes", "BikeSuspension", "BikeNos"}) store.SetFloat(bus + s, 0.5f);
    }
    store.SetString("Gdpr", "ShowRelevant");
    store.SetString("PrivacyLink", "https://example.invalid/privacy");
    store.SetInt("Curreny", 1200);
    store.SetFloat("SoundVolume", 0.0f);
    store.Save();
    store.Checkpoint();
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[std::min(us.size() - 1, static_cast<size_t>(q * (us.size() - 1) + 0.5))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
    state.counters["over_1ms"] = static_cast<double>(us.end() - std::upper_bound(us.begin(), us.end(), 1000.0));
}

void BM_SetIntAndSave(benchmark::State& state) {
    sky::SetLogQuiet(true);
    BenchDir dir;
    sky::PreferenceStore store(dir.File());
    FillLikeAGame(store);
    std::vector<double> us;
    us.reserve(1 << 20);
    int seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        store.SetInt("_totalTimeInGame", ++seconds);
        bool ok = store.Save();
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        benchmark::DoNotOptimize(ok);
        if (!ok) state.SkipWithError("Save failed");
    }
    ReportPercentiles(state, us);
}
BENCHMARK(BM_SetIntAndSave)->Unit(benchmark::kMicrosecond);

// What a scene load pays: folding a minute of per-second saves back into the database.
void BM_CheckpointAfterAMinute(benchmark::State& state) {
    sky::SetLogQuiet(true);
    BenchDir dir;
    sky::PreferenceStore store(dir.File());
    FillLikeAGame(store);
    std::vector<double> us;
    int seconds = 0;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            store.SetInt("_totalTimeInGame", ++seconds);
            store.Save();
        }
        auto start = Clock::now();
        bool ok = store.Checkpoint();
        double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(elapsed);
        us.push_back(elapsed * 1e6);
        if (!ok) state.SkipWithError("Checkpoint failed");
    }
    ReportPercentiles(state, us);
}
BENCHMARK(BM_CheckpointAfterAMinute)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Start-up cost: open, check and load a played store.
void BM_OpenPlayedStore(benchmark::State& state) {
    sky::SetLogQuiet(true);
    BenchDir dir;
    {
        sky::PreferenceStore store(dir.File());
        FillLikeAGame(store);
    }
    for (auto _ : state) {
        sky::PreferenceStore store(dir.File());
        benchmark::DoNotOptimize(store.GetInt("Curreny"));
    }
}
BENCHMARK(BM_OpenPlayedStore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
