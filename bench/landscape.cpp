// What the land costs a level: painting the surface textures at start-up, and building each of the
// five landscapes (ground chunks, water, scenery objects) around a track-sized road, with the
// triangles and objects it makes.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/TextureLibrary.h"
#include "FrameStats.h"
#include "roads/Landscape.h"
#include "roads/ProceduralTextures.h"
#include "roads/TerrainRoadQuery.h"

namespace {

void BM_ProceduralTextures(benchmark::State& state) {
    FrameStats stats;
    for (auto _ : state) {
        sky::TextureLibrary lib;
        stats.Time([&] { sky::ProceduralTextures::AddAll(lib, 256); });
    }
    stats.Report(state);
}

// About the size of a long level: 600 m of bends climbing from 35 to 50 m.
std::vector<glm::vec3> Road() {
    std::vector<glm::vec3> pts;
    for (int i = 0; i <= 120; ++i) {
        float t = static_cast<float>(i) / 120.0f;
        pts.push_back({120.0f * std::sin(t * 7.0f), 35.0f + 15.0f * t, 600.0f * t});
    }
    return pts;
}

void BM_BuildLandscape(benchmark::State& state) {
    sky::SetLogQuiet(true);
    auto kind = static_cast<sky::LandscapeKind>(state.range(0));
    state.SetLabel(sky::LandscapeName(kind));
    sky::TerrainRoadQuery road(Road(), 5.0f);
    FrameStats stats;
    size_t triangles = 0, objects = 0, chunks = 0;
    for (auto _ : state) {
        sky::Engine engine{sky::EngineOptions{}};
        sky::ProceduralTextures::AddAll(engine.textures());  // made once at start-up, not per level
        sky::GameObject* level = engine.CreateObject("Level");
        stats.Time([&] {
            sky::Landscape land(kind, std::cref(road), road.boundsMin(), road.boundsMax());
            land.Build(engine, *level);
        });
        triangles = 0;
        for (const auto& [name, entry] : engine.meshes().entries()) {
            (void)name;
            triangles += entry.data.indices.size() / 3;
        }
        sky::GameObject* root = level->Find("Landscape");
        chunks = static_cast<size_t>(root->Find("Ground")->childCount());
        objects = static_cast<size_t>(root->Find("Scenery")->childCount());
    }
    stats.Report(state);
    state.counters["ground_chunks"] = static_cast<double>(chunks);
    state.counters["scenery_objects"] = static_cast<double>(objects);
    state.counters["distinct_triangles"] = static_cast<double>(triangles);
}

}  // namespace

BENCHMARK(BM_ProceduralTextures)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BuildLandscape)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
