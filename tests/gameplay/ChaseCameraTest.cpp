#include <gtest/gtest.h>

#include <algorithm>

#include "GameplayFixture.h"
#include "gameplay/ChaseCamera.h"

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
