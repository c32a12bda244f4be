#include <gtest/gtest.h>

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
    RoadMeshes meshes = RoadMesh::Build({chain.road()}, [](float, float) { return 0.0f; });
    GameObject* road = PlaceRoad(engine, "level/road", meshes);
    ASSERT_NE(road, nullptr);
    for (const char* child : {"Surface", "Barriers", "Supports", "Collision"}) EXPECT_NE(road->Find(child), nullptr) << child;
    EXPECT_EQ(road->Find("Tunnel"), nullptr) << "an empty mesh got an object";
    EXPECT_EQ(road->Find("Surface")->GetComponent<MeshRenderer>()->mesh, "level/road/surface");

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
    // Driving straight at the wall: stopped at the road's edge.
    RaycastHit wall;
    ASSERT_TRUE(engine.physics().Raycast({0, 15.5f, 10}, {1, 0, 0}, 20, wall));
    EXPECT_NEAR(wall.point.x, 5.0f, 0.25f);

    engine.meshes().RemoveWithPrefix("level/");
    RaycastHit none;
    EXPECT_FALSE(engine.physics().Raycast({0, 18, 10}, {0, -1, 0}, 10, none)) << "solid after its meshes went";
}

}  // namespace
}  // namespace sky
