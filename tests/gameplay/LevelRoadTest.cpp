#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/physics/PhysicsWorld.h"
#include "gameplay/AutopilotPath.h"
#include "gameplay/LevelRoad.h"
#include "gameplay/MovingObstacle.h"

namespace sky::gameplaytest {
namespace {

// The level generator places the markers, the hazards and the finish by following the pieces'
// exits itself; the game lays the road from the same pieces. Every level's things must land on
// that road: markers on the centre line of level road the bus can stand on (a deck under them,
// not a slope or a gap, for half a bus either way), blocks on the deck, all in the order driven,
// and the autopilot's line running from behind the start to past the finish.
TEST_F(GameplayTest, EveryLevelPutsItsMarkersHazardsAndFinishOnTheRoadItLays) {
    for (int level = 1; level <= 20; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        Open(level);
        LevelRoad* road = Level().GetComponent<LevelRoad>();
        ASSERT_TRUE(road && road->chain() && road->laid());
        const Spline& path = road->chain()->road().path;
        PhysicsWorld& physics = engine().physics();
        const RigidBody* bus = player().body();

        auto deckUnder = [&](glm::vec3 at) {
            RaycastHit hit;
            if (!physics.Raycast(at + glm::vec3(0, 1.5f, 0), {0, -1, 0}, 3.0f, hit, bus)) return -100.0f;
            return hit.point.y;
        };
        std::vector<std::pair<std::string, glm::vec3>> markers = {
            {"Start", levels().LevelStartPositions.at(level - 1)->transform().position()}};
        for (const auto& r : Level().FindPath("Respawns")->children())
            markers.emplace_back(r->name, r->transform().position());
        markers.emplace_back("Finish", LevelChild("Finish").transform().position());

        float last = -1.0f;
        for (const auto& [name, at] : markers) {
            SCOPED_TRACE(name);
            Spline::Nearest near = path.Closest(at);
            EXPECT_LT(std::abs(near.lateral), 0.05f);
            EXPECT_GT(near.height, -0.01f);
            EXPECT_LT(near.height, 0.7f);
            EXPECT_GT(near.distance, last) << "out of the order driven";
            last = near.distance;
            if (name == "Finish") continue;
            for (float along : {-6.0f, 0.0f, 6.0f}) {
                glm::vec3 p = path.PositionAt(near.distance + along);
                EXPECT_NEAR(p.y, near.point.y, 0.02f) << along << " m along: not level";
                EXPECT_NEAR(deckUnder(p), p.y, 0.05f) << along << " m along: no deck to stand on";
            }
        }

        for (const auto& h : Level().FindPath("Hazards")->children()) {
            if (h->name == "Void") continue;
            SCOPED_TRACE(h->name);
            glm::vec3 at = h->transform().position();
            Spline::Nearest near = path.Closest(at);
            float half = 0.5f * h->transform().localScale.y;
            EXPECT_LT(std::abs(near.lateral) + 0.5f * h->transform().localScale.x,
                      0.5f * road->chain()->road().WidthAt(near.distance) + 1.0f);
            EXPECT_NEAR(near.height, half, 0.05f) << "not standing on the deck";
        }

        const auto& points = Level().GetComponent<AutopilotPath>()->points;
        ASSERT_GT(points.size(), 20u);
        EXPECT_LT(path.Closest(points.front().position).distance, path.Closest(markers.front().second).distance);
        EXPECT_GT(path.Closest(points.back().position).distance, last);
    }
}

// A block that runs along the road keeps to its lane with its bottom on the deck, covers its
// stretch and turns back at the ends, at its speed, over and over.
TEST_F(GameplayTest, ARunningBlockShuttlesUpAndDownItsLaneOfTheRoad) {
    Open(12);
    MovingObstacle* block = nullptr;
    for (const auto& h : Level().FindPath("Hazards")->children())
        if (auto* m = h->GetComponent<MovingObstacle>(); m && m->along > 0.0f) block = m;
    ASSERT_NE(block, nullptr);
    const Spline& path = Level().GetComponent<LevelRoad>()->chain()->road().path;
    const float half = 0.5f * block->transform().localScale.y;
    float lo = 1e9f, hi = -1e9f, last = -1.0f;
    int turns = 0, dir = 0;
    const int frames = static_cast<int>(2.5f * block->along / block->speed * 60.0f);
    for (int i = 0; i < frames; ++i) {
        session->Frames(1);
        Spline::Nearest near = path.Closest(block->transform().position());
        ASSERT_NEAR(near.lateral, block->lane, 0.05f) << "left its lane";
        ASSERT_NEAR(near.height, half, 0.05f) << "off the deck";
        lo = std::min(lo, near.distance);
        hi = std::max(hi, near.distance);
        if (last >= 0.0f && std::abs(near.distance - last) > 1e-4f) {
            int now = near.distance > last ? 1 : -1;
            turns += dir != 0 && now != dir;
            dir = now;
        }
        last = near.distance;
    }
    EXPECT_NEAR(hi - lo, block->along, 0.5f);
    EXPECT_GE(turns, 2);
}

}  // namespace
}  // namespace sky::gameplaytest
