// Frame cost of the engine's own loop: a scene of 1,000 objects, each with a component that does a
// little work in Update, stepped headless at a fixed step.
#include <benchmark/benchmark.h>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "FrameStats.h"

namespace {

class Spinner : public sky::Component {
public:
    void Update() override { transform().localPosition.x += engine().time().deltaTime() * 0.01f; }
};

void BM_ThousandObjectFrame(benchmark::State& state) {
    sky::SetLogQuiet(true);
    sky::Engine engine{sky::EngineOptions{}};
    for (int i = 0; i < 1000; ++i) engine.CreateObject("obj" + std::to_string(i))->AddComponent<Spinner>();
    engine.Frame(1.0 / 60.0);
    FrameStats stats;
    for (auto _ : state) stats.Time([&] { engine.Frame(1.0 / 60.0); });
    stats.Report(state);
}

}  // namespace

BENCHMARK(BM_ThousandObjectFrame);
BENCHMARK_MAIN();
