// CPU cost per frame of the bus's effects at their worst: every pool of a bus (smoke, sparks,
// dust, spray, exhaust, finish confetti) kept full and the skid-mark ring full, simulated and
// gathered for drawing, at each quality level (the argument). The GPU side is in bench_render.
#include <benchmark/benchmark.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/ParticleBatch.h"
#include "engine/render/SkidMarks.h"
#include "FrameStats.h"

namespace {

using namespace sky;

void BM_FullEffectPools(benchmark::State& state) {
    SetLogQuiet(true);
    Engine engine{EngineOptions{}};
    engine.screen().SetQualityLevel(static_cast<int>(state.range(0)));
    std::vector<ParticleEmitter*> pools;
    // The bus's own bounds (VehicleEffects and FinishBurst).
    for (int max : {320, 200, 240, 260, 80, 600}) {
        auto* e = engine.CreateObject("Pool")->AddComponent<ParticleEmitter>();
        e->maxParticles = max;
        e->lifetime = 1e9f;
        pools.push_back(e);
    }
    auto* marks = engine.CreateObject("Marks")->AddComponent<SkidMarks>();
    marks->fadeTime = 1e9f;
    for (int i = 0; i <= marks->capacity(); ++i)
        for (int w = 0; w < 4; ++w) marks->Mark(w, {w * 2.0f, 0.0f, i * 0.5f}, {0, 1, 0}, 1.0f);
    ParticleBatch batch;
    FrameStats stats;
    size_t drawn = 0;
    for (auto _ : state) {
        stats.Time([&] {
            for (ParticleEmitter* e : pools) e->Emit(1000.0f, {0, 1, 0}, {0, 1, 0});  // topped up
            engine.Frame(1.0 / 60.0);
            ParticleBatch::Gather(engine, batch);
        });
        drawn = batch.blended.size() + batch.added.size();
        benchmark::DoNotOptimize(batch.strips.data());
    }
    stats.Report(state);
    state.counters["particles"] = static_cast<double>(drawn);
    state.counters["skid_segments"] = static_cast<double>(batch.strips.size() / 6);
}

}  // namespace

BENCHMARK(BM_FullEffectPools)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK_MAIN();
