#include <gtest/gtest.h>

#include <algorithm>

#include "GameplayFixture.h"
#include "engine/render/Camera.h"
#include "gameplay/ChaseCamera.h"
#include "gameplay/Player.h"
#include "vehicle/VehicleController.h"

namespace sky::gameplaytest {
namespace {

// At 60 frames a second over 50 physics steps a second, a camera that moved on the display's
// frames would see the bus jump ahead by a whole step on some frames and not on others.
TEST_F(GameplayTest, ChaseCameraFollowsBehindAndAboveWithoutShiver) {
    Open(1);
    GameObject* cam = engine().FindPath("MainCamera");
    ASSERT_NE(cam, nullptr);
    ASSERT_NE(cam->GetComponent<ChaseCamera>(), nullptr);
    player().controller()->readDevices = false;
    player().controller()->SetInput({1.0f, 0.0f, 0.0f, false});
    session->Frames(150);
    ASSERT_GT(player().controller()->speedKmh(), 20.0f);

    glm::vec3 last = cam->transform().position() - player().transform().position();
    float worst = 0.0f;
    for (int i = 0; i < 60; ++i) {
        session->Frames(1);
        glm::vec3 offset = cam->transform().position() - player().transform().position();
        worst = std::max(worst, glm::distance(offset, last));
        last = offset;
    }
    EXPECT_LT(worst, 0.05f);

    Transform& bus = player().transform();
    glm::vec3 rel = cam->transform().position() - bus.position();
    EXPECT_LT(glm::dot(rel, bus.forward()), -8.0f) << "behind the bus";
    EXPECT_GT(rel.y, 3.0f) << "above it";
    glm::vec3 toBus = glm::normalize(bus.position() - cam->transform().position());
    EXPECT_GT(glm::dot(cam->transform().forward(), toBus), 0.9f) << "looking at it";
}

}  // namespace
}  // namespace sky::gameplaytest

namespace sky::gameplaytest {
namespace {

struct CameraView {
    glm::vec3 rel;     // camera minus bus
    float flat;        // distance on the ground plane
    float fov;
};

CameraView View(Engine& e) {
    GameObject* cam = e.FindPath("MainCamera");
    glm::vec3 rel = cam->transform().position() - Player::Instance->transform().position();
    return {rel, glm::length(glm::vec2(rel.x, rel.z)), cam->GetComponent<Camera>()->fieldOfView};
}

// Backing up, after a respawn and at speed the camera keeps a view a player can drive by: it
// trails the way the bus moves and never hangs over the roof, it is behind the bus at once after a
// respawn, and it opens up a little as the bus gets faster.
TEST_F(GameplayTest, ChaseCameraTrailsTheTravelSnapsAfterARespawnAndWidensWithSpeed) {
    Open(1);
    VehicleController* vc = player().controller();
    vc->readDevices = false;
    session->Frames(30);
    float standingFov = View(engine()).fov;

    vc->SetInput({.throttle = 1.0f});
    session->Frames(240);
    ASSERT_GT(vc->speedKmh(), 30.0f);
    EXPECT_GT(View(engine()).fov, standingFov + 1.0f) << "wider at speed";

    // Reverse on the road just driven: stop, then hold the brake, which backs the bus up.
    Transform& bus = player().transform();
    vc->SetInput({.brake = 1.0f});
    float closest = 1e9f;
    for (int i = 0; i < 420; ++i) {
        session->Frames(1);
        closest = std::min(closest, View(engine()).flat);
    }
    ASSERT_LT(vc->speedKmh(), -10.0f);
    CameraView v = View(engine());
    EXPECT_GT(glm::dot(v.rel, bus.forward()), 5.0f) << "trailing the bus as it backs up";
    EXPECT_GT(v.rel.y, 3.0f);
    EXPECT_GE(closest, 7.9f) << "never over the roof";

    // Back to the start marker: behind the bus at once, no sweep across the landscape.
    player().Respawn();
    session->Frames(1);
    v = View(engine());
    EXPECT_LT(glm::dot(v.rel, bus.forward()), -8.0f) << "behind the respawned bus at once";
    EXPECT_GT(v.rel.y, 3.0f);
}

}  // namespace
}  // namespace sky::gameplaytest
