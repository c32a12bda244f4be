/*
 * Takes interstitials and rewarded videos from showing to closing, with all time supplied through
 * MobileAds::Tick, so a thirty-second video needs no waiting. The overlays are plain local objects
 * that follow the shared advert state, which lets the tests tap, navigate and draw without an
 * engine. Events go to the fixture's recorder and are mostly compared as whole sequences, so an
 * extra or misplaced event fails as well as a missing one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AdsFixture.h"
#include "PaintRecorder.h"
#include "ads/AdOverlays.h"
#include "ads/InterstitialAd.h"
#include "engine/platform/Log.h"

namespace sky::ads::testing {
namespace {

using Events = std::vector<std::string>;

TEST_F(AdsTest, VideoWatchedToTheEndRaisesOpeningStartedRewardedClosedInOrder) {
    // Fill rate 1, no load latency and a video of one second.
    Init(Config(1.0, 0, 1.0));
    RecordVideo(recorder);
    LoadVideo();
    // Drops what loading recorded, so the sequences below begin with the showing.
    recorder.Clear();
    auto& video = RewardBasedVideoAd::Instance();

    video.Show();
    EXPECT_TRUE(video.IsShown());
    EXPECT_FALSE(video.IsLoaded()) << "a shown video is spent";
    MobileAds::Tick(0.6);
    AdState mid = MobileAds::State();
    EXPECT_TRUE(mid.videoShown);
    // 1.0 - 0.6 leaves 0.4 s; the tolerance allows for binary rounding.
    EXPECT_NEAR(mid.videoSecondsLeft, 0.4, 1e-9);
    EXPECT_EQ(recorder.events(), (Events{"opening", "started"}));

    // The two ticks add up to the full 1.0 s, and reaching the length is enough for the reward.
    // The reward has to come before the closing.
    MobileAds::Tick(0.4);
    EXPECT_FALSE(video.IsShown());
    EXPECT_EQ(recorder.events(), (Events{"opening", "started", "rewarded coins 100", "closed"}));
    // Handlers run on a thread other than the one that calls Tick, so game code must not assume
    // its own thread inside them.
    for (auto id : recorder.threads()) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(AdsTest, VideoClosedBeforeTheEndGrantsNothing) {
    // One overlay serves all three rounds and so lives through each Initialize and Shutdown below.
    detail::VideoOverlay overlay;
    struct Way {
        const char* name;
        std::function<void()> close;
    };
    // The three ways a video can be ended early: by a script, by pointer and by key or gamepad.
    const Way ways[] = {
        {"script close", [] { EXPECT_TRUE(MobileAds::Close()); }},
        {"close button", [&] { Tap(overlay, Centre(kFullScreenCloseButton)); }},
        {"Esc / B", [&] { EXPECT_TRUE(overlay.OnNavigate(Overlay::Nav::Back)); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        Init(Config(1.0, 0, 5.0));
        RecordVideo(recorder);
        LoadVideo();
        recorder.Clear();
        RewardBasedVideoAd::Instance().Show();
        // 4.9 of 5.0 s: a tenth of a second short of the reward.
        MobileAds::Tick(4.9);
        way.close();
        // Carries the time past 5.0 s, so a video that was still running underneath would give
        // itself away with a reward. It also lets a tap or Back take effect.
        MobileAds::Tick(1.0);
        EXPECT_FALSE(overlay.visible());
        EXPECT_EQ(recorder.events(), (Events{"opening", "started", "closed"}));
        MobileAds::Shutdown();
        // The recorder belongs to the fixture, not to the round, and would carry its events into
        // the next sequence.
        recorder.Clear();
    }
}

TEST_F(AdsTest, ScriptCompleteFinishesTheAdvertOnScreenAtOnce) {
    Init(Config(1.0, 0, 30.0));
    RecordVideo(recorder);
    LoadVideo();
    recorder.Clear();
    RewardBasedVideoAd::Instance().Show();
    EXPECT_TRUE(MobileAds::Complete());
    // No tick lies between Complete and this check: the events have been delivered by the time the
    // call returns.
    EXPECT_EQ(recorder.events(), (Events{"opening", "started", "rewarded coins 100", "closed"}));

    InterstitialAd ad("interstitial-unit");
    ad.LoadAd(NonPersonalised());
    MobileAds::Tick(0.0);
    ad.Show();
    // Half a second is well inside the two seconds for which a player cannot close an
    // interstitial.
    MobileAds::Tick(0.5);
    InterstitialAd waiting("waiting");
    // No tick follows this request, so it is still pending when Complete has to choose between it
    // and the advert on screen.
    waiting.LoadAd(NonPersonalised());
    EXPECT_TRUE(MobileAds::Complete());
    EXPECT_FALSE(ad.IsShown()) << "the close delay does not hold up a script";
    EXPECT_FALSE(waiting.IsLoaded()) << "the advert on screen comes first";
}

TEST_F(AdsTest, ShowingWithNothingLoadedDoesNothing) {
    Init();
    RecordVideo(recorder);
    InterstitialAd interstitial("interstitial-unit");
    interstitial.OnAdOpening += [this](void*, const EventArgs&) { recorder.Add("interstitial opening"); };
    LogCapture log;
    RewardBasedVideoAd::Instance().Show();
    interstitial.Show();
    MobileAds::Tick(0.1);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_FALSE(MobileAds::State().videoShown);
    EXPECT_FALSE(MobileAds::State().interstitialShown);
    // One refusal from the video and one from the interstitial.
    EXPECT_EQ(log.Count("refused: nothing is loaded"), 2);
}

TEST_F(AdsTest, InterstitialClosesOnlyAfterTwoSecondsOfRealTime) {
    Init();
    detail::InterstitialOverlay overlay;
    PaintRecorder paint;
    InterstitialAd ad("interstitial-unit");
    ad.OnAdOpening += [this](void*, const EventArgs&) { recorder.Add("opening"); };
    ad.OnAdClosed += [this](void*, const EventArgs&) { recorder.Add("closed"); };
    ad.LoadAd(NonPersonalised());
    MobileAds::Tick(0.0);
    ASSERT_TRUE(ad.IsLoaded());

    ad.Show();
    EXPECT_FALSE(ad.IsLoaded()) << "showing spends the interstitial";
    // A tenth of a second short of the two-second delay. Until 2.0 s the script's Close, the
    // button and Back all have to fail.
    MobileAds::Tick(1.9);
    EXPECT_TRUE(overlay.visible());
    EXPECT_FALSE(MobileAds::State().interstitialClosable);
    EXPECT_FALSE(MobileAds::Close());
    Tap(overlay, Centre(kFullScreenCloseButton));
    EXPECT_TRUE(overlay.OnNavigate(Overlay::Nav::Back)) << "taken, so nothing beneath acts on it";
    // Gives the tap and Back a tick in which to act, so the next check shows that they were
    // ignored and not just waiting.
    MobileAds::Tick(0.0);
    EXPECT_TRUE(ad.IsShown());
    overlay.Draw(paint);
    // The close mark is drawn only once it works.
    EXPECT_FALSE(paint.HasText("X"));
    EXPECT_TRUE(paint.HasText(MobileAds::State().interstitialCreative));

    // Brings the time shown to 2.0 s; the limit itself already counts as closable.
    MobileAds::Tick(0.1);
    EXPECT_TRUE(MobileAds::State().interstitialClosable);
    // The recorder gathers texts over several drawings, so the earlier one has to go before the
    // next is checked.
    paint.Clear();
    overlay.Draw(paint);
    EXPECT_TRUE(paint.HasText("X"));
    Tap(overlay, Centre(kFullScreenCloseButton));
    MobileAds::Tick(0.0);
    EXPECT_FALSE(ad.IsShown());
    EXPECT_FALSE(overlay.visible());
    EXPECT_EQ(recorder.events(), (Events{"opening", "closed"}));
}

TEST_F(AdsTest, FullScreenAdvertsTakeThePointerAndShowOneAtATime) {
    Init();
    detail::InterstitialOverlay interstitialOverlay;
    detail::VideoOverlay videoOverlay;
    InterstitialAd ad("interstitial-unit");
    ad.LoadAd(NonPersonalised());
    RewardBasedVideoAd::Instance().LoadAd(NonPersonalised(), "video-unit");
    MobileAds::Tick(0.0);

    // The two flags are pressed and released, as in Tap. With no advert up, the pointer must pass
    // through to whatever lies beneath.
    EXPECT_FALSE(interstitialOverlay.OnPointer({10, 500}, true, false)) << "nothing shown, nothing taken";
    ad.Show();
    // Refused because the interstitial is already up. A refusal must not use up the loaded video.
    RewardBasedVideoAd::Instance().Show();
    EXPECT_TRUE(interstitialOverlay.OnPointer({10, 500}, false, true));
    EXPECT_FALSE(videoOverlay.visible());
    EXPECT_TRUE(RewardBasedVideoAd::Instance().IsLoaded()) << "a refused video stays ready for later";
}

TEST_F(AdsTest, AShownInterstitialOutlivesItsObjectUntilClosed) {
    Init();
    detail::InterstitialOverlay overlay;
    auto ad = std::make_unique<InterstitialAd>("interstitial-unit");
    ad->OnAdClosed += [this](void*, const EventArgs&) { recorder.Add("closed"); };
    ad->LoadAd(NonPersonalised());
    MobileAds::Tick(0.0);
    ad->Show();
    // The object goes while its advert is on screen. The advert stays up and can be closed, but
    // the object's handlers are gone, so no "closed" is recorded.
    ad.reset();
    // Passes the two-second delay, without which Close would be refused.
    MobileAds::Tick(2.0);
    EXPECT_TRUE(overlay.visible());
    EXPECT_TRUE(MobileAds::Close());
    EXPECT_FALSE(overlay.visible());
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(AdsTest, VideoOverlayCountsDownToTheReward) {
    Init(Config(1.0, 0, 5.0));
    detail::VideoOverlay overlay;
    PaintRecorder paint;
    LoadVideo();
    RewardBasedVideoAd::Instance().Show();
    MobileAds::Tick(1.5);
    overlay.Draw(paint);
    // 5.0 - 1.5 leaves 3.5 s, which is shown as 4 and not cut down to 3.
    EXPECT_TRUE(paint.HasText("Reward in 4 s"));
    EXPECT_TRUE(paint.HasText("X")) << "the video can be closed at any time";
    EXPECT_TRUE(paint.HasText(MobileAds::State().videoCreative));
}

}  // namespace
}  // namespace sky::ads::testing
