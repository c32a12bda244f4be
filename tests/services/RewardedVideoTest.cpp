/*
 * Runs the rewarded video flow from request to payout against a fake menu and a fake play screen.
 * A test enters a scene, ticks the advert provider so the pending request fills, shows the video
 * through the service, then completes or closes it. Completing raises the reward on another
 * thread, and the payout waits in the engine's main queue until the next frame, so results are
 * read after a frame. The game manager and the service outlive the scene changes, while the fakes
 * belong to the scene they were made in.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "ads/MobileAds.h"
#include "ads/RewardBasedVideoAd.h"
#include "engine/platform/PreferenceStore.h"
#include "services/AdsManager.h"
#include "ServicesTestSupport.h"

using namespace sky;
using namespace sky::servicestest;

namespace {

struct RewardedVideoTest : ServicesTest {
    AdsManager* ads = nullptr;
    FakeMenu* menu = nullptr;
    FakePlayScreen* play = nullptr;

    void SetUp() override {
        ServicesTest::SetUp();
        LoadScene("Loading");
        ads = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
        // Set before the first frame, so the service's work in that frame already has the id.
        ads->RewardedVideoId = "video-1";
        engine.Frame(1 / 60.0);
    }
    // Enters a scene with the screen that lives in it.
    void Enter(const std::string& scene) {
        LoadScene(scene);
        // The old fakes went with the previous scene, so both pointers are cleared before one is
        // set again. In "Loading" both stay null, which is why tests check them before use.
        menu = nullptr;
        play = nullptr;
        if (scene == "MainMenu") {
            menu = engine.CreateObject("MainMenu")->AddComponent<FakeMenu>();
            RewardedVideoMenu::SetInstance(menu);
        }
        if (scene == "GamePlay") play = engine.CreateObject("PlayUI")->AddComponent<FakePlayScreen>();
    }
    size_t VideoRequests() { return Requests(ads::AdFormat::RewardedVideo).size(); }
    // Shows a loaded video through the menu button and lets the SDK finish it.
    void WatchToTheEnd(void (AdsManager::*show)()) {
        // Loads have no latency and a fill rate of 1, so a zero-length tick is enough to fill the
        // pending request.
        ads::MobileAds::Tick(0.0);
        ASSERT_TRUE(ads::RewardBasedVideoAd::Instance().IsLoaded());
        (ads->*show)();
        ASSERT_TRUE(ads::RewardBasedVideoAd::Instance().IsShown());
        ASSERT_TRUE(ads::MobileAds::Complete());
        // The reward is only queued at this point; this frame pays it.
        engine.Frame(1 / 60.0);
    }
};

TEST_F(RewardedVideoTest, RewardIsDecidedByTheActiveScene) {
    struct Case {
        const char* scene;
        bool watchFlag;
        int coins;
        int earnedNotices;
        int respawns;
    };
    // The same finished video pays 100 coins in the menu, one respawn in play when the watch flag
    // is set, and nothing otherwise.
    const Case cases[] = {
        {"MainMenu", false, 100, 1, 0},
        {"GamePlay", true, 0, 0, 1},
        {"GamePlay", false, 0, 0, 0},
        {"Loading", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Enter(c.scene);
        if (play) play->watchAdClick = c.watchFlag;
        // The balance carries over from case to case, so each case is measured as a difference.
        // The fakes are new in each case and count from zero.
        int before = gm->Currency;
        int videos = gm->rewardedVideoCount;
        WatchToTheEnd(&AdsManager::ShowRewardedVideoAd);
        EXPECT_EQ(gm->Currency - before, c.coins) << c.scene;
        EXPECT_EQ(engine.prefs().GetInt("Curreny"), gm->Currency) << c.scene;
        EXPECT_EQ(gm->rewardedVideoCount - videos, c.coins ? 1 : 0) << c.scene;
        EXPECT_EQ(menu ? menu->earned : 0, c.earnedNotices) << c.scene;
        EXPECT_EQ(play ? play->respawns : 0, c.respawns) << c.scene;
    }
}

TEST_F(RewardedVideoTest, SdkRewardTypeAndAmountAreIgnored) {
    Enter("MainMenu");
    int before = gm->Currency;
    // Calling the handler directly skips the queue, so the payout shows without a frame. Seven
    // "gems" still pay 100 coins.
    ads->HandleRewardBasedVideoRewarded(nullptr, ads::Reward("gems", 7));
    EXPECT_EQ(gm->Currency - before, 100);
    EXPECT_TRUE(gm->IsCurrencyUpdated);
    // The handler has already saved the new balance by the time it returns.
    EXPECT_FALSE(engine.prefs().HasUnsavedChanges());
}

TEST_F(RewardedVideoTest, ClosingEarlyGrantsNothing) {
    for (const char* scene : {"MainMenu", "GamePlay"}) {
        Enter(scene);
        // With the flag set, a reward raised by mistake would show up as a respawn.
        if (play) play->watchAdClick = true;
        int before = gm->Currency;
        ads::MobileAds::Tick(0.0);
        ads->ShowRewardedVideoAdOnMain();
        ASSERT_TRUE(ads::MobileAds::Close());
        engine.Frame(1 / 60.0);
        EXPECT_EQ(gm->Currency, before) << scene;
        EXPECT_EQ(menu ? menu->earned : 0, 0) << scene;
        EXPECT_EQ(play ? play->respawns : 0, 0) << scene;
    }
}

// No tick runs in this test, so requests stay pending and each show finds nothing loaded.
TEST_F(RewardedVideoTest, NoVideoLoadedShowsTheCallersNoticeAndRequestsTwice) {
    Enter("MainMenu");
    int before = gm->Currency;
    size_t requests = VideoRequests();
    ads->ShowRewardedVideoAdOnMain();
    EXPECT_EQ(menu->notAvailable, 1);
    EXPECT_EQ(VideoRequests() - requests, 2u);
    EXPECT_EQ(gm->Currency, before);

    Enter("GamePlay");
    play->watchAdClick = true;
    requests = VideoRequests();
    ads->ShowRewardedVideoAdOnResume();
    EXPECT_EQ(play->noAdMessages, 1);
    EXPECT_TRUE(play->watchAdClick) << "the flag stays as the play screen left it";
    EXPECT_EQ(VideoRequests() - requests, 2u);

    requests = VideoRequests();
    // This entry point tells no screen about the missing video: the message count stays at 1 from
    // the call before, yet two requests still go out.
    ads->ShowRewardedVideoAd();
    EXPECT_EQ(play->noAdMessages, 1);
    EXPECT_EQ(VideoRequests() - requests, 2u);
    EXPECT_EQ(Requests(ads::AdFormat::RewardedVideo).back().unitId, "video-1");
}

TEST_F(RewardedVideoTest, EveryShowOfALoadedVideoIsFollowedByOneRequest) {
    using Show = void (AdsManager::*)();
    const Show shows[] = {&AdsManager::ShowRewardedVideoAdOnMain, &AdsManager::ShowRewardedVideoAdOnResume,
                          &AdsManager::ShowRewardedVideoAd};
    for (Show show : shows) {
        // Fills the request that the previous round's show sent, so each round starts with a
        // loaded video.
        ads::MobileAds::Tick(0.0);
        size_t requests = VideoRequests();
        AdsManager* service = ads;
        (service->*show)();
        EXPECT_TRUE(ads::RewardBasedVideoAd::Instance().IsShown());
        EXPECT_EQ(VideoRequests() - requests, 1u);
        ads::MobileAds::Close();
        engine.Frame(1 / 60.0);
    }
}

TEST_F(RewardedVideoTest, RewardRaisedOnTheSdkThreadIsPaidOnTheFrameThread) {
    Enter("MainMenu");
    const std::thread::id frameThread = std::this_thread::get_id();
    // Atomic because the SDK's worker writes it while the test thread reads it.
    std::atomic<bool> raisedElsewhere{false};
    ads::RewardBasedVideoAd::Instance().OnAdRewarded += [&](void*, const ads::Reward&) {
        raisedElsewhere = std::this_thread::get_id() != frameThread;
    };
    int before = gm->Currency;
    ads::MobileAds::Tick(0.0);
    ads->ShowRewardedVideoAdOnMain();
    ASSERT_TRUE(ads::MobileAds::Complete());

    EXPECT_TRUE(raisedElsewhere) << "the SDK raised the reward on its worker";
    EXPECT_EQ(gm->Currency, before) << "nothing is paid on the worker";
    EXPECT_EQ(menu->earned, 0);
    EXPECT_GT(engine.mainQueue().pending(), 0u);

    engine.Frame(1 / 60.0);
    EXPECT_EQ(gm->Currency, before + 100);
    ASSERT_EQ(menu->threads.size(), 1u);
    EXPECT_EQ(menu->threads[0], frameThread);
}

TEST_F(RewardedVideoTest, DestroyedServiceLeavesNoHandlerBehind) {
    Enter("MainMenu");
    auto& video = ads::RewardBasedVideoAd::Instance();
    size_t subscribed = video.OnAdRewarded.size();
    // Loads the video while the service still exists, so it can be shown below without it.
    ads::MobileAds::Tick(0.0);
    engine.Destroy(&ads->gameObject());
    engine.Frame(1 / 60.0);
    EXPECT_EQ(video.OnAdRewarded.size(), subscribed - 1);

    video.Show();
    ASSERT_TRUE(ads::MobileAds::Complete());
    // With the service's handler gone, a finished video queues no work at all.
    EXPECT_EQ(engine.mainQueue().pending(), 0u);
    engine.Frame(1 / 60.0);
    EXPECT_EQ(menu->earned, 0);
}

TEST_F(RewardedVideoTest, MenuRegistrationReadsEmptyOnceTheMenuIsGone) {
    Enter("MainMenu");
    EXPECT_EQ(RewardedVideoMenu::Instance(), menu);
    Enter("GamePlay");
    EXPECT_EQ(RewardedVideoMenu::Instance(), nullptr);
    ads->HandleRewardBasedVideoRewarded(nullptr, ads::Reward());  // no menu to reach: nothing happens
}

}  // namespace
