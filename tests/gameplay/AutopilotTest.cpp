/*
 * Drives a bus with the autopilot through opened levels and checks what switching it on and off, a
 * respawn and the finish do to it; one more test covers the switch of steering style. The tests
 * send script commands, step frames, then read the vehicle controller's speed and input or the
 * pilot's own progress. A level has to be open before the bus and its components can be looked up.
 * The loops that wait for the finish are bounded by a frame count, so a stuck bus fails an
 * assertion instead of hanging the run.
 */
#include <gtest/gtest.h>

#include <string>

#include "GameplayFixture.h"
#include "app/Demo.h"
#include "gameplay/Autopilot.h"
#include "vehicle/ControlStyle.h"
#include "vehicle/OnScreenControls.h"
#include "vehicle/VehicleController.h"

namespace sky::gameplaytest {
namespace {

VehicleController& Controller(Player& p) { return *p.controller(); }

TEST_F(GameplayTest, AutopilotNeedsABusAndLetsGoOfThePedalsWhenSwitchedOff) {
    std::string err;
    EXPECT_FALSE(SetAutopilot(engine(), true, &err)) << "no driving scene is open";
    EXPECT_FALSE(err.empty());

    Open(1);
    std::string failure;
    ASSERT_TRUE(Script("autopilot on\nwait 4\nautopilot on\n", &failure)) << failure;
    VehicleController& vc = Controller(player());
    EXPECT_GT(vc.speedKmh(), 15.0f);
    // The pilot may be on either pedal at this moment, so only the sum of the two has to be above
    // zero.
    EXPECT_GT(vc.input().throttle + vc.input().brake, 0.0f);
    const float along = player().gameObject().GetComponent<Autopilot>()->progress();
    EXPECT_GT(along, 20.0f) << "switching it on twice must not start it over";

    ASSERT_TRUE(Script("autopilot off\nwait 0.1\n", &failure)) << failure;
    EXPECT_EQ(vc.input().throttle, 0.0f);
    EXPECT_EQ(vc.input().brake, 0.0f);
    EXPECT_EQ(vc.input().steer, 0.0f);
    // The player's own controls drive again: the on-screen accelerator, held by the pointer.
    SetTouchInUse(true);
    session->Frames(1);
    ASSERT_TRUE(Script("hold @PlayCanvas/PlayPanel/DrivingControls/Controls/Accelerate 0.5\n", &failure)) << failure;
    EXPECT_GT(vc.speedKmh(), 10.0f);
}

TEST_F(GameplayTest, AutopilotPicksTheLineUpAgainAfterARespawn) {
    Open(3);
    std::string failure;
    // Past the first respawn marker and the blocks, then back to the marker: the driving line is
    // found again there, not where the bus was before.
    ASSERT_TRUE(Script("autopilot on\nwait 10\npress PlayUI.OnRespawnButtonClick\n", &failure)) << failure;
    ASSERT_FALSE(gm->IsGameEnded);
    auto* pilot = player().gameObject().GetComponent<Autopilot>();
    session->Frames(2);
    EXPECT_LT(pilot->progress(), 60.0f);
    for (int i = 0; i < 60 * 40 && !gm->IsGameEnded; ++i) session->Frames(1);
    EXPECT_TRUE(gm->IsGameEnded);
    EXPECT_FALSE(Active("PlayCanvas/LevelFailPanel"));
    // The panel may not be up yet when the game ends, so the unlocked next level counts as well.
    // The default of 1 makes a missing key read as locked.
    EXPECT_TRUE(Active("PlayCanvas/LevelCompletePanel") || engine().prefs().GetInt("Level4IsLocked", 1) == 0);
}

TEST_F(GameplayTest, AutopilotStopsPastTheFinishWithoutBackingUp) {
    Open(8);
    std::string failure;
    ASSERT_TRUE(Script("autopilot on\n", &failure)) << failure;
    for (int i = 0; i < 60 * 30 && !gm->IsGameEnded; ++i) session->Frames(1);
    ASSERT_TRUE(gm->IsGameEnded);
    ASSERT_FALSE(Active("PlayCanvas/LevelFailPanel"));
    auto* pilot = player().gameObject().GetComponent<Autopilot>();
    const glm::vec3 end(pilot->points().back());
    RunReal(20.0);  // slow motion behind the complete panel from 5 s on
    VehicleController& vc = Controller(player());
    EXPECT_NEAR(vc.speedKmh(), 0.0f, 1.0f);
    // Reverse is a negative gear; neutral and the forward gears both pass.
    EXPECT_GE(vc.gear(), 0) << "the brake held at a standstill would select reverse";
    EXPECT_LT(glm::length(player().transform().position() - end), 12.0f);
    EXPECT_TRUE(vc.input().handbrake);
}

TEST_F(GameplayTest, ControlSwitchBringsUpTheSteeringWheel) {
    SetControlStyle(ControlStyle::TouchButtons);
    SetTouchInUse(true);
    Open(1);
    std::string failure;
    ASSERT_TRUE(Script("press PlayUI.ChangeControls\n", &failure)) << failure;
    EXPECT_EQ(GetControlStyle(), ControlStyle::SteeringWheel);
    session->Frames(1);
    EXPECT_TRUE(Active("PlayCanvas/PlayPanel/DrivingControls/Controls/SteeringWheelSet/Wheel"));
    EXPECT_FALSE(Active("PlayCanvas/PlayPanel/DrivingControls/Controls/TouchButtons"));
    // The style is not part of the opened level, so it is put back for whatever runs next in this
    // process.
    SetControlStyle(ControlStyle::TouchButtons);
}

}  // namespace
}  // namespace sky::gameplaytest
