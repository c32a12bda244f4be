// The driver's seat in the real driving scene: what the first-person camera shows and hides, and
// the rain on its windscreen.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "gameplay/FirstPersonView.h"
#include "gameplay/WindscreenRain.h"
#include "gameplay/GameplayFixture.h"
#include "vehicle/CockpitGauges.h"

namespace sky::gameplaytest {
namespace {

// Walks up the parents starting with the object itself, so the root counts as being under itself
// and a null object gives false.
bool Under(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

// The exterior is counted by each renderer's own enabled flag, the interior by what is really
// active. The cockpit is switched as a whole object, which leaves the flags of its renderers
// alone.
struct Renderers {
    int exteriorShown = 0, exteriorHidden = 0, interiorShown = 0;
};
Renderers Count(GameObject& bus, GameObject& cockpit) {
    std::vector<MeshRenderer*> all;
    bus.GetComponentsInChildren<MeshRenderer>(all, true);
    Renderers r;
    for (MeshRenderer* mr : all) {
        if (Under(&mr->gameObject(), &cockpit)) r.interiorShown += mr->isActiveAndEnabled() ? 1 : 0;
        else (mr->enabled() ? r.exteriorShown : r.exteriorHidden) += 1;
    }
    return r;
}

// Goes from the chase camera into the seat and back again for each bus, counting renderers at all
// three stages. The level is reopened for every bus, so nothing switched off in one round carries
// over to the next.
TEST_F(GameplayTest, FirstPersonViewShowsTheCockpitAndHidesTheBusUntilTheCameraGoesOff) {
    for (int bus = 0; bus < 3; ++bus) {
        SCOPED_TRACE("bus " + std::to_string(bus + 1));
        Open(1, bus);
        GameObject& root = player().gameObject();
        GameObject* cockpit = root.Find("Cockpit");
        ASSERT_NE(cockpit, nullptr);
        ASSERT_NE(player().FpsCamera->GetComponent<FirstPersonView>(), nullptr);
        Renderers before = Count(root, *cockpit);
        // Without a fair number of parts to hide, the later check for zero shown would prove
        // nothing.
        ASSERT_GT(before.exteriorShown, 10);
        EXPECT_EQ(before.interiorShown, 0) << "the cockpit shows from the chase camera";

        // Someone else's hidden part must stay hidden when the view gives the model back.
        std::vector<MeshRenderer*> all;
        root.GetComponentsInChildren<MeshRenderer>(all, true);
        auto outside = std::find_if(all.begin(), all.end(), [&](MeshRenderer* mr) { return !Under(&mr->gameObject(), cockpit); });
        ASSERT_NE(outside, all.end());
        MeshRenderer* offAlready = *outside;
        // This comes after the first count, which is why one renderer fewer is expected at the
        // end.
        offAlready->SetEnabled(false);

        std::string failure;
        ASSERT_TRUE(Script("press OnChangeCameraButtonClicked", &failure)) << failure;
        ASSERT_EQ(Camera::Main(), player().FpsCamera->GetComponent<Camera>());
        Renderers inside = Count(root, *cockpit);
        EXPECT_EQ(inside.exteriorShown, 0);
        EXPECT_GT(inside.interiorShown, 30);

        ASSERT_TRUE(Script("press OnChangeCameraButtonClicked", &failure)) << failure;
        Renderers after = Count(root, *cockpit);
        // With 12 exterior renderers shown at first, 11 come back: the one switched off above was
        // not the view's to restore.
        EXPECT_EQ(after.exteriorShown, before.exteriorShown - 1);
        EXPECT_FALSE(offAlready->enabled());
        EXPECT_EQ(after.interiorShown, 0);
        EXPECT_TRUE(Active("MainCamera"));
    }
}

// Reaches the finish while still in the driver's seat, so the model has to come back without the
// camera button being pressed a second time.
TEST_F(GameplayTest, TheFinishCameraGivesTheBusItsModelBack) {
    Open(1);
    GameObject& root = player().gameObject();
    GameObject* cockpit = root.Find("Cockpit");
    std::string failure;
    ASSERT_TRUE(Script("press OnChangeCameraButtonClicked", &failure)) << failure;
    ASSERT_TRUE(cockpit->activeSelf());
    DriveInto(LevelChild("Finish"));
    EXPECT_FALSE(cockpit->activeSelf());
    EXPECT_EQ(Count(root, *cockpit).exteriorHidden, 0);
    EXPECT_TRUE(ui().IsFpsCamOn) << "the finish leaves the camera choice alone";
}

TEST_F(GameplayTest, CockpitDialsAndWheelFollowTheBusInTheScene) {
    Open(1);
    std::string failure;
    // Both keys stay down until the end of the test, so the bus is still accelerating and steering
    // when the dials and the wheel are read.
    ASSERT_TRUE(Script("press OnChangeCameraButtonClicked\nkey Up down\nkey Right down\nwait 3\n", &failure))
        << failure;
    auto* gauges = player().gameObject().Find("Cockpit")->GetComponent<CockpitGauges>();
    ASSERT_NE(gauges, nullptr);
    const VehicleController& vc = *player().controller();
    ASSERT_GT(vc.speedKmh(), 10.0f);
    // The needle moves in proportion to speed: at a quarter of the full-scale speed it stands at a
    // quarter of its sweep. The sign of the speed is dropped.
    EXPECT_NEAR(gauges->speedNeedleAngle(), std::abs(vc.speedKmh()) / gauges->fullScaleSpeed * gauges->needleSweep, 3.0f);
    EXPECT_GT(gauges->rpmNeedleAngle(), 0.0f);
    EXPECT_GT(gauges->steeringWheelAngle(), 30.0f) << "right on the keys turns the wheel clockwise";
    ASSERT_TRUE(Script("key Up up\nkey Right up\n", &failure)) << failure;
}

// A drag on free screen turns the driver's head, no further than over his shoulder, and let go the
// view comes back to the road; the head faces ahead again each time the seat is taken.
TEST_F(GameplayTest, DragInTheDriversSeatTurnsTheHeadAndItComesBackToTheRoad) {
    Open(1);
    std::string failure;
    ASSERT_TRUE(Script("press OnChangeCameraButtonClicked\nwait 0.2", &failure)) << failure;
    GameObject& cam = *player().FpsCamera;
    auto& seat = *cam.GetComponent<FirstPersonView>();
    // How far right of the bus's heading the camera looks, on the ground plane.
    auto lookRight = [&] {
        // Taking the difference of two points in the bus's space cancels its position and leaves
        // the view direction in its own axes. Straight ahead is then (0, 0, 1) and gives 0
        // degrees, while (1, 0, 1) gives 45 to the right.
        glm::vec3 f = player().transform().InverseTransformPoint(cam.transform().position() + cam.transform().forward()) -
                      player().transform().InverseTransformPoint(cam.transform().position());
        return glm::degrees(std::atan2(f.x, f.z));
    };
    EXPECT_NEAR(lookRight(), 0.0f, 0.5f);
    const float pitch = cam.transform().forward().y;

    ASSERT_TRUE(Script("pointer drag 320 0 0.3\n", &failure)) << failure;
    EXPECT_GT(seat.headYaw(), 25.0f);
    EXPECT_NEAR(lookRight(), seat.headYaw(), 1.0f);
    EXPECT_NEAR(cam.transform().forward().y, pitch, 0.01f) << "the head turns level, keeping its tilt";
    // Far more than the head can turn, so this tests the limit. The lower bound sits 15 degrees
    // below it because the view starts to ease back once the pointer is let go.
    ASSERT_TRUE(Script("pointer drag 3000 0 0.3\n", &failure)) << failure;
    EXPECT_LE(seat.headYaw(), seat.maxHeadYaw);
    EXPECT_GT(seat.headYaw(), seat.maxHeadYaw - 15.0f);

    RunReal(3.0);
    EXPECT_NEAR(lookRight(), 0.0f, 1.0f) << "back to the road ahead";

    // The head must be well off centre before the seat is left, or the zero below would prove
    // nothing.
    ASSERT_TRUE(Script("pointer drag -400 0 0.3\n", &failure)) << failure;
    ASSERT_LT(seat.headYaw(), -20.0f);
    // Out of the seat and in again. Comparing with exactly zero tells a reset from a view that is
    // merely easing back.
    ASSERT_TRUE(Script("press OnChangeCameraButtonClicked\npress OnChangeCameraButtonClicked", &failure)) << failure;
    EXPECT_EQ(seat.headYaw(), 0.0f);
}

// Rain on the glass, on its own: a pane with the wiper's pivot low in the middle.
class WindscreenRainTest : public GameplayTest {
protected:
    WindscreenRain* glass = nullptr;
    GameObject* rain = nullptr;
    void SetUp() override {
        GameplayTest::SetUp();
        rain = engine().CreateObject("Rain");
        // This object's active state is the weather: the tests switch it on for rain and off for a
        // dry spell.
        rain->SetActive(false);
        GameObject* pane = engine().CreateObject("Pane");
        // The pane stays inactive until all its fields are filled in, so the component does not
        // run half set up.
        pane->SetActive(false);
        GameObject* wiper = engine().CreateObject("Wiper", pane);
        wiper->transform().localPosition = {0.0f, -0.5f, 0.0f};
        glass = pane->AddComponent<WindscreenRain>();
        glass->rain = rain;
        glass->wipers = {wiper};
        // Positions on the glass are measured from its centre, so a pane of 2 by 1 spans -1 to 1
        // across and -0.5 to 0.5 up. The pivot at y = -0.5 therefore sits on the bottom edge.
        glass->size = {2.0f, 1.0f};
        glass->wiperLength = 0.8f;
        pane->SetActive(true);
    }
    void Run(double seconds) { session->RunFor(seconds); }
};

TEST_F(WindscreenRainTest, DropsLandOnlyInTheRainAndStayOnTheGlass) {
    Run(1.0);
    EXPECT_TRUE(glass->DropPositions().empty());
    EXPECT_EQ(glass->wiperAngle(), -90.0f) << "the wiper stays parked in the dry";
    rain->SetActive(true);
    Run(1.0);
    std::vector<glm::vec2> drops = glass->DropPositions();
    EXPECT_GT(drops.size(), 5u);
    for (glm::vec2 d : drops) {
        EXPECT_LE(std::abs(d.x), 1.0f);
        EXPECT_LE(std::abs(d.y), 0.5f);
    }
    rain->SetActive(false);
    Run(0.1);
    EXPECT_TRUE(glass->DropPositions().empty()) << "the glass dries when the rain stops";
}

TEST_F(WindscreenRainTest, DropsRunDownAndTheWiperClearsOnlyWhatItReaches) {
    // At 400 drops a second, 0.3 s offers about 120, which must be enough to fill the glass up to
    // maxDrops.
    glass->dropsPerSecond = 400.0f;
    // No time to cling, so the drops can begin to run as soon as they land.
    glass->clingSeconds = 0.0f;
    glass->wipeSeconds = 1000.0f;  // parked for now
    rain->SetActive(true);
    Run(0.3);
    std::vector<glm::vec2> early = glass->DropPositions();
    ASSERT_EQ(early.size(), static_cast<size_t>(glass->maxDrops));
    // No new drops from here on, so the highest one can only have run down.
    auto topY = [](const std::vector<glm::vec2>& v) {
        float y = -1e9f;
        for (glm::vec2 p : v) y = std::max(y, p.y);
        return y;
    };
    glass->dropsPerSecond = 0.0f;
    Run(0.5);
    std::vector<glm::vec2> later = glass->DropPositions();
    // Needed before the comparison: for an empty list topY returns -1e9, which would pass as drops
    // that ran down.
    ASSERT_FALSE(later.empty());
    EXPECT_LT(topY(later), topY(early) - 0.02f) << "the drops do not run down";

    // A fresh wet glass of drops that stay put, then one sweep of the wiper.
    rain->SetActive(false);
    // Stopping the rain empties the glass, so none of the drops that already ran are left among
    // the new ones.
    Run(0.1);
    // Drops that do not run keep their exact positions, which is what lets the two lists be
    // matched by plain equality below.
    glass->runSpeed = 0.0f;
    glass->dropsPerSecond = 400.0f;
    rain->SetActive(true);
    Run(0.2);
    glass->dropsPerSecond = 0.0f;
    glass->wipeSeconds = 1.4f;
    glass->wiperSweep = 180.0f;  // lying left to lying right: all it reaches
    const glm::vec2 pivot(0.0f, -0.5f);
    const std::vector<glm::vec2> before = glass->DropPositions();
    Run(1.5);  // one sweep there and back
    const std::vector<glm::vec2> after = glass->DropPositions();
    int reachable = 0;
    for (glm::vec2 d : before) {
        // From the pivot (0, -0.5) a drop at (0.3, -0.1) is 0.5 away, inside the blade's 0.8, and
        // must be gone. One at (0.9, 0.4) is about 1.27 away and must still be there.
        const float reach = glm::length(d - pivot);
        if (std::abs(reach - glass->wiperLength) < 0.03f) continue;  // on the blade's tip: either way
        const bool reached = reach < glass->wiperLength;
        const bool left = std::find(after.begin(), after.end(), d) != after.end();
        if (reached) ++reachable;
        // Exactly one of the two may hold: a drop within reach is wiped, and one beyond it is
        // left.
        EXPECT_NE(reached, left) << "drop at (" << d.x << ", " << d.y << ")";
    }
    // Makes sure the loop met drops the wiper could clear, and not just ones out of its reach.
    EXPECT_GT(reachable, 0);
}

}  // namespace
}  // namespace sky::gameplaytest
