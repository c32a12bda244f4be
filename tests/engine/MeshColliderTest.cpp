#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshLibrary.h"

namespace sky {
namespace {

// A ramp rising 0.1 m per metre along +Z over z 0..10, 4 m wide, as two triangles.
MeshData Ramp(float rise = 0.1f) {
    MeshData m;
    for (glm::vec3 p : {glm::vec3(-2, 0, 0), glm::vec3(2, 0, 0), glm::vec3(-2, rise * 10, 10), glm::vec3(2, rise * 10, 10)})
        m.vertices.push_back({p});
    m.indices = {0, 2, 1, 1, 2, 3};
    return m;
}

class MeshColliderTest : public ::testing::Test {
protected:
    Engine engine{EngineOptions{}};

    GameObject* RampObject(const char* name, glm::vec3 pos, glm::vec3 scale) {
        GameObject* o = engine.CreateObject(name);
        o->transform().localPosition = pos;
        o->transform().localScale = scale;
        o->AddComponent<MeshCollider>()->mesh = "test/ramp";
        return o;
    }
    // The height of the first solid thing under (x, z), or -1000 for none.
    float GroundAt(float x, float z) {
        RaycastHit hit;
        if (!engine.physics().Raycast({x, 50, z}, {0, -1, 0}, 200, hit)) return -1000.0f;
        return hit.point.y;
    }
    void Run(int steps) {
        for (int i = 0; i < steps; ++i) engine.Frame(1.0 / 50.0);
    }
};

// Scaled (2, 2, 1) and raised by 1 m, the ramp's surface is y = 1 + 0.2 z in the world; a second
// collider of the same mesh at another scale keeps its own surface.
TEST_F(MeshColliderTest, TheSurfaceFollowsTheMeshItsScaleAndItsRevision) {
    RampObject("Ramp", {0, 1, 0}, {2, 2, 1});
    RampObject("Flat", {20, 0, 0}, {1, 0.5f, 1});
    EXPECT_EQ(GroundAt(0, 5), -1000.0f) << "solid before its mesh is made";

    ASSERT_TRUE(engine.meshes().Add("test/ramp", Ramp()));
    EXPECT_NEAR(GroundAt(0, 5), 2.0f, 1e-3f);
    EXPECT_NEAR(GroundAt(3.5f, 2), 1.4f, 1e-3f) << "the width is not scaled";
    EXPECT_EQ(GroundAt(4.5f, 2), -1000.0f) << "solid past the scaled edge";
    EXPECT_NEAR(GroundAt(20, 6), 0.3f, 1e-3f);

    // Made again steeper: both colliders follow.
    ASSERT_TRUE(engine.meshes().Add("test/ramp", Ramp(0.2f)));
    EXPECT_NEAR(GroundAt(0, 5), 3.0f, 1e-3f);
    EXPECT_NEAR(GroundAt(20, 6), 0.6f, 1e-3f);
    engine.meshes().Remove("test/ramp");
    EXPECT_EQ(GroundAt(0, 5), -1000.0f) << "still solid after its mesh went";
}

TEST_F(MeshColliderTest, ABoxRestsOnTheRampUntilTheRampGoes) {
    ASSERT_TRUE(engine.meshes().Add("test/ramp", Ramp()));
    GameObject* ramp = RampObject("Ramp", {0, 1, 0}, {2, 2, 1});
    GameObject* box = engine.CreateObject("Box");
    // Set down level with the slope, just above it.
    box->transform().localPosition = {0, 2.6f, 5};
    box->transform().localRotation = glm::angleAxis(glm::radians(-11.31f), glm::vec3(1, 0, 0));
    box->AddComponent<BoxCollider>();
    box->AddComponent<RigidBody>()->mass = 10.0f;

    Run(150);
    // On an 11 degree slope a 1 m box sits 0.5 / cos(11.3) = 0.51 m above the surface.
    const glm::vec3 p = box->transform().position();
    EXPECT_NEAR(p.y - (1.0f + 0.2f * p.z), 0.51f, 0.04f);
    EXPECT_NEAR(p.z, 5.0f, 0.5f) << "slid down a slope its friction holds";

    engine.Destroy(ramp);
    Run(50);
    EXPECT_LT(box->transform().position().y, -2.0f) << "still held by a ramp that was destroyed";
}

}  // namespace
}  // namespace sky
