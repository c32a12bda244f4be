// What building a level's road costs when the level is activated: laying a 2 km chain of pieces,
// making its meshes (surface, barriers, supports, collision), and placing them with the physics
// shape made, as the driving scene does between pressing play and the first driven frame.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshLibrary.h"
#include "roads/RoadObjects.h"
#include "roads/TrackChain.h"

namespace {

using namespace sky;

// About 2 km: every kind of piece, as a long level would mix them.
TrackChain LongTrack() {
    TrackChain chain({{0, 30, 0}, 0, 12});
    for (int lap = 0; lap < 4; ++lap) {
        chain.Add(RoadPiece::Straight(80).Barriers(Barrier::GuardRail));
        chain.Add(RoadPiece::BankedTurn(90, 45, 12).Barriers(Barrier::ConcreteWall));
        chain.Add(RoadPiece::Ramp(50, lap % 2 ? -6.0f : 6.0f));
        chain.Add(RoadPiece::SBend(60, 8).Barriers(Barrier::LowKerb));
        chain.Add(RoadPiece::Jump(10, 16, -1));
        chain.Add(RoadPiece::Straight(30));
        chain.Add(RoadPiece::Bridge(120, lap % 2 ? Supports::Cables : Supports::Arches));
        chain.Add(RoadPiece::Curve(-60, 35).Width(8));
        chain.Add(RoadPiece::Beam(40, 3.5f));
        chain.Add(RoadPiece::Intersection(24).Width(12));
        chain.Add(RoadPiece::Tunnel(60));
        chain.Add(RoadPiece::Curve(150, 50));
    }
    return chain;
}

float Ground(float x, float z) { return 4.0f * std::sin(x * 0.01f) + 4.0f * std::cos(z * 0.013f) - 5.0f; }

void BM_LayChain(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(LongTrack().road().path.length());
    state.counters["metres"] = LongTrack().road().path.length();
}
BENCHMARK(BM_LayChain)->Unit(benchmark::kMillisecond);

void BM_BuildMeshes(benchmark::State& state) {
    TrackChain chain = LongTrack();
    std::vector<RoadStrip> roads = {chain.road()};
    for (const RoadStrip& s : chain.sideRoads()) roads.push_back(s);
    size_t triangles = 0;
    for (auto _ : state) {
        RoadMeshes m = RoadMesh::Build(roads, Ground);
        triangles = (m.surface.indices.size() + m.markings.indices.size() + m.barriers.indices.size() +
                     m.supports.indices.size() +
                     m.tunnel.indices.size()) / 3;
        benchmark::DoNotOptimize(m.collision.indices.data());
    }
    state.counters["drawn_triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_BuildMeshes)->Unit(benchmark::kMillisecond);

// Meshes made, placed, and the collision shape built (the first ray asks for it).
void BM_PlaceRoadWithCollision(benchmark::State& state) {
    TrackChain chain = LongTrack();
    RoadMeshes meshes = RoadMesh::Build({chain.road()}, Ground);
    for (auto _ : state) {
        Engine engine{EngineOptions{}};
        PlaceRoad(engine, "level/road", meshes);
        benchmark::DoNotOptimize(engine.physics().Raycast({0, 40, 10}, {0, -1, 0}, 20));
    }
}
BENCHMARK(BM_PlaceRoadWithCollision)->Unit(benchmark::kMillisecond);

// All of it as a level does it: meshes made in chunks, placed, the collision shape built.
void BM_PlaceRoadsInChunks(benchmark::State& state) {
    TrackChain chain = LongTrack();
    std::vector<RoadStrip> roads = {chain.road()};
    for (const RoadStrip& s : chain.sideRoads()) roads.push_back(s);
    for (auto _ : state) {
        Engine engine{EngineOptions{}};
        PlaceRoads(engine, "level/road", roads, Ground);
        benchmark::DoNotOptimize(engine.physics().Raycast({0, 40, 10}, {0, -1, 0}, 20));
        state.counters["chunks"] = static_cast<double>(engine.meshes().size());
    }
}
BENCHMARK(BM_PlaceRoadsInChunks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
