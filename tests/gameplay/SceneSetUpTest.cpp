/*
 * Opens the driving scene through the fixture for chosen levels and buses, then checks what the
 * scene set up: the selected level and bus, the built track and land, the sky, light and rain, and
 * the toggles, control style and orbit camera. Open takes levels counted from one, while the level
 * lists and SelectedLevel count from zero. Game time moves only when a test runs frames, a script
 * or RunReal, so each check reads the state left by the step before it. The game manager and
 * control style are reached from outside the scene, so tests that change them set them explicitly.
 */
#include <gtest/gtest.h>

#include "GameplayFixture.h"
#include "engine/audio/Source.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "gameplay/AutopilotPath.h"
#include "gameplay/CameraRotation.h"
#include "gameplay/LevelLandscape.h"
#include "vehicle/ControlStyle.h"

namespace sky::gameplaytest {
namespace {

// The light checks below all read the sun through this one value, the lightning flicker included.
float Sun(LevelManager& lm) { return lm.DirectionalLight->intensity; }

TEST_F(GameplayTest, OpensTheSelectedLevelAndBusOnTheStartMarker) {
    // Level 3 is index 2, but the bus argument is already an index, so 2 selects the object named
    // Bus3.
    Open(3, 2);
    EXPECT_EQ(levels().SelectedLevel, 2);
    EXPECT_EQ(levels().SelectedBus, 2);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(levels().Levels[i]->activeSelf(), i == 2) << i;
    ASSERT_TRUE(Player::Instance);
    EXPECT_EQ(player().gameObject().name, "Bus3");
    EXPECT_EQ(player().gameObject().parent(), nullptr);
    EXPECT_TRUE(player().controller()->neutralGear);
    EXPECT_TRUE(player().controller()->semiAutomaticGear);
    GameObject* start = levels().LevelStartPositions[2].get();
    EXPECT_EQ(player().RespawnPoint.get(), start);
    EXPECT_LT(glm::distance(player().transform().position(), start->transform().position()), 0.5f);
    EXPECT_TRUE(Active("MainCamera"));
    EXPECT_TRUE(Active("PlayCanvas/PlayPanel/RespawnButton"));
    EXPECT_FALSE(Active("LevelManager/Bus1"));
}

// The scene carries twenty levels and builds the track of the one played, once, when it opens.
TEST_F(GameplayTest, BuildsTheTrackOfTheLevelPlayedOnly) {
    // The first level, the last and one between them, so an index slip at either end shows.
    for (int level : {1, 12, 20}) {
        SCOPED_TRACE(level);
        Open(level);
        for (int i = 0; i < 20; ++i) {
            GameObject& root = *levels().Levels[i];
            // Level 12, for example, is index 11: that root alone may hold a finish and a driving
            // line.
            const bool played = i == level - 1;
            EXPECT_EQ(root.Find("Finish") != nullptr, played) << i;
            EXPECT_EQ(root.GetComponent<AutopilotPath>() != nullptr, played) << i;
            if (!played) {
                EXPECT_EQ(root.childCount(), 1) << "level " << i + 1 << " holds more than its start marker";
            }
        }
        // The lookup comes before the activity check, so a missing part fails by name instead of
        // dereferencing null.
        for (const char* part : {"Road", "Road/Collision", "Respawns", "Hazards/Void", "Finish/GatePostL"})
            EXPECT_TRUE(Level().FindPath(part) && Level().FindPath(part)->activeInHierarchy()) << part;
        EXPECT_GT(Level().GetComponent<AutopilotPath>()->points.size(), 20u);
        EXPECT_EQ(Level().FindPath("Start"), levels().LevelStartPositions[level - 1].get());
        // The built finish volume is live in the physics: driving into it ends the level.
        gm->IsGameEnded = false;
        // The flag was cleared just above, so a true value afterwards can come only from this
        // drive and not from an earlier pass of the loop.
        DriveInto(LevelChild("Finish"));
        EXPECT_TRUE(gm->IsGameEnded);
    }
}

// Four levels to each landscape; the land is laid around the level played, keeps clear below its
// road, and its meshes leave with it.
TEST_F(GameplayTest, EachLevelLiesInItsLandscapeWithTheGroundBelowTheRoad) {
    // Collects by name prefix from the engine's mesh library, not from the level's objects, so it
    // can be called again after the scene has gone to find meshes left behind.
    auto landMeshes = [&] {
        std::vector<std::string> names;
        for (auto& [name, entry] : engine().meshes().entries())
            if (name.starts_with(LevelLandscape::kMeshPrefix)) names.push_back(name);
        return names;
    };
    struct Case {
        int level;
        const char* kind;
    };
    // Each case is the first or last level of its group of four: (8 - 1) / 4 = 1 is the second
    // landscape, (9 - 1) / 4 = 2 the third and (16 - 1) / 4 = 3 the fourth.
    for (const Case c : {Case{1, "hills"}, Case{8, "mountains"}, Case{9, "canyon"}, Case{16, "harbour"},
                         Case{17, "city"}}) {
        SCOPED_TRACE(c.level);
        Open(c.level);
        auto* land = Level().GetComponent<LevelLandscape>();
        ASSERT_NE(land, nullptr);
        EXPECT_EQ(land->kind, c.kind);
        GameObject* ground = Level().FindPath("Landscape/Ground");
        ASSERT_TRUE(ground && ground->childCount() > 0);
        const auto names = landMeshes();
        ASSERT_FALSE(names.empty());
        // No ground under the road's width comes up within a metre of the driving line.
        const auto& path = Level().GetComponent<AutopilotPath>()->points;
        // The driving line is taken as the middle of the road, so ground within half the width on
        // either side counts as under it.
        const float half = land->roadWidth * 0.5f;
        int under = 0, tooHigh = 0;
        for (const std::string& name : names) {
            // The land has other meshes too; only those with this part in their name are measured
            // against the road.
            if (name.find("/ground/") == std::string::npos) continue;
            for (const auto& v : engine().meshes().Find(name)->data.vertices)
                for (const auto& p : path) {
                    // Distance is measured in plan, on x and z only. Vertices and path points are
                    // compared without any transform, so this relies on both being in the same
                    // coordinates.
                    if (glm::distance(glm::vec2(v.position.x, v.position.z), glm::vec2(p.position.x, p.position.z)) > half)
                        continue;
                    // Counts pairs of vertex and path point, not vertices: one vertex near three
                    // path points adds three.
                    ++under;
                    // The comparison adds 0 or 1. With the line at height 120, a vertex at 119.2
                    // is counted and one at exactly 119 is not.
                    tooHigh += v.position.y > p.position.y - 1.0f;
                }
        }
        // Without this, a search that matched no ground would let the zero check below pass with
        // nothing measured.
        EXPECT_GT(under, 0) << "no ground under the road at all";
        EXPECT_EQ(tooHigh, 0) << "of " << under << " ground points under the road";
    }
    engine().LoadSceneNow("MainMenu");
    session->Frames(1);
    EXPECT_TRUE(landMeshes().empty()) << "the last level's land outlived the driving scene";
}

TEST_F(GameplayTest, MissingSelectionPlaysLevelOneAndABadBusIndexTheFirstBus) {
    // With the selection emptied, index 0 has to come from the fallback; bus index 7 likewise has
    // to fall back to 0.
    gm->SelectedImpossibleTrackLevel.reset();
    Open(0, 7);
    EXPECT_EQ(levels().SelectedLevel, 0);
    EXPECT_EQ(levels().SelectedBus, 0);
    EXPECT_TRUE(levels().Levels[0]->activeSelf());
    EXPECT_EQ(player().gameObject().name, "Bus1");
}

TEST_F(GameplayTest, SkyLightAndRainFollowTheLevel) {
    struct Case {
        int level;
        const char* sky;
        float light;
        bool rain;
    };
    // The skies repeat every three levels, so level 20 matches level 2: (20 - 1) % 3 = 1. Level
    // 3's 1.0 is only the first step of its lightning flicker, the value right after opening.
    for (const Case c : {Case{1, "Sky1", 1.2f, false}, Case{2, "Sky2", 0.5f, false}, Case{3, "Sky3", 1.0f, true},
                         Case{20, "Sky2", 0.5f, false}}) {
        SCOPED_TRACE(c.level);
        gm->IsOffroadLevel = c.level == 2;  // the set-up never looks at the offroad flag
        Open(c.level);
        EXPECT_EQ(RenderSettings::Current()->skybox->gameObject().name, c.sky);
        EXPECT_FLOAT_EQ(Sun(levels()), c.light);
        EXPECT_EQ(player().Rain->activeSelf(), c.rain);
        EXPECT_EQ(levels().gameObject().GetComponent<Source>()->isPlaying(), c.rain);
    }
    gm->IsOffroadLevel = false;
    // Outside the twenty levels nothing changes.
    levels().SetSky(20);
    levels().SetSky(-1);
    // SetSky takes an index, so 20 is one past the last level and -1 one before the first. The
    // values expected here are those level 20 left behind.
    EXPECT_EQ(RenderSettings::Current()->skybox->gameObject().name, "Sky2");
    EXPECT_FLOAT_EQ(Sun(levels()), 0.5f);
}

TEST_F(GameplayTest, LightningCycleRunsSeventeenSecondsOfGameTimeAndStopsWhenPaused) {
    Open(3);
    // Opened two frames ago; sample just after each step of the flicker.
    const double t0 = engine().time().time() - 2.0 / 60.0;
    // Takes a time since opening and runs only what is left to reach it: after 0.25, asking for
    // 0.75 runs another half second. The times must therefore be asked for in rising order.
    auto at = [&](double t) {
        RunReal(t - (engine().time().time() - t0));
        return Sun(levels());
    };
    EXPECT_FLOAT_EQ(at(0.25), 1.0f);
    EXPECT_FLOAT_EQ(at(0.75), 1.3f);
    EXPECT_FLOAT_EQ(at(1.25), 0.5f);
    EXPECT_FLOAT_EQ(at(1.75), 1.0f);
    EXPECT_FLOAT_EQ(at(2.25), 0.5f);
    // Still the dim end of the first cycle; 17.25 is then 0.25 s into the second and repeats the
    // first sample's 1.0.
    EXPECT_FLOAT_EQ(at(16.9), 0.5f);
    EXPECT_FLOAT_EQ(at(17.25), 1.0f);
    EXPECT_FLOAT_EQ(at(17.75), 1.3f);
    EXPECT_EQ(levels().gameObject().GetComponent<Source>()->isPlaying(), true);

    engine().time().SetTimeScale(0.0f);
    // Were the cycle still running, these five seconds would carry it from 17.75 to 22.75, well
    // past the 1.3 step.
    RunReal(5.0);
    EXPECT_FLOAT_EQ(Sun(levels()), 1.3f) << "frozen while the game is paused";
}

TEST_F(GameplayTest, TogglesFlipAndStartOffInEveryScene) {
    Open(1);
    std::string failure;
    // Four presses make two full rounds. The first must switch everything on, which also shows
    // that it all started off; the main camera runs opposite to the driver's.
    for (int press = 1; press <= 4; ++press) {
        ASSERT_TRUE(Script("press OnChangeCameraButtonClicked\npress OnHeadlightsButtonClicked", &failure)) << failure;
        const bool odd = press % 2 == 1;
        EXPECT_EQ(player().FpsCamera->activeSelf(), odd) << press;
        EXPECT_EQ(Active("MainCamera"), !odd) << press;
        EXPECT_EQ(player().Headlights->activeSelf(), odd) << press;
        EXPECT_EQ(ui().HeadLightOnGlow->activeSelf(), odd) << press;
    }
    std::vector<Light*> lamps;
    // The fourth press left the headlights inactive, so the lookup is told to include inactive
    // objects.
    player().Headlights->GetComponentsInChildren<Light>(lamps, true);
    ASSERT_EQ(lamps.size(), 2u);
    for (Light* l : lamps) EXPECT_EQ(l->type, Light::Type::Spot);
}

TEST_F(GameplayTest, ControlSwitchPicksTheWheelFirstInEveryScene) {
    SetControlStyle(ControlStyle::TouchButtons);
    SetTouchInUse(true);  // the switch shows with the on-screen controls
    Open(1);
    std::string failure;
    ASSERT_TRUE(Script("press ChangeControls", &failure)) << failure;
    EXPECT_EQ(GetControlStyle(), ControlStyle::SteeringWheel);
    EXPECT_TRUE(ui().ArrowImage->activeSelf());
    EXPECT_FALSE(ui().SteerImage->activeSelf());

    ASSERT_TRUE(Script("press OnPauseButtonClick\nwait 2.2\nad close\npress OnReplayButtonClick\nwait 0.1", &failure))
        << failure;
    // Replay builds a fresh UI whose own flag starts false, while the stored style is still the
    // wheel.
    EXPECT_FALSE(ui().IsSteeringWheel);
    EXPECT_EQ(GetControlStyle(), ControlStyle::SteeringWheel) << "the style outlives the scene";
    ASSERT_TRUE(Script("press ChangeControls", &failure)) << failure;
    // That flag makes the first press pick the wheel again, which changes nothing; only the second
    // press moves on to the buttons.
    EXPECT_EQ(GetControlStyle(), ControlStyle::SteeringWheel);
    ASSERT_TRUE(Script("press ChangeControls", &failure)) << failure;
    EXPECT_EQ(GetControlStyle(), ControlStyle::TouchButtons);
    EXPECT_TRUE(ui().SteerImage->activeSelf());
    // The style outlives the scene, so it is put back even if an expectation above failed.
    SetControlStyle(ControlStyle::TouchButtons);
}

TEST_F(GameplayTest, OrbitZoomsInWhileDraggingAndBackOutAfter) {
    Open(1);
    Camera* main = Camera::Main();
    ASSERT_NE(main, nullptr);
    main->fieldOfView = 75.0f;  // outside 50..60: pulled in at the first dragged frame
    GameObject* orbit = engine().CreateObject("Orbit");
    orbit->transform().SetPosition(player().transform().position() + glm::vec3(0, 3, -10));
    auto* rot = orbit->AddComponent<CameraRotation>();
    rot->vehicleRoot = &player().gameObject();
    std::string failure;
    ASSERT_TRUE(Script("pointer drag 300 0 1.0", &failure)) << failure;
    EXPECT_LT(main->fieldOfView, 60.0f);
    EXPECT_GE(main->fieldOfView, 50.0f);
    // Three seconds without a drag let the view widen again; it must come close to 60 without
    // passing it.
    RunReal(3.0);
    EXPECT_GT(main->fieldOfView, 58.0f);
    EXPECT_LE(main->fieldOfView, 60.0f);
    EXPECT_NEAR(rot->x, rot->cameraRotateSpeed * 0.01f, 0.01f) << "eased back to the slow drift";
    // Always looking at its target.
    glm::vec3 toBus = glm::normalize(player().transform().position() - orbit->transform().position());
    // A dot product of 0.999 allows about 2.6 degrees between the view direction and the bus.
    EXPECT_GT(glm::dot(orbit->transform().forward(), toBus), 0.999f);
}

}  // namespace
}  // namespace sky::gameplaytest
