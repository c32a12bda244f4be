// The way from one level to the next, played headless from the first start with every press going
// through the pointer: NEXT LEVEL lands on the level grid with the next level chosen, one press
// from driving it; GARAGE lands in the showroom; after the last level the panel closes the game
// and the grid marks what is finished.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "ads/MobileAds.h"
#include "app/GameSession.h"
#include "core/BestTimes.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "e2e/LaterStart.h"

using namespace sky;

namespace {

const std::string kMenu = "MenuCanvas/";
const std::string kGrid = "MenuCanvas/Levels/Grid/";
const std::string kCard = "PlayCanvas/LevelCompletePanel/Card/";

struct LevelFlowTest : test::LaterStartTest {
    bool Active(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        return o && o->activeInHierarchy();
    }
    float X(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return o ? o->transform().localPosition.x : 1e9f;
    }
    std::string Label(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        Text* t = o ? o->GetComponent<Text>() : nullptr;
        return t ? t->text : "<no text at " + path + ">";
    }
    GameManager& gm() { return *GameManager::Instance(); }

    // From the home page through the showroom to the grid, then the level and PLAY.
    void DriveLevel(int level) {
        Run("press MainMenu.OnMainMenuPlayButtonClicked\nwait 1.2\npress MainMenu.OnBusSelectionPlayButtonClicked\n"
            "wait 1.2\npress MainMenu.OnLevelButtonClick(" + std::to_string(level) + ")\n");
        PlayFromGrid(level);
    }
    void PlayFromGrid(int level) {
        Run("press MainMenu.OnLevelSelectionPlayButtonClicked\nwaitfor scene GamePlay 10\nwait 0.5");
        CloseAdvert();
        ASSERT_NE(LevelManager::Instance.get(), nullptr);
        ASSERT_EQ(LevelManager::Instance->SelectedLevel, level - 1);
    }
    // The bus is put into the level's finish: the way there is the autopilot's business elsewhere.
    void ReachFinish() {
        LevelManager& lm = *LevelManager::Instance;
        GameObject* finish = lm.Levels.at(static_cast<size_t>(lm.SelectedLevel))->FindPath("Finish");
        ASSERT_NE(finish, nullptr);
        Player::Instance->body()->Teleport(finish->transform().position() - glm::vec3(0, 1.0f, 0),
                                           finish->transform().rotation());
        // The panel after 3 s, and its advert step closed as a player would.
        Run("waitfor active PlayCanvas/LevelCompletePanel true 10\nwait 2.5");
        CloseAdvert();
    }
    // An interstitial of the loading cover, the finish or the pause, closed as a player would.
    void CloseAdvert() {
        ads::MobileAds::Close();
        Run("wait 0.2");
    }
    // Exactly one marker on the grid, and which.
    int MarkedLevel() {
        int marked = 0, count = 0;
        for (int i = 1; i <= 20; ++i)
            if (Active(kGrid + "Level" + std::to_string(i) + "/Glow")) marked = i, ++count;
        EXPECT_EQ(count, 1) << "markers on the grid";
        return marked;
    }
};

TEST_F(LevelFlowTest, NextLevelLandsOnTheGridWithTheNextLevelOnePressFromDriving) {
    // Levels open beyond the next one: the grid would preselect level 4 on its own.
    Start({{"Level2IsLocked", 0}, {"Level3IsLocked", 0}, {"Level4IsLocked", 0}});
    DriveLevel(1);
    ReachFinish();
    EXPECT_TRUE(Active(kCard + "NextLevelButton"));
    EXPECT_FALSE(Active(kCard + "AllTracksDone"));
    EXPECT_GT(engine().prefs().GetFloat("Level1Bus1BestTime", 0.0f), 0.0f);

    Run("press PlayUI.OnNextLevelButtonClick\nwaitfor scene MainMenu 10");
    session->Frames(1);
    // In view at once, with no slide in from the side and no home page in the way.
    EXPECT_FLOAT_EQ(X(kMenu + "Levels"), 0.0f);
    EXPECT_FLOAT_EQ(X(kMenu + "Home"), -4000.0f);
    EXPECT_EQ(MarkedLevel(), 2);
    EXPECT_EQ(gm().SelectedImpossibleTrackLevel->Id, "2");
    // Level 1 is marked finished, with its time; level 2 is neither.
    EXPECT_TRUE(Active(kGrid + "Level1/Done"));
    EXPECT_TRUE(Active(kGrid + "Level1/BestTime"));
    EXPECT_EQ(Label(kGrid + "Level1/BestTime"), BestTimes::Format(engine().prefs().GetFloat("Level1Bus1BestTime", 0.0f)));
    EXPECT_FALSE(Active(kGrid + "Level2/Done"));
    EXPECT_FALSE(Active(kGrid + "Level2/BestTime"));
    EXPECT_FALSE(Active(kGrid + "Level2/Lock"));

    PlayFromGrid(2);
}

TEST_F(LevelFlowTest, GarageLandsInTheShowroomFromTheFinishAndFromThePause) {
    Start();
    DriveLevel(1);
    ReachFinish();
    Run("press @" + kCard + "GarageButton\nwaitfor scene MainMenu 15");
    session->Frames(1);
    EXPECT_FLOAT_EQ(X(kMenu + "Showroom"), 0.0f);
    EXPECT_FLOAT_EQ(X(kMenu + "Home"), -4000.0f);
    EXPECT_FLOAT_EQ(X(kMenu + "Levels"), -4000.0f);

    // From the showroom on as usual: the grid, now with level 2 reached.
    Run("wait 1\npress MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.2");
    EXPECT_EQ(MarkedLevel(), 2);
    PlayFromGrid(2);
    Run("press PlayUI.OnPauseButtonClick\nwait 1.2");
    CloseAdvert();
    Run("press @PlayCanvas/PausePanel/Card/GarageButton\nwaitfor scene MainMenu 15");
    session->Frames(1);
    EXPECT_FLOAT_EQ(X(kMenu + "Showroom"), 0.0f);
}

TEST_F(LevelFlowTest, AfterTheLastLevelThePanelClosesTheGameAndTheGridMarksFinishedLevels) {
    std::map<std::string, int> progress;
    for (int i = 2; i <= 20; ++i) progress["Level" + std::to_string(i) + "IsLocked"] = 0;
    // Finished before times were kept (stars only), and finished with a time.
    for (int i = 1; i <= 18; ++i) progress["Level" + std::to_string(i) + "EarnedStars"] = 3;
    Start(progress, {{"Level1Bus1BestTime", 31.5f}, {"Level2Bus1BestTime", 40.0f}});

    DriveLevel(20);
    ReachFinish();
    EXPECT_FALSE(Active(kCard + "NextLevelButton"));
    ASSERT_TRUE(Active(kCard + "AllTracksDone"));
    const std::string done = Label(kCard + "AllTracksDone/AllTracksDoneText");
    EXPECT_EQ(done.rfind("You have finished every track!\nTotal of best times ", 0), 0u) << done;
    EXPECT_NE(done.find("(3 of 20 timed)"), std::string::npos) << done;

    Run("press @" + kCard + "GarageButton\nwaitfor scene MainMenu 15\nwait 1\n"
        "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.2");
    EXPECT_EQ(MarkedLevel(), 20);
    for (int i : {1, 2, 18, 20}) EXPECT_TRUE(Active(kGrid + "Level" + std::to_string(i) + "/Done")) << i;
    EXPECT_FALSE(Active(kGrid + "Level19/Done")) << "unlocked but never finished";
    EXPECT_EQ(Label(kGrid + "Level1/BestTime"), "0:31.5");
    EXPECT_TRUE(Active(kGrid + "Level20/BestTime"));
    EXPECT_FALSE(Active(kGrid + "Level18/BestTime")) << "finished before times were kept";
}

}  // namespace
