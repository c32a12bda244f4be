#include <gtest/gtest.h>

#include <algorithm>

#include "GameplayFixture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/CameraRotation.h"
#include "gameplay/ChaseCamera.h"
#include "gameplay/Player.h"
#include "vehicle/OnScreenControls.h"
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

// Seen from above: the angle of the camera's place round the bus, 0 straight behind it.
float AngleRoundTheBus(const GameObject& cam, const GameObject& bus) {
    glm::vec3 back = cam.transform().position() - bus.transform().position();
    glm::vec3 fwd = bus.transform().forward();
    float a = std::atan2(back.x, back.z) - std::atan2(-fwd.x, -fwd.z);
    return glm::degrees(std::remainder(a, 2.0f * glm::pi<float>()));
}

TEST_F(GameplayTest, DragOnFreeScreenLooksRoundTheBusAndTheViewEasesBackBehind) {
    Open(1);
    GameObject& cam = *engine().FindPath("MainCamera");
    auto& chase = *cam.GetComponent<ChaseCamera>();
    session->Frames(30);
    EXPECT_NEAR(AngleRoundTheBus(cam, player().gameObject()), 0.0f, 3.0f);

    // A third of the window: 60 degrees round, a little of it eased back by the release.
    std::string failure;
    ASSERT_TRUE(Script("pointer drag 640 0 0.5\n", &failure)) << failure;
    EXPECT_GT(chase.orbitYaw, 50.0f);
    EXPECT_LE(chase.orbitYaw, 60.5f);
    session->Frames(5);
    EXPECT_GT(std::abs(AngleRoundTheBus(cam, player().gameObject())), 30.0f) << "the camera went round";
    glm::vec3 toBus = glm::normalize(player().transform().position() - cam.transform().position());
    EXPECT_GT(glm::dot(cam.transform().forward(), toBus), 0.95f) << "still looking at the bus";

    RunReal(3.0);
    EXPECT_NEAR(chase.orbitYaw, 0.0f, 0.5f);
    EXPECT_NEAR(AngleRoundTheBus(cam, player().gameObject()), 0.0f, 3.0f) << "back behind the bus";

    // A finger on a pedal drives; its sliding off does not look around.
    StoreOnScreenControlsMode(engine().prefs(), OnScreenControlsMode::Always);
    Open(1);
    GameObject& pedal = *engine().FindPath("PlayCanvas/PlayPanel/DrivingControls/Controls/Accelerate");
    glm::vec2 at = engine().ui().ScreenCenter(pedal);
    engine().input().PointerDown(4, at);
    session->Frames(1);
    engine().input().PointerMove(4, at - glm::vec2(600, 0));
    session->Frames(2);
    EXPECT_EQ(engine().FindPath("MainCamera")->GetComponent<ChaseCamera>()->orbitYaw, 0.0f);
    engine().input().PointerUp(4, at - glm::vec2(600, 0));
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
