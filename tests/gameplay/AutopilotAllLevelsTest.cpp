#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "GameplayFixture.h"
#include "app/Demo.h"
#include "engine/platform/PreferenceStore.h"
#include "gameplay/Autopilot.h"

namespace sky::gameplaytest {
namespace {

// Every level with every bus, driven by the autopilot from the start marker to the finish within
// the level's catalogue time: the tracks can be driven as built, with each bus's own set-up.
// Each case is its own test, so ctest runs them side by side in separate processes.
class AutopilotAllLevels : public GameplayTest, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(AutopilotAllLevels, FinishesWithinTheLevelTime) {
    auto [levelNo, bus] = GetParam();
    PreferenceStore& prefs = engine().prefs();
    const LevelItem& item = *gm->ImpossibleTracksLevelsDataList.at(static_cast<size_t>(levelNo - 1));
    const int coinsBefore = prefs.GetInt("Curreny", 0);
    Open(levelNo, bus);
    ASSERT_EQ(levels().SelectedBus, bus);

    std::string err;
    ASSERT_TRUE(SetAutopilot(engine(), true, &err)) << err;
    const double start = engine().time().time();
    const double limit = item.TimeSeconds;
    while (!gm->IsGameEnded && engine().time().time() - start < limit) session->Frames(1);
    const double took = engine().time().time() - start;
    auto* pilot = player().gameObject().GetComponent<Autopilot>();
    ASSERT_NE(pilot, nullptr);
    glm::vec3 at = player().transform().position();

    ASSERT_TRUE(gm->IsGameEnded) << "still driving after " << limit << " s, " << pilot->progress() << " of "
                                 << pilot->pathLength() << " m along, at " << at.x << ", " << at.y << ", " << at.z;
    ASSERT_FALSE(Active("PlayCanvas/LevelFailPanel"))
        << "hit a hazard after " << took << " s, " << pilot->progress() << " of " << pilot->pathLength()
        << " m along, at " << at.x << ", " << at.y << ", " << at.z;
    RecordProperty("seconds", std::to_string(took));

    EXPECT_EQ(prefs.GetInt("Curreny", 0), coinsBefore + item.MaxReward);
    EXPECT_EQ(prefs.GetInt(item.Name + "EarnedStars", 0), 3);
    if (levelNo < 20) {
        EXPECT_EQ(prefs.GetInt("Level" + std::to_string(levelNo + 1) + "IsLocked", 1), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, AutopilotAllLevels, ::testing::Combine(::testing::Range(1, 21), ::testing::Values(0, 1, 2)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             char name[32];
                             std::snprintf(name, sizeof name, "Level%02d_Bus%d", std::get<0>(info.param),
                                           std::get<1>(info.param) + 1);
                             return std::string(name);
                         });

}  // namespace
}  // namespace sky::gameplaytest
