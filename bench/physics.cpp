// Step cost of the physics world with a bus-sized body on a tiled track with trigger volumes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "vehicle/VehicleController.h"

namespace {

using namespace sky;

// Simulated seconds per step: at the 20 m/s of the driving case the bus moves 0.4 m a step, so it
// cannot skip over a trigger 2 m deep.
constexpr float kStep = 1.0f / 50.0f;
constexpr int kTiles = 50;      // 1 km of track in 20 m segments
// Zones stand 80 m apart from z = 10 to z = 890, all within the track.
constexpr int kTriggers = 12;

struct Track {
    Engine engine{EngineOptions{}};
    RigidBody* bus = nullptr;

    Track() {
        for (int i = 0; i < kTiles; ++i) {
            GameObject* tile = engine.CreateObject("Tile");
            // A box 1 m thick centred at y = -0.5 puts the road surface at y = 0. Spacing equals
            // tile length, so tile i covers 20i - 10 to 20i + 10 and neighbours meet without a
            // gap.
            tile->transform().localPosition = {0.0f, -0.5f, 20.0f * static_cast<float>(i)};
            tile->AddComponent<BoxCollider>()->size = {12.0f, 1.0f, 20.0f};
        }
        for (int i = 0; i < kTriggers; ++i) {
            GameObject* zone = engine.CreateObject("Zone");
            zone->tag = "RespawnPoint";
            zone->transform().localPosition = {0.0f, 2.0f, 80.0f * static_cast<float>(i) + 10.0f};
            auto* box = zone->AddComponent<BoxCollider>();
            box->size = {12.0f, 4.0f, 2.0f};
            box->isTrigger = true;
        }
        GameObject* b = engine.CreateObject("Bus");
        b->transform().localPosition = {0.0f, 1.3f, 0.0f};
        // 12 m long, 3 m tall, 2.5 m wide; the bus looks down +Z.
        b->AddComponent<BoxCollider>()->size = {2.5f, 3.0f, 12.0f};
        bus = b->AddComponent<RigidBody>();
        bus->mass = 10000.0f;
        // Two simulated seconds, spent in the constructor so that no timed step includes the bus
        // coming to rest.
        for (int i = 0; i < 100; ++i) engine.physics().Step(kStep);  // settle
    }
};

// Sorts the caller's samples in place, so their time order is lost afterwards. An empty set
// returns early because the indexing below needs at least one sample.
void Report(benchmark::State& state, std::vector<double>& us, const char* name) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    double median = us[us.size() / 2];
    // With 5000 samples the index is 4950, which leaves 49 slower steps above the reported figure.
    double p99 = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["median_us"] = median;
    state.counters["p99_us"] = p99;
    std::printf("%s: median %.1f us, p99 %.1f us per step (%zu steps)\n", name, median, p99, us.size());
}

// Each call builds its own track, so no benchmark inherits another's state. The drive callback
// runs before the clock starts: its cost stays out of these samples, though the library's own
// per-iteration time includes it.
template <class Drive>
void RunSteps(benchmark::State& state, const char* name, Drive drive) {
    Track track;
    std::vector<double> us;
    for (auto _ : state) {
        drive(track);
        auto t0 = std::chrono::steady_clock::now();
        track.engine.physics().Step(kStep);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    Report(state, us, name);
}

void BM_BusResting(benchmark::State& state) {
    RunSteps(state, "resting", [](Track&) {});
}

void BM_BusDriving(benchmark::State& state) {
    RunSteps(state, "driving", [](Track& t) {
        // 72 km/h down the track, wrapping back to the start before the last tile.
        glm::vec3 p = t.bus->transform().position();
        // The limit is 960 m, while the last tile starts at 970 m. At y = 1.6 the 3 m tall box
        // lands with its underside 0.1 m above the road.
        if (p.z > 20.0f * (kTiles - 2)) t.bus->Teleport({0.0f, 1.6f, 0.0f}, glm::quat(1, 0, 0, 0));
        glm::vec3 v = t.bus->velocity();
        // Forward speed is renewed before every step so contact cannot slow the bus; the vertical
        // part is kept so that gravity and the road still act on it.
        t.bus->SetVelocity({0.0f, v.y, 20.0f});
    });
}

// The same track with the real bus: raycast vehicle on four wheels, full throttle, one engine
// frame (its fixed step included) per iteration.
void BM_VehicleFrame(benchmark::State& state) {
    Engine engine{EngineOptions{}};
    for (int i = 0; i < kTiles; ++i) {
        GameObject* tile = engine.CreateObject("Tile");
        tile->transform().localPosition = {0.0f, -0.5f, 20.0f * static_cast<float>(i)};
        tile->AddComponent<BoxCollider>()->size = {12.0f, 1.0f, 20.0f};
    }
    for (int i = 0; i < kTriggers; ++i) {
        GameObject* zone = engine.CreateObject("Zone");
        zone->transform().localPosition = {0.0f, 2.0f, 80.0f * static_cast<float>(i) + 10.0f};
        auto* box = zone->AddComponent<BoxCollider>();
        box->size = {12.0f, 4.0f, 2.0f};
        box->isTrigger = true;
    }
    GameObject* b = engine.CreateObject("Bus");
    b->transform().localPosition = {0.0f, 0.3f, 0.0f};
    GameObject* hull = engine.CreateObject("Body", b);
    auto* box = hull->AddComponent<BoxCollider>();
    // The box spans 0.6 m to 3.6 m above the bus's origin, leaving room below for the wheels to
    // carry it.
    box->center = {0.0f, 2.1f, 0.0f};
    box->size = {2.5f, 3.0f, 12.0f};
    auto* rb = b->AddComponent<RigidBody>();
    rb->mass = 10000.0f;
    rb->SetCenterOfMass({0.0f, 1.0f, 0.0f});
    auto* vc = b->AddComponent<VehicleController>();
    vc->semiAutomaticGear = true;
    vc->readDevices = false;
    // Front axle first, then rear: the sign of z makes the front pair steer and the rear pair take
    // drive and handbrake.
    for (float z : {4.5f, -4.0f})
        for (float x : {-1.1f, 1.1f}) {
            VehicleWheel w;
            w.position = {x, 0.5f, z};
            w.hasPosition = true;
            w.steer = z > 0;
            w.drive = w.handbrake = z < 0;
            vc->wheels.push_back(w);
        }
    for (int i = 0; i < 100; ++i) engine.Frame(kStep);
    vc->SetInput({.throttle = 1.0f});
    std::vector<double> us;
    for (auto _ : state) {
        // Turns back at 940 m, a tile earlier than the fixed-speed case, and drops the speed so
        // each lap pulls away again.
        if (b->transform().position().z > 20.0f * (kTiles - 3)) {
            rb->Teleport({0.0f, 0.3f, 0.0f}, glm::quat(1, 0, 0, 0));
            vc->SetSpeed(0.0f);
        }
        auto t0 = std::chrono::steady_clock::now();
        engine.Frame(kStep);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    Report(state, us, "vehicle frame");
}

// A fixed count gives every case the same 100 simulated seconds; the driving bus wraps twice in
// that time, about every 2400 steps.
BENCHMARK(BM_BusResting)->Iterations(5000);
BENCHMARK(BM_BusDriving)->Iterations(5000);
BENCHMARK(BM_VehicleFrame)->Iterations(5000);

}  // namespace

BENCHMARK_MAIN();
