/*
 * Checks the driving display, the on-screen controls and the key hint that belong to the play
 * panel. Gear labels, the clock, the route fraction and the rule for showing the controls are
 * tested on plain values without a scene. The other tests mostly open a level, act through
 * scripts, pointers or the panels' handlers, and read texts, positions and active states back by
 * object path. The controls mode and the steering style are set before a level is opened, so that
 * it comes up with them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "engine/audio/Source.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "gameplay/DrivingDisplay.h"
#include "gameplay/KeyHint.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/OnScreenControls.h"
#include "vehicle/SteeringWheel.h"

namespace sky::gameplaytest {
namespace {

TEST(DrivingDisplayFormat, GearsAndClock) {
    EXPECT_EQ(DrivingDisplay::GearLabel(-1), "R");
    EXPECT_EQ(DrivingDisplay::GearLabel(0), "N");
    EXPECT_EQ(DrivingDisplay::GearLabel(3), "3");
    struct Case {
        float seconds;
        const char* shown;
    };
    // Part seconds are cut off, not rounded, so 59.99 still shows 0:59. Minutes run on past the
    // hour, and a negative time or one that is not a number shows zero.
    for (Case c : std::vector<Case>{{0.0f, "0:00"}, {59.99f, "0:59"}, {60.0f, "1:00"}, {125.5f, "2:05"},
                                    {3600.0f, "60:00"}, {-3.0f, "0:00"}, {NAN, "0:00"}})
        EXPECT_EQ(DrivingDisplay::Clock(c.seconds), c.shown) << c.seconds;
}

TEST(DrivingDisplayFormat, RouteFractionFollowsTheLineRoundCorners) {
    // An L: 100 m north, then 100 m east.
    const std::vector<glm::vec3> route{{0, 0, 0}, {0, 0, 100}, {100, 0, 100}};
    struct Case {
        glm::vec3 at;
        float fraction;
    };
    // The route is 200 m long. The point beside the first leg is 50 m along, 50 / 200 = 0.25; the
    // one near the second leg is 100 + 50 = 150 m along, 0.75. Points beyond either end are held
    // to 0 and 1.
    for (Case c : std::vector<Case>{{{0, 0, 0}, 0.0f},
                                    {{3, 2, 50}, 0.25f},      // beside and above the line
                                    {{50, 0, 104}, 0.75f},    // on the second leg
                                    {{0, 0, -40}, 0.0f},      // behind the start
                                    {{180, 0, 100}, 1.0f}})   // past the finish
        EXPECT_NEAR(DrivingDisplay::RouteFraction(route, c.at), c.fraction, 1e-4f)
            << c.at.x << "," << c.at.z;
    // No line to measure along.
    EXPECT_EQ(DrivingDisplay::RouteFraction({}, {1, 2, 3}), 0.0f);
    EXPECT_EQ(DrivingDisplay::RouteFraction({{5, 0, 5}}, {1, 2, 3}), 0.0f);
    // Two equal points make a line of no length. The exact comparison also rules out a result that
    // is not a number, which dividing by that length could give.
    EXPECT_EQ(DrivingDisplay::RouteFraction({{5, 0, 5}, {5, 0, 5}}, {1, 2, 3}), 0.0f);
}

constexpr const char* kDisplay = "PlayCanvas/PlayPanel/DrivingDisplay";
constexpr const char* kToggles = "PlayCanvas/PlayPanel/DrivingControls/Toggles";

// Reads the display the way a player sees it, by the paths of its texts and marks. Those helpers
// take paths relative to the display or to its route bar.
class DrivingDisplayTest : public GameplayTest {
protected:
    // Looked up afresh on every call, so it belongs to the level opened last.
    DrivingDisplay& display() { return *engine().FindPath(kDisplay)->GetComponent<DrivingDisplay>(); }
    std::string Shown(const std::string& path) {
        GameObject* o = engine().FindPath(std::string(kDisplay) + "/" + path);
        // A wrong path fails the test with its name and yields an empty text, so the remaining
        // checks can still run.
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        EXPECT_NE(t, nullptr) << path;
        return t ? t->text : "";
    }
    // Position along the route bar, which the checks below take as 600 units long: half the route
    // is 300. The mark has to exist.
    float BarX(const std::string& mark) {
        GameObject* o = engine().FindPath(std::string(kDisplay) + "/Route/Bar/" + mark);
        return o->GetComponent<RectTransform>()->anchoredPosition().x;
    }
    void ExpectTouchToggles(bool shown, const char* when) {
        for (const char* b : {"/Horn", "/ControlsButton"})
            EXPECT_EQ(Active(std::string(kToggles) + b), shown) << b << " " << when;
    }
    int ShownMarks() {
        int n = 0;
        // Each active mark adds one. The numbers run to 6 whatever the level uses, so a mark left
        // showing by mistake is counted too.
        for (int i = 1; i <= 6; ++i) n += Active(std::string(kDisplay) + "/Route/Bar/Respawn" + std::to_string(i));
        return n;
    }
};

TEST_F(DrivingDisplayTest, ShowsTheLevelItsParAndWhatTheBusDoes) {
    Open(1);
    EXPECT_EQ(Shown("Clock/Level"), "LEVEL 1");
    EXPECT_EQ(Shown("Clock/Par"), "PAR " + DrivingDisplay::Clock(gm->ImpossibleTracksLevelsDataList[0]->TimeSeconds));
    EXPECT_EQ(Shown("Clock/Time"), "0:00");
    EXPECT_EQ(ShownMarks(), 2);
    EXPECT_GT(BarX("Respawn1"), 0.0f);
    EXPECT_LT(BarX("Respawn1"), BarX("Respawn2")) << "respawn points lie in route order";

    std::string failure;
    ASSERT_TRUE(Script("autopilot on\nwait 5\n", &failure)) << failure;
    VehicleController& vc = *player().controller();
    // The speedometer shows the nearest whole number without a sign: -12.6 km/h reads 13.
    EXPECT_EQ(Shown("Speedometer/Speed"), std::to_string(static_cast<int>(std::lround(std::abs(vc.speedKmh())))));
    EXPECT_EQ(Shown("Speedometer/GearBox/Gear"), DrivingDisplay::GearLabel(vc.gear()));
    // The clock shows whole seconds, so the few frames beyond the five-second wait do not change
    // the text.
    EXPECT_EQ(Shown("Clock/Time"), "0:05");
    EXPECT_GT(display().progress(), 0.05f);
    // Turns the second mark's place into a fraction of the bar; after five seconds the bus has not
    // got that far.
    EXPECT_LT(display().progress(), BarX("Respawn2") / 600.0f);
    EXPECT_NEAR(BarX("Bus"), display().progress() * 600.0f, 1.0f);

    // Behind the pause panel the display is hidden and its clock stands still.
    ui().OnPauseButtonClick();
    // Real time has to pass here, because game time stands still behind the panel.
    RunReal(3.0);
    EXPECT_TRUE(Active("PlayCanvas/PausePanel"));
    EXPECT_FALSE(Active(kDisplay));
    // The component can still be read while its object is inactive, and the two readings must
    // match exactly.
    const float paused = display().elapsed();
    RunReal(2.0);
    EXPECT_EQ(display().elapsed(), paused);
}

TEST_F(DrivingDisplayTest, ReverseAndTheLastLevelsRespawnPoints) {
    Open(20);
    EXPECT_EQ(Shown("Clock/Level"), "LEVEL 20");
    EXPECT_EQ(ShownMarks(), 5);
    // Holding the brake at a standstill selects reverse.
    std::string failure;
    // The first second passes without any key, so the brake is applied to a bus that is not being
    // driven. The gear is read shortly after the key is let go and must still be reverse.
    ASSERT_TRUE(Script("wait 1\nkey Down down\nwait 2\nkey Down up\nwait 0.1\n", &failure)) << failure;
    EXPECT_EQ(Shown("Speedometer/GearBox/Gear"), "R");
}

// ---- the on-screen controls --------------------------------------------------------------------

constexpr const char* kControls = "PlayCanvas/PlayPanel/DrivingControls/Controls";

// The second argument says whether touch is in use. Just the automatic mode heeds it; the other
// two are tried with the value that would argue against them.
TEST(OnScreenControlsSetting, RuleAndStoredChoice) {
    using M = OnScreenControlsMode;
    EXPECT_TRUE(OnScreenControlsShown(M::Automatic, true));
    EXPECT_FALSE(OnScreenControlsShown(M::Automatic, false));
    EXPECT_TRUE(OnScreenControlsShown(M::Always, false));
    EXPECT_FALSE(OnScreenControlsShown(M::Never, true));
}

TEST_F(DrivingDisplayTest, StoredChoiceRoundTripsAndBadValuesMeanAutomatic) {
    PreferenceStore& prefs = engine().prefs();
    EXPECT_EQ(LoadOnScreenControlsMode(prefs), OnScreenControlsMode::Automatic);
    // Automatic comes last so that it has to overwrite another stored choice, and cannot pass
    // merely as the default for a missing key.
    for (auto m : {OnScreenControlsMode::Always, OnScreenControlsMode::Never, OnScreenControlsMode::Automatic}) {
        StoreOnScreenControlsMode(prefs, m);
        EXPECT_EQ(LoadOnScreenControlsMode(prefs), m);
    }
    for (int bad : {-1, 3, 99}) {
        // Written straight to the key, since the storing function takes only a mode. Numbers that
        // match no mode must read as automatic.
        prefs.SetInt(kOnScreenControlsKey, bad);
        EXPECT_EQ(LoadOnScreenControlsMode(prefs), OnScreenControlsMode::Automatic) << bad;
    }
}

// The horn button and the switch of steering style are for fingers: they come and go with the
// pedals, while the horn's key works whether its button shows or not.
TEST_F(DrivingDisplayTest, TouchBringsTheControlsUpAndTheKeysPutThemAway) {
    Open(1);
    const std::string pedal = std::string(kControls) + "/Accelerate";
    EXPECT_FALSE(Active(pedal)) << "nobody has touched the screen yet";
    ExpectTouchToggles(false, "before a touch");
    std::string failure;
    ASSERT_TRUE(Script("key H down\nwait 0.2\n", &failure)) << failure;
    // The key sounds a source of its own, separate from the button's object, so hiding the button
    // cannot silence it.
    Source* keyHorn = engine().FindPath("PlayCanvas/PlayPanel/HornKey")->GetComponent<Source>();
    EXPECT_TRUE(keyHorn->isPlaying()) << "the horn's key sounds it with its button hidden";
    ASSERT_TRUE(Script("key H up\nwait 0.1\n", &failure)) << failure;
    EXPECT_FALSE(keyHorn->isPlaying());
    Input& in = engine().input();
    // Any pointer but the mouse's counts as a finger. The frame between down and up lets the
    // controls see the press before it ends.
    in.PointerDown(3, {900, 500});
    session->Frames(1);
    in.PointerUp(3, {900, 500});
    session->Frames(1);
    EXPECT_TRUE(Active(pedal));
    EXPECT_TRUE(Active(std::string(kControls) + "/TouchButtons"));
    ExpectTouchToggles(true, "after a touch");
    ASSERT_TRUE(Script("hold @" + std::string(kToggles) + "/Horn 0.2\n", &failure)) << failure;
    // A mouse click on free screen is no touch, and changes nothing.
    in.PointerDown(Input::kMousePointer, {900, 500});
    session->Frames(1);
    in.PointerUp(Input::kMousePointer, {900, 500});
    session->Frames(1);
    EXPECT_TRUE(Active(pedal));
    // A driving key takes the controls away again, even after the key itself has been let go.
    ASSERT_TRUE(Script("key Up down\nwait 0.2\nkey Up up\n", &failure)) << failure;
    EXPECT_FALSE(Active(pedal));
    EXPECT_FALSE(Active(std::string(kControls) + "/TouchButtons"));
    ExpectTouchToggles(false, "once the keys drive");

    // The next level opens as the last one was left; a touch there brings them back.
    Open(2);
    EXPECT_FALSE(Active(pedal));
}

TEST_F(DrivingDisplayTest, AlwaysAndNeverOverruleTheDevice) {
    StoreOnScreenControlsMode(engine().prefs(), OnScreenControlsMode::Always);
    Open(1);
    const std::string pedal = std::string(kControls) + "/Accelerate";
    std::string failure;
    // The same key press that puts the pedals away in automatic mode.
    ASSERT_TRUE(Script("key Up down\nwait 0.2\nkey Up up\n", &failure)) << failure;
    EXPECT_TRUE(Active(pedal));
    ExpectTouchToggles(true, "always");

    StoreOnScreenControlsMode(engine().prefs(), OnScreenControlsMode::Never);
    // The level is opened again so that it starts with the newly stored mode.
    Open(1);
    // The finger is still down while the controls are checked, the strongest case for showing
    // them.
    engine().input().PointerDown(3, {900, 500});
    session->Frames(2);
    EXPECT_FALSE(Active(pedal));
    ExpectTouchToggles(false, "never");
    engine().input().PointerUp(3, {900, 500});
}

TEST_F(DrivingDisplayTest, WheelTurnsWithTheKeys) {
    SetControlStyle(ControlStyle::SteeringWheel);
    // Steering by keys would put the wheel away in automatic mode, so it is kept on screen here.
    StoreOnScreenControlsMode(engine().prefs(), OnScreenControlsMode::Always);
    Open(1);
    auto* wheel = engine().FindPath(std::string(kControls) + "/SteeringWheelSet/Wheel")->GetComponent<SteeringWheel>();
    std::string failure;
    ASSERT_TRUE(Script("key Right down\nwait 0.5\n", &failure)) << failure;
    EXPECT_GT(wheel->shownAngle(), 0.3f * wheel->maxAngle) << "clockwise for right";
    // The wheel is an input as well as a picture. It may turn to show the keys' steering, but must
    // report none of its own.
    EXPECT_EQ(wheel->steer(), 0.0f) << "the keys' steering must not feed back as the wheel's";
    ASSERT_TRUE(Script("key Right up\nwait 1\n", &failure)) << failure;
    EXPECT_NEAR(wheel->shownAngle(), 0.0f, 1.0f);
    SetControlStyle(ControlStyle::TouchButtons);
}

// ---- the keys, named ---------------------------------------------------------------------------

TEST_F(DrivingDisplayTest, ControlsPageTakesThePausePanelsPlaceAndGivesItBack) {
    Open(1);
    std::string failure;
    ASSERT_TRUE(Script("press OnPauseButtonClick", &failure)) << failure;
    RunReal(2.2);  // the advert on pausing may be closed after 2 s
    ASSERT_TRUE(Script("ad close\npress PlayUI.OnControlsButtonClick\n", &failure)) << failure;
    EXPECT_TRUE(Active("PlayCanvas/ControlsPanel"));
    EXPECT_FALSE(Active("PlayCanvas/PausePanel"));
    // Changing from one panel to the other must not set the game going again.
    EXPECT_EQ(timeScale(), 0.0f);
    ASSERT_TRUE(Script("press PlayUI.OnControlsBackButtonClick\n", &failure)) << failure;
    EXPECT_FALSE(Active("PlayCanvas/ControlsPanel"));
    EXPECT_TRUE(Active("PlayCanvas/PausePanel"));
}

TEST_F(DrivingDisplayTest, KeyHintFadesAfterTheFirstSecondsOfDrivingOnLevelOneOnly) {
    const std::string hint = "PlayCanvas/PlayPanel/KeyHint";
    Open(1);
    EXPECT_TRUE(Active(hint));
    // Paused time does not count.
    ui().OnPauseButtonClick();
    // As long as the 6.5 s and 1.5 s of driving below together, so the hint would be gone by now
    // if paused time counted.
    RunReal(8.0);
    ui().OnResumeButtonClick();
    session->Frames(1);
    EXPECT_TRUE(Active(hint));
    // This lands in the middle of the fade, and the further 1.5 s, 8 s of driving in all, must see
    // the hint gone.
    RunReal(6.5);
    auto* kh = engine().FindPath(hint)->GetComponent<KeyHint>();
    EXPECT_GT(kh->opacity(), 0.0f);
    EXPECT_LT(kh->opacity(), 1.0f) << "fading";
    RunReal(1.5);
    EXPECT_FALSE(Active(hint));

    Open(2);
    EXPECT_FALSE(Active(hint)) << "level 2";
    // Set in the level list directly, in place of driving to a finish, and before the level opens
    // so that the hint finds it.
    gm->ImpossibleTracksLevelsDataList[0]->EarnedStars = 3;
    Open(1);
    EXPECT_FALSE(Active(hint)) << "a level has been finished";
}

}  // namespace
}  // namespace sky::gameplaytest
