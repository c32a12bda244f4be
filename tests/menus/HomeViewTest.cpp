/*
 * Checks the three-dimensional set behind the home page in the booted menu: which camera is the
 * main one, which parked bus is visible, and how the orbiting camera moves. The first test changes
 * the chosen bus and then leaves the home page and returns, since the set must give way to the
 * showroom. The second measures the orbit and projects a point on the bus to the screen.
 */
#include <cmath>
#include <glm/glm.hpp>

#include "engine/render/Camera.h"
#include "menus/MenuTestSupport.h"
#include "menus/OrbitCamera.h"

namespace sky::test {
namespace {

const std::string kStage = "HomeStage";

class HomeView : public MenuSession {
protected:
    std::string MainCameraName() {
        Camera* c = Camera::Main();
        return c ? std::string(c->gameObject().name) : "<none>";
    }
    // Joins the numbers of the active buses, so "1" also proves that the other two are hidden; two
    // at once would read "12".
    std::string ShownBuses() {
        std::string shown;
        for (int i = 1; i <= 3; ++i)
            if (Active(kStage + "/Parked/Bus" + std::to_string(i))) shown += std::to_string(i);
        return shown;
    }
};

TEST_F(HomeView, ShowsTheChosenBusWhileTheHomePageIsInViewAndLeavesTheShowroomItsOwnCamera) {
    BootToMenu();
    EXPECT_EQ(MainCameraName(), "HomeCamera");
    EXPECT_EQ(ShownBuses(), "1");

    // Choices count from 0 and bus names from 1, so choice 2 shows Bus3.
    struct Case {
        int chosen;
        const char* shown;
    } cases[] = {{2, "3"}, {1, "2"}, {7, "1"}, {-1, "1"}};  // an index out of range shows the first bus
    for (const Case& c : cases) {
        gm()->SelectedBusIndex = c.chosen;
        session->Frames(1);
        EXPECT_EQ(ShownBuses(), c.shown) << "chosen " << c.chosen;
    }
    gm()->SelectedBusIndex = 0;

    Press("MainMenu.OnMainMenuPlayButtonClicked");
    session->RunFor(1.05);
    EXPECT_EQ(MainCameraName(), "MenuCamera");
    EXPECT_FALSE(Active(kStage)) << "the home set is still drawn behind the showroom";

    Press("MainMenu.OnBackButtonClicked(0)");
    session->RunFor(1.05);
    EXPECT_EQ(MainCameraName(), "HomeCamera");
    EXPECT_EQ(ShownBuses(), "1");
}

TEST_F(HomeView, CameraCirclesTheParkedBusSlowlyAndKeepsItAboveTheButtons) {
    BootToMenu();
    GameObject* cam = Obj(kStage + "/HomeCamera");
    GameObject* parked = Obj(kStage + "/Parked");
    ASSERT_TRUE(cam && parked);
    auto* orbit = cam->GetComponent<OrbitCamera>();
    ASSERT_NE(orbit, nullptr);
    const glm::vec3 centre = parked->transform().position();
    // Angle around the vertical axis, in degrees, measured from +z towards +x.
    auto bearing = [&] {
        glm::vec3 d = cam->transform().position() - centre;
        return glm::degrees(std::atan2(d.x, d.z));
    };

    const float before = bearing();
    session->RunFor(2.0);
    const glm::vec3 offset = cam->transform().position() - centre;
    EXPECT_NEAR(glm::length(glm::vec2(offset.x, offset.z)), orbit->radius, 1e-3f);
    EXPECT_NEAR(offset.y, orbit->height, 1e-3f);
    // The remainder brings the difference into -180 to 180: from 170 to -170 counts as a turn of
    // 20, not -340.
    float turned = std::remainder(bearing() - before, 360.0f);
    EXPECT_NEAR(turned, orbit->degreesPerSecond * 2.0f, 0.5f);
    EXPECT_GT(std::abs(turned), 1.0f) << "the camera does not move";

    // Whatever the bearing, the bus stands in the middle of the upper half of a wide screen, where
    // no button of the home page lies.
    Camera* camera = cam->GetComponent<Camera>();
    for (int step = 0; step < 4; ++step) {
        glm::vec4 clip = camera->Projection(16.0f / 9.0f) * camera->View() * glm::vec4(centre + glm::vec3(0, 1.5f, 0), 1);
        glm::vec2 ndc = glm::vec2(clip) / clip.w;
        EXPECT_NEAR(ndc.x, 0.0f, 0.05f) << "bearing " << bearing();
        EXPECT_GT(ndc.y, 0.25f) << "bearing " << bearing();
        EXPECT_LT(ndc.y, 0.8f) << "bearing " << bearing();
        // A quarter turn; the frame after it lets the orbit place the camera before the next
        // projection.
        orbit->angle += 90.0f;
        session->Frames(1);
    }
}

}  // namespace
}  // namespace sky::test
