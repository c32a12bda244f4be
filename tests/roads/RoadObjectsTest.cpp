#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "roads/RoadObjects.h"
#include "roads/TrackChain.h"

namespace sky {
namespace {

// The road placed in a headless engine: the physics world finds the deck where the road's own
// path says it is, through banks, climbs and joins, and the barriers stop what drives at them.
TEST(RoadObjects, ThePlacedRoadIsSolidWhereItIsDrawnAndGoesWithItsMeshes) {
    Engine engine{EngineOptions{}};
    TrackChain chain({{0, 15, 0}, 0, 10});
    chain.Add(RoadPiece::Straight(20).Barriers(Barrier::ConcreteWall));
    chain.Add(RoadPiece::BankedTurn(120, 35, 14).Rise(4).Barriers(Barrier::GuardRail));
    chain.Add(RoadPiece::Ramp(30, -3));
    // Cut into chunks of whole pieces (sections), about 40 m of road each: 20, 73, 30 m.
    GameObject* road = PlaceRoads(engine, "level/road", {chain.road()}, [](float, float) { return 0.0f; }, {}, 40.0f);
    ASSERT_NE(road, nullptr);
    for (const char* chunk : {"Chunk00", "Chunk01"}) {
        GameObject* c = road->Find(chunk);
        ASSERT_NE(c, nullptr) << chunk;
        for (const char* child : {"Surface", "Supports"}) EXPECT_NE(c->Find(child), nullptr) << child;
        EXPECT_EQ(c->Find("Tunnel"), nullptr) << "an empty mesh got an object";
    }
    EXPECT_EQ(road->Find("Chunk01")->Find("Surface")->GetComponent<MeshRenderer>()->mesh, "level/road/01/surface");
    EXPECT_NE(road->Find("Chunk01")->Find("Barriers"), nullptr);
    EXPECT_NE(road->Find("Collision"), nullptr);
    // Each chunk's surface covers its own stretch only, so the renderer can leave it out.
    glm::vec3 lo, hi;
    engine.meshes().Find("level/road/00/surface")->data.Bounds(lo, hi);
    EXPECT_LT(hi.z, 21.0f);

    const Spline& path = chain.road().path;
    for (float s = 1.0f; s < path.length(); s += 7.0f) {
        Spline::Frame f = path.FrameAt(s);
        for (float across : {-4.0f, 0.0f, 4.0f}) {
            glm::vec3 p = f.position + f.right * across;
            RaycastHit hit;
            ASSERT_TRUE(engine.physics().Raycast(p + glm::vec3(0, 3, 0), {0, -1, 0}, 10, hit)) << s;
            EXPECT_NEAR(hit.point.y, p.y, 0.01f) << s << " " << across;
        }
    }
    // Across every join between pieces the wheels' rays find no step: the height the physics gives
    // every 5 cm bends smoothly (its change from one ray to the next changes by under a millimetre).
    for (size_t i = 1; i < chain.pieces().size(); ++i) {
        float join = chain.PieceStart(i);
        for (float across : {-3.5f, 0.0f, 3.5f}) {
            std::vector<float> h;
            for (float d = -1.0f; d <= 1.0f + 1e-4f; d += 0.05f) {
                Spline::Frame f = path.FrameAt(join + d);
                glm::vec3 p = f.position + f.right * across;
                RaycastHit hit;
                ASSERT_TRUE(engine.physics().Raycast(p + glm::vec3(0, 2, 0), {0, -1, 0}, 5, hit));
                h.push_back(hit.point.y);
            }
            for (size_t k = 2; k < h.size(); ++k)
                EXPECT_LT(std::abs(h[k] - 2 * h[k - 1] + h[k - 2]), 1e-3f) << "join " << i << " across " << across;
        }
    }
    // Driving straight at the wall: stopped at the road's edge.
    RaycastHit wall;
    ASSERT_TRUE(engine.physics().Raycast({0, 15.5f, 10}, {1, 0, 0}, 20, wall));
    EXPECT_NEAR(wall.point.x, 5.0f, 0.25f);

    ASSERT_NE(engine.meshes().Find("level/road/02/surface"), nullptr);
    EXPECT_EQ(engine.meshes().Find("level/road/03/surface"), nullptr);
    engine.meshes().RemoveWithPrefix("level/");
    RaycastHit none;
    EXPECT_FALSE(engine.physics().Raycast({0, 18, 10}, {0, -1, 0}, 10, none)) << "solid after its meshes went";
}

}  // namespace
}  // namespace sky
