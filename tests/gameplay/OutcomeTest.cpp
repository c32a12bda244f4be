/*
 * Plays runs of the driving scene to their end, by finish, hazard, respawn, pause or advert, and
 * checks what the player sees and what is saved. A typical test opens a level, teleports the bus
 * into a trigger volume with DriveInto, then lets real time pass and reads panels, preferences and
 * the time scale on either side of a deadline. GameManager's IsGameEnded ties the steps together:
 * the first outcome sets it, and a respawn or a replay clears it again. Waits add up across calls,
 * the three frames of each DriveInto included, so inserting or reordering a step shifts the later
 * checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameplayFixture.h"
#include "ads/AdState.h"
#include "ads/MobileAds.h"
#include "core/GameUtils.h"
#include "engine/physics/BoxCollider.h"
#include "engine/platform/Log.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/ui/Input.h"
#include "gameplay/FinishBurst.h"
#include "vehicle/VehicleController.h"

namespace sky::gameplaytest {
namespace {

TEST_F(GameplayTest, FinishPaysOnceShowsThePanelAfterThreeSecondsAndSlowsDownAfterFive) {
    Open(1);
    // The default of 0 stands in for a balance not saved yet. The later reads use Pref's own
    // default of -1, so they also fail if the key was never written.
    const int coins = Pref(GameUtils::TAG_CURRENCY, 0);
    const int reward = gm->ImpossibleTracksLevelsDataList[0]->MaxReward;
    ASSERT_GT(reward, 0);
    GameObject& finish = LevelChild("Finish");
    DriveInto(finish);

    EXPECT_TRUE(gm->IsGameEnded);
    EXPECT_FALSE(Active("MainCamera"));
    EXPECT_TRUE(finish.Find("EndPointCamera")->activeSelf());
    EXPECT_FALSE(Active("PlayCanvas/PlayPanel"));
    EXPECT_EQ(Pref(GameUtils::TAG_CURRENCY), coins + reward);
    EXPECT_EQ(Pref("Level1EarnedStars"), 3);
    EXPECT_EQ(Pref("Level2IsLocked"), 0);
    EXPECT_FALSE(gm->ImpossibleTracksLevelsDataList[1]->IsLocked);
    EXPECT_FALSE(player().body()->isKinematic) << "the bus rolls on under the finish camera";
    const FinishBurst* burst = player().gameObject().GetComponent<FinishBurst>();
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->played(), 1);
    EXPECT_FALSE(burst->confetti()->particles().empty()) << "confetti over the line";

    // A hazard after the finish changes nothing: the first outcome wins.
    const int overs = Pref(GameUtils::TOTAL_GAME_OVERS, 0);
    // These three frames count towards the delays below. At 60 frames a second the two DriveInto
    // calls take 0.1 s, so the checks fall at about 2.7, 3.2, 4.9 and 5.4 s, just before and after
    // the three-second panel and the five-second slow-down.
    DriveInto(LevelChild("Hazards/Void"));
    EXPECT_EQ(Pref(GameUtils::TOTAL_GAME_OVERS, 0), overs);
    EXPECT_FALSE(Active("PlayCanvas/LevelFailPanel"));
    EXPECT_EQ(burst->played(), 1);

    RunReal(2.6);  // about 2.7 s after the finish
    EXPECT_FALSE(Active("PlayCanvas/LevelCompletePanel"));
    RunReal(0.5);
    EXPECT_TRUE(Active("PlayCanvas/LevelCompletePanel"));
    EXPECT_EQ(ui().CashEarnedText->text, std::to_string(reward));
    EXPECT_TRUE(Active("PlayCanvas/AdPanel"));
    RunReal(1.7);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    RunReal(0.5);
    EXPECT_FLOAT_EQ(timeScale(), 0.5f);
    EXPECT_FALSE(Active("PlayCanvas/AdPanel"));
    EXPECT_EQ(Pref(GameUtils::TAG_CURRENCY), coins + reward) << "paid once";
}

// Level 4 is finished twice, first with level 5 locked and then with it open, so PLAYED_LEVELS
// grows by 1 and then by 0. Level 20 has no successor and also adds 0. Coins and stars are granted
// in all three cases.
TEST_F(GameplayTest, CompletionUnlocksTheNextLevelOnlyOnceAndTheLastUnlocksNothing) {
    struct Case {
        int level;
        bool nextAlreadyOpen;
        int playedLevelsGrowth;
    };
    for (const Case c : {Case{4, false, 1}, Case{4, true, 0}, Case{20, false, 0}}) {
        SCOPED_TRACE(c.level);
        // The lock is written before the scene opens, so each case starts from its own state
        // whatever the case before it unlocked. Level 20 is skipped because there is no level 21
        // to lock.
        if (c.level < 20) engine().prefs().SetInt("Level" + std::to_string(c.level + 1) + "IsLocked", c.nextAlreadyOpen ? 0 : 1);
        const int played = Pref(GameUtils::PLAYED_LEVELS, 0);
        const int coins = Pref(GameUtils::TAG_CURRENCY, 0);
        Open(c.level);
        DriveInto(LevelChild("Finish"));
        EXPECT_EQ(Pref(GameUtils::TAG_CURRENCY), coins + gm->ImpossibleTracksLevelsDataList[c.level - 1]->MaxReward);
        EXPECT_EQ(Pref("Level" + std::to_string(c.level) + "EarnedStars"), 3);
        EXPECT_EQ(Pref(GameUtils::PLAYED_LEVELS, 0), played + c.playedLevelsGrowth);
        if (c.level < 20) {
            EXPECT_EQ(Pref("Level" + std::to_string(c.level + 1) + "IsLocked"), 0);
        }
        // Replay clears IsGameEnded; while it is set, the next case's finish would count for
        // nothing. The extra frame lets the scene change happen before the loop opens another
        // level.
        ui().OnReplayButtonClick();
        session->Frames(1);
    }
}

TEST_F(GameplayTest, OffroadCompletionPaysNothingButShowsThePanel) {
    Open(2);
    // Set after the level is open but before the finish is touched, so the same track that would
    // normally pay is completed as an offroad one.
    gm->IsOffroadLevel = true;
    const int coins = Pref(GameUtils::TAG_CURRENCY, 0);
    DriveInto(LevelChild("Finish"));
    RunReal(3.1);
    EXPECT_EQ(Pref(GameUtils::TAG_CURRENCY, 0), coins);
    // -1 is Pref's default for a missing key, so this shows that no stars were written at all, not
    // that zero were.
    EXPECT_EQ(Pref("Level2EarnedStars"), -1);
    EXPECT_TRUE(Active("PlayCanvas/LevelCompletePanel"));
    gm->IsOffroadLevel = false;
}

TEST_F(GameplayTest, HazardFailsCountsAGameOverAndFreezesAfterTwoRealSeconds) {
    Open(3);
    const int overs = Pref(GameUtils::TOTAL_GAME_OVERS, 0);
    DriveInto(LevelChild("Hazards/Obstacle01"));
    EXPECT_TRUE(gm->IsGameEnded);
    // Unlike at the finish, where the bus rolls on, a hazard stops it by making its body
    // kinematic. A respawn has to undo this before the bus can drive again.
    EXPECT_TRUE(player().body()->isKinematic);
    EXPECT_TRUE(Active("PlayCanvas/LevelFailPanel"));
    EXPECT_FALSE(Active("PlayCanvas/PlayPanel"));
    EXPECT_EQ(Pref(GameUtils::TOTAL_GAME_OVERS), overs + 1);

    // The finish after a hazard pays nothing.
    const int coins = Pref(GameUtils::TAG_CURRENCY, 0);
    DriveInto(LevelChild("Finish"));
    EXPECT_EQ(Pref(GameUtils::TAG_CURRENCY, 0), coins);

    // With the six frames already run this is about 1.9 s after the hazard, and the next wait
    // brings it to about 2.2 s, so the freeze must come between the two.
    RunReal(1.8);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    RunReal(0.3);
    EXPECT_FLOAT_EQ(timeScale(), 0.0f);
    EXPECT_FALSE(Active("PlayCanvas/AdPanel"));
    EXPECT_EQ(Pref(GameUtils::TOTAL_GAME_OVERS), overs + 1);
}

// The failed panel says what ended the run, also when the player carries on after a video and
// meets the other kind of hazard.
TEST_F(GameplayTest, FailedPanelSaysWhichHazardEndedTheRun) {
    const std::string message = "PlayCanvas/LevelFailPanel/Card/Message";
    // Looks the text up afresh on each call, because opening a level replaces the scene's objects
    // and a kept pointer would belong to the previous case.
    auto says = [&] { return engine().FindPath(message)->GetComponent<Text>()->text; };
    struct Case {
        int level;
        std::vector<const char*> hazards;  // touched in order, with a respawn between
        const char* last;
    } cases[] = {
        {3, {"Hazards/Obstacle01"}, "Your bus hit an obstacle."},
        {7, {"Hazards/Obstacle01"}, "Your bus hit an obstacle."},  // the swinging block
        {3, {"Hazards/Void"}, "Your bus went off the route."},
        {3, {"Hazards/Obstacle01", "Hazards/Void"}, "Your bus went off the route."},
        {5, {"Hazards/Void", "Hazards/Obstacle01"}, "Your bus hit an obstacle."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level) + ", last " + c.hazards.back());
        // The previous case ended in a failure and pressed no replay button, and gm lives on
        // across scene loads, so its ended flag is cleared by hand.
        gm->IsGameEnded = false;
        Open(c.level);
        for (size_t i = 0; i < c.hazards.size(); ++i) {
            // Respawns between two hazards. Without it the run would still be over, the second
            // hazard would be ignored and the panel would keep the first message.
            if (i > 0) ui().Nexxxt();
            DriveInto(LevelChild(c.hazards[i]));
            ASSERT_TRUE(Active("PlayCanvas/LevelFailPanel"));
        }
        EXPECT_EQ(says(), c.last);
    }
}

TEST_F(GameplayTest, RespawnMarkerIsTakenOnceAndInOrder) {
    Open(1);
    // Capture begins after the level has opened, so messages from loading are not counted. Three
    // drives onto markers follow, but the return to the first adds no message, which leaves 2.
    LogCapture log;
    GameObject& first = LevelChild("Respawns/Respawn01");
    GameObject& second = LevelChild("Respawns/Respawn02");
    DriveInto(first);
    EXPECT_EQ(player().RespawnPoint.get(), &first);
    EXPECT_FALSE(first.GetComponent<BoxCollider>()->enabled());
    EXPECT_FALSE(gm->IsGameEnded);
    DriveInto(second);
    DriveInto(first);
    EXPECT_EQ(player().RespawnPoint.get(), &second) << "driving back does not move the respawn point back";
    EXPECT_EQ(log.Count("RespawnPoint"), 2);
}

TEST_F(GameplayTest, FreeRespawnPutsTheBusFourMetresAboveItsMarkerAtRest) {
    Open(1);
    GameObject& marker = LevelChild("Respawns/Respawn01");
    DriveInto(marker);
    // Sends the bus away at 12 m/s for 20 frames, so that the respawn has both a distance to undo
    // and a speed to cancel. A bus still resting on the marker would prove neither.
    player().body()->SetVelocity({0, 0, 12});
    session->Frames(20);
    std::string failure;
    ASSERT_TRUE(Script("press OnRespawnButtonClick", &failure)) << failure;
    glm::vec3 want = marker.transform().position() + glm::vec3(0, 4, 0);
    EXPECT_LT(glm::distance(player().transform().position(), want), 0.3f);
    EXPECT_FALSE(player().body()->isKinematic);
    EXPECT_NEAR(player().controller()->speedKmh(), 0.0f, 1.0f);
    EXPECT_FALSE(gm->IsGameEnded);
}

// The bus takes a marker first and then fails, so the respawn has a known target. The clock is
// frozen by the time the video ends, so the one-second delay must run on real time; on game time
// it would never pass.
TEST_F(GameplayTest, CompletedVideoRespawnsAfterOneRealSecond) {
    Open(1);
    GameObject& marker = LevelChild("Respawns/Respawn01");
    DriveInto(marker);
    DriveInto(LevelChild("Hazards/Void"));
    std::string failure;
    ASSERT_TRUE(Script(R"(
        wait 3.2
        ad close                       # the game-over interstitial, once it may be closed
        press OnLevelFailWatchAdClick
        ad complete
        wait 0.5
        expect active PlayCanvas/LevelFailPanel true
    )", &failure)) << failure;
    EXPECT_TRUE(ui().IsLevelFailWatchAdClick());
    EXPECT_FLOAT_EQ(timeScale(), 0.0f);
    // Together with the script's 0.5 s this makes 1.1 s since the video completed. The bus has
    // then been falling for about a tenth of a second, which fits within the 0.3 m allowed around
    // the respawn height.
    RunReal(0.6);
    EXPECT_FALSE(Active("PlayCanvas/LevelFailPanel"));
    EXPECT_TRUE(Active("PlayCanvas/PlayPanel"));
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    EXPECT_FALSE(gm->IsGameEnded);
    EXPECT_FALSE(ui().IsLevelFailWatchAdClick());
    EXPECT_FALSE(player().body()->isKinematic);
    glm::vec3 want = marker.transform().position() + glm::vec3(0, 4, 0);
    EXPECT_LT(glm::distance(player().transform().position(), want), 0.3f);

    // Triggers work again; the marker already taken stays taken.
    DriveInto(LevelChild("Hazards/Void"));
    EXPECT_TRUE(Active("PlayCanvas/LevelFailPanel"));
    EXPECT_FALSE(marker.GetComponent<BoxCollider>()->enabled());
}

TEST_F(GameplayTest, ClosedVideoKeepsTheFailedPanel) {
    Open(1);
    DriveInto(LevelChild("Hazards/Void"));
    std::string failure;
    // The first close dismisses the game-over interstitial, the second leaves the rewarded video
    // before it has completed. Waiting 2 s, twice the respawn delay, would expose a respawn that
    // was granted anyway.
    ASSERT_TRUE(Script(R"(
        wait 3.2
        ad close
        press OnLevelFailWatchAdClick
        ad close
        wait 2
        expect active PlayCanvas/LevelFailPanel true
        expect active PlayCanvas/PlayPanel false
    )", &failure)) << failure;
    EXPECT_TRUE(gm->IsGameEnded);
    EXPECT_FLOAT_EQ(timeScale(), 0.0f);
}

TEST_F(GameplayTest, VideoRespawnDuringTheFailSequenceStillHidesItsOverlay) {
    Open(1);
    DriveInto(LevelChild("Hazards/Void"));
    std::string failure;
    ASSERT_TRUE(Script("wait 0.3", &failure)) << failure;
    // The overlay covers the failed panel's buttons; the handler is reached directly.
    ui().OnLevelFailWatchAdClick();
    // The respawn comes about 1.3 s after the hazard, before the fail sequence would freeze time
    // at 2 s. The last wait runs to about 3 s, so a sequence that was still alive would by then
    // have set the time scale to 0.
    ASSERT_TRUE(Script(R"(
        ad complete
        wait 1.2
        expect active PlayCanvas/PlayPanel true
        wait 1.5
    )", &failure)) << failure;
    EXPECT_FALSE(Active("PlayCanvas/AdPanel")) << "the respawn cut the fail sequence short";
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
}

class NoVideoTest : public GameplayTest {
protected:
    // SetUp calls this while building the session, so the fill rate of 0 already applies to the
    // first advert loads and neither an interstitial nor a video is ever ready.
    SessionOptions Options() override {
        SessionOptions o;
        o.ads.fillRate = 0.0;
        return o;
    }
};

TEST_F(NoVideoTest, MissingVideoShowsTheMessageForTwoRealSeconds) {
    Open(1);
    DriveInto(LevelChild("Hazards/Void"));
    std::string failure;
    // The press comes after the two-second freeze, so the message has to time itself in real
    // seconds. It is checked at 1.9 s, still showing, and at 2.1 s, gone.
    ASSERT_TRUE(Script(R"(
        wait 2.1
        press OnLevelFailWatchAdClick
        expect active PlayCanvas/NoAdAvailable true
        wait 1.9
        expect active PlayCanvas/NoAdAvailable true
        wait 0.2
        expect active PlayCanvas/NoAdAvailable false
        expect active PlayCanvas/LevelFailPanel true
    )", &failure)) << failure;
    EXPECT_FLOAT_EQ(timeScale(), 0.0f);
    // The flag stays set when no video was available, whereas a completed video's respawn clears
    // it.
    EXPECT_TRUE(ui().IsLevelFailWatchAdClick());
}

TEST_F(GameplayTest, PauseRunsOneMoreGameSecondThenFreezesAndResumeDrivesOn) {
    Open(1);
    std::string failure;
    ASSERT_TRUE(Script("press OnPauseButtonClick", &failure)) << failure;
    EXPECT_TRUE(Active("PlayCanvas/AdPanel"));
    EXPECT_FALSE(Active("PlayCanvas/PlayPanel"));
    RunReal(0.9);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    EXPECT_FALSE(Active("PlayCanvas/PausePanel"));
    RunReal(0.2);
    EXPECT_FLOAT_EQ(timeScale(), 0.0f);
    EXPECT_TRUE(Active("PlayCanvas/PausePanel"));
    EXPECT_FALSE(Active("PlayCanvas/AdPanel"));
    // Game time must not move at all during the next real second, which is why the comparison is
    // exact.
    const double frozen = engine().time().time();
    RunReal(1.0);
    EXPECT_DOUBLE_EQ(engine().time().time(), frozen);

    // The pause has put up an interstitial, which is closed before the resume button is pressed.
    ASSERT_TRUE(Script("ad close\npress OnResumeButtonClick", &failure)) << failure;
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    EXPECT_TRUE(Active("PlayCanvas/PlayPanel"));
    EXPECT_FALSE(Active("PlayCanvas/PausePanel"));
}

// Behind a panel the arrows choose its buttons, so they must not drive the bus as well.
TEST_F(GameplayTest, KeysDriveTheBusOnlyWhileTheDrivingScreenShows) {
    // Holds the key for one real second and releases it before returning, so no key stays down
    // into the next scenario. The first use, on a plain level, proves that the key does drive; the
    // later ones depend on that.
    auto speedAfterHoldingUp = [this] {
        engine().input().KeyDown("Up");
        RunReal(1.0);
        engine().input().KeyUp("Up");
        session->Frames(1);
        return player().controller()->speedKmh();
    };
    Open(1);
    EXPECT_GT(speedAfterHoldingUp(), 5.0f);

    Open(1);
    DriveInto(LevelChild("Finish"));
    EXPECT_LT(speedAfterHoldingUp(), 1.0f) << "past the finish, under the level-complete panel";

    Open(1);
    std::string failure;
    // At 1.2 s the pause has frozen the level and its advert is up. The advert is completed rather
    // than closed, since closing one may have to wait.
    ASSERT_TRUE(Script("press OnPauseButtonClick\nwait 1.2\nad complete", &failure)) << failure;
    ASSERT_TRUE(Active("PlayCanvas/PausePanel"));
    ui().OnResumeButtonClick();
    EXPECT_GT(speedAfterHoldingUp(), 5.0f) << "driving again after a resume";
}

TEST_F(GameplayTest, LeavingTheWindowPausesADrivenLevelOnly) {
    Open(1);
    engine().NotifyApplicationPause(true);
    RunReal(1.1);
    EXPECT_TRUE(Active("PlayCanvas/PausePanel"));
    EXPECT_FLOAT_EQ(timeScale(), 0.0f);
    engine().NotifyApplicationPause(false);  // coming back keeps the pause until the player resumes
    RunReal(0.5);
    EXPECT_TRUE(Active("PlayCanvas/PausePanel"));

    Open(1);
    DriveInto(LevelChild("Finish"));
    engine().NotifyApplicationPause(true);
    // Long enough for both the pause's one second and the finish's three, so the completion panel
    // must be there and a pause panel would have had time to appear.
    RunReal(3.5);
    EXPECT_FALSE(Active("PlayCanvas/PausePanel"));
    EXPECT_TRUE(Active("PlayCanvas/LevelCompletePanel"));
}

// The pause the player asks for shows its adverts; the one the game makes when the window is left
// does not: nobody is looking, and the level is frozen at once.
TEST_F(GameplayTest, LeavingTheWindowPausesAtOnceWithoutAnAdvert) {
    struct Case {
        const char* how;
        bool advert;
    };
    for (const Case c : {Case{"window", false}, Case{"button", true}}) {
        SCOPED_TRACE(c.how);
        Open(1);
        session->Frames(2);
        if (std::string(c.how) == "window") {
            engine().NotifyApplicationPause(true);
            // One frame is enough here, while the button's pause needs its full second, hence the
            // 1.1 s in the other branch.
            session->Frames(1);
        } else {
            std::string failure;
            ASSERT_TRUE(Script("press OnPauseButtonClick\nwait 1.1", &failure)) << failure;
        }
        EXPECT_EQ(ads::MobileAds::State().interstitialShown, c.advert);
        EXPECT_TRUE(Active("PlayCanvas/PausePanel"));
        EXPECT_FALSE(Active("PlayCanvas/AdPanel"));
        EXPECT_FLOAT_EQ(timeScale(), 0.0f);
        // Takes the advert away and, below, returns the application to the foreground, so neither
        // state carries over to another round.
        if (c.advert) ads::MobileAds::Complete();
        engine().NotifyApplicationPause(false);
    }
}

// The loading sequence's interstitial may still be up when the driving scene opens.
TEST_F(GameplayTest, LevelWaitsFrozenUnderAFullScreenAdvertAndHeldKeysDoNotDrive) {
    AdsManager::Instance()->ShowAdOnLoading();
    ASSERT_TRUE(ads::MobileAds::State().interstitialShown);
    Open(1);
    const glm::vec3 placed = player().transform().position();
    engine().input().KeyDown("Up");
    RunReal(2.5);
    EXPECT_FLOAT_EQ(timeScale(), 0.0f);
    EXPECT_LT(glm::distance(player().transform().position(), placed), 0.05f);
    EXPECT_LT(player().controller()->speedKmh(), 0.5f);

    // The key is still held and is not pressed again, so the speed gained afterwards shows that a
    // held key takes effect once the level starts running.
    ASSERT_TRUE(ads::MobileAds::Close());
    session->Frames(2);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    RunReal(1.0);
    EXPECT_GT(player().controller()->speedKmh(), 5.0f) << "the key drives once the advert is closed";
    engine().input().KeyUp("Up");
}

// The bus rolls on during the pause's second; an outcome reached then keeps its own panel and
// time scale instead of ending up under a pause panel whose resume shows the driving controls.
TEST_F(GameplayTest, OutcomeDuringThePauseSecondWinsOverThePause) {
    struct Case {
        const char* volume;
        const char* panel;
        float settledScale;
    };
    for (const Case c : {Case{"Hazards/Void", "PlayCanvas/LevelFailPanel", 0.0f},
                         Case{"Finish", "PlayCanvas/LevelCompletePanel", 0.5f}}) {
        SCOPED_TRACE(c.volume);
        Open(1);
        std::string failure;
        ASSERT_TRUE(Script("press OnPauseButtonClick", &failure)) << failure;
        // Ten frames are about 0.17 s, well inside the pause's second. The first checks come about
        // 1.2 s after the button, when the pause would have frozen time, and the last at about 6.2
        // s, after both the hazard's two-second freeze and the finish's five-second slow-down.
        session->Frames(10);
        DriveInto(LevelChild(c.volume));
        RunReal(1.0);
        EXPECT_FALSE(Active("PlayCanvas/PausePanel"));
        EXPECT_FALSE(Active("PlayCanvas/AdPanel"));
        EXPECT_FLOAT_EQ(timeScale(), 1.0f);
        RunReal(5.0);
        EXPECT_TRUE(Active(c.panel));
        EXPECT_FALSE(Active("PlayCanvas/PausePanel"));
        EXPECT_FALSE(Active("PlayCanvas/PlayPanel"));
        EXPECT_FLOAT_EQ(timeScale(), c.settledScale);
        // There may be no advert to close, so the result is ignored.
        ads::MobileAds::Close();
        ui().OnReplayButtonClick();
        session->Frames(1);
    }
}

// Replay and garage from the frozen failed panel, the next level from the slowed-down finish.
struct ExitCase {
    const char* handler;
    const char* outcome;
    // Time scale the outcome must have settled at before the button is pressed: 0 after a hazard,
    // 0.5 after the finish.
    float frozenScale;
    const char* scene;
    bool nextLevelClick;
};

class ExitTest : public GameplayTest, public ::testing::WithParamInterface<ExitCase> {};

// An exit that kept the outcome's time scale would start the next scene frozen or at half speed,
// and one that kept IsGameEnded would make its first outcome count for nothing.
TEST_P(ExitTest, LeavesTimeRunningAndTheGameNotEnded) {
    const ExitCase& c = GetParam();
    Open(1);
    DriveInto(LevelChild(c.outcome));
    RunReal(6.5);  // long enough for the outcome's interstitial to be closable
    // Guards the premise: if the outcome had not changed the time scale yet, finding 1 after the
    // exit would prove nothing.
    ASSERT_FLOAT_EQ(timeScale(), c.frozenScale);
    ads::MobileAds::Close();  // the interstitial of the outcome, when there was one to show
    std::string failure;
    ASSERT_TRUE(Script(std::string("press ") + c.handler, &failure)) << failure;
    session->Frames(1);
    EXPECT_EQ(engine().activeSceneName(), c.scene);
    EXPECT_FLOAT_EQ(timeScale(), 1.0f);
    EXPECT_FALSE(gm->IsGameEnded);
    EXPECT_EQ(gm->IsNextLevelClick, c.nextLevelClick);
}

// Garage is tried from both outcomes because it has to restore time from 0 as well as from 0.5. It
// leads to Loading with IsNextLevelClick set, as the next-level button sets it too, while replay
// leaves it false.
INSTANTIATE_TEST_SUITE_P(Exits, ExitTest,
                         ::testing::Values(ExitCase{"OnReplayButtonClick", "Hazards/Void", 0.0f, "GamePlay", false},
                                           ExitCase{"OnGarageButtonClick", "Hazards/Void", 0.0f, "Loading", true},
                                           ExitCase{"OnGarageButtonClick", "Finish", 0.5f, "Loading", true},
                                           ExitCase{"OnNextLevelButtonClick", "Finish", 0.5f, "MainMenu", true}));

}  // namespace
}  // namespace sky::gameplaytest
