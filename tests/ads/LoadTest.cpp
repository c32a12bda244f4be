/*
 * Follows advert loads from the request to the fill or failure that settles them, and checks the
 * options that steer this. A load is recorded at once but settles later, when Tick has passed the
 * configured latency or a script calls Complete or Fail. The service is shared by all advert
 * objects and keeps its first configuration, so a test that needs another one has to call Shutdown
 * before it initialises again. Outcomes are read from the objects, from MobileAds::State and from
 * the events.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AdsFixture.h"
#include "ads/BannerView.h"
#include "ads/InterstitialAd.h"
#include "engine/platform/Log.h"

namespace sky::ads::testing {
namespace {

TEST(AdRequestTest, BuilderKeepsTheLaterValueOfARepeatedKey) {
    AdRequest r = AdRequest::Builder().AddExtra("npa", "0").AddExtra("max_rating", "G").AddExtra("npa", "1").Build();
    EXPECT_EQ(r.extras().size(), 2u);
    EXPECT_EQ(r.extras().at("npa"), "1");
    // The text lists the keys in sorted order, not in the order they were added: npa came first
    // but is written last.
    EXPECT_EQ(r.ExtrasText(), "{max_rating=G, npa=1}");
    EXPECT_EQ(AdRequest::Builder().Build().ExtrasText(), "{}");
}

TEST_F(AdsTest, EveryRequestIsLoggedAndRecordedWithItsExtras) {
    Init();
    LogCapture log;
    BannerView banner("banner-unit", AdSize::Banner, AdPosition::TopLeft);
    InterstitialAd interstitial("interstitial-unit");
    // Nothing ticks in this test: requests are logged and recorded when they are made, whatever
    // becomes of the load later.
    banner.LoadAd(NonPersonalised());
    interstitial.LoadAd(AdRequest::Builder().Build());
    RewardBasedVideoAd::Instance().LoadAd(NonPersonalised(), "video-unit");

    EXPECT_TRUE(log.Contains("ad request banner unit=banner-unit extras={npa=1}"));
    EXPECT_TRUE(log.Contains("ad request interstitial unit=interstitial-unit extras={}"));
    EXPECT_TRUE(log.Contains("ad request rewarded unit=video-unit extras={npa=1}"));

    // Requests are kept in the order of the calls, which the indexes below rely on.
    auto requests = MobileAds::State().requests;
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].format, AdFormat::Banner);
    EXPECT_EQ(requests[0].unitId, "banner-unit");
    EXPECT_EQ(requests[0].extras, (std::map<std::string, std::string>{{"npa", "1"}}));
    EXPECT_TRUE(requests[1].extras.empty());
    EXPECT_EQ(requests[2].unitId, "video-unit");
}

TEST_F(AdsTest, LoadCompletesOnTheWorkerThreadOnceTheLatencyHasPassed) {
    // Every load fills, 20 ms after its request.
    Init(Config(1.0, 20));
    InterstitialAd ad("interstitial-unit");
    // Records a different word if the event arrives without its sender.
    ad.OnAdLoaded += [this](void* sender, const EventArgs&) { recorder.Add(sender ? "loaded" : "no sender"); };
    ad.LoadAd(NonPersonalised());

    EXPECT_FALSE(ad.IsLoaded()) << "a load never completes inside LoadAd";
    EXPECT_EQ(MobileAds::State().loadsPending, 1);
    // 10 of 20 ms: half the latency brings neither the advert nor an event.
    MobileAds::Tick(0.010);
    EXPECT_FALSE(ad.IsLoaded());
    EXPECT_TRUE(recorder.events().empty());

    // The two ticks make up the 20 ms exactly, and that is enough.
    MobileAds::Tick(0.010);
    EXPECT_TRUE(ad.IsLoaded());
    EXPECT_EQ(recorder.events(), std::vector<std::string>{"loaded"});
    ASSERT_EQ(recorder.threads().size(), 1u);
    // The event comes from a thread other than the one that ticks.
    EXPECT_NE(recorder.threads()[0], std::this_thread::get_id());
    EXPECT_EQ(MobileAds::State().loadsPending, 0);
}

TEST_F(AdsTest, ZeroFillRateFailsEveryLoadWithTheFailedEvent) {
    Init(Config(0.0));
    RecordVideo(recorder);
    BannerView banner("banner-unit", AdSize::Smart, AdPosition::Bottom);
    InterstitialAd interstitial("interstitial-unit");
    banner.OnAdFailedToLoad += [this](void*, const AdFailedToLoadEventArgs& e) { recorder.Add("banner " + e.message); };
    interstitial.OnAdFailedToLoad += [this](void*, const AdFailedToLoadEventArgs& e) {
        recorder.Add("interstitial " + e.message);
    };
    // Several rounds show that a failure does not block the next request for the same unit.
    for (int round = 0; round < 3; ++round) {
        banner.LoadAd(NonPersonalised());
        interstitial.LoadAd(NonPersonalised());
        RewardBasedVideoAd::Instance().LoadAd(NonPersonalised(), "video-unit");
        MobileAds::Tick(0.016);
    }
    EXPECT_FALSE(banner.isLoaded());
    EXPECT_FALSE(interstitial.IsLoaded());
    EXPECT_FALSE(RewardBasedVideoAd::Instance().IsLoaded());
    // Within a round the failures arrive in the order of the requests. The entry "failed No fill"
    // is the video's, written by the handlers of RecordVideo.
    std::vector<std::string> oneRound = {"banner No fill", "interstitial No fill", "failed No fill"};
    std::vector<std::string> expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), oneRound.begin(), oneRound.end());
    EXPECT_EQ(recorder.events(), expected);
}

// The same seed gives the same fills and the same creatives, run after run.
TEST_F(AdsTest, PartialFillIsRepeatableForOneSeed) {
    // Plays one session from Initialize to Shutdown and returns it as text: L or F for each
    // outcome, followed by the first letter of the creative when the banner is loaded. The
    // comparison thus covers the choice of advert as well as the fills.
    auto run = [&] {
        // Fill rate one half, no latency, a video of one second and the seed 99.
        MobileAds::Initialize("app-test", Config(0.5, 0, 1.0, 99), ShippedCreatives());
        std::string outcomes;
        BannerView banner("banner-unit", AdSize::Banner, AdPosition::Top);
        banner.OnAdLoaded += [&](void*, const EventArgs&) { outcomes += 'L'; };
        banner.OnAdFailedToLoad += [&](void*, const AdFailedToLoadEventArgs&) { outcomes += 'F'; };
        for (int i = 0; i < 40; ++i) {
            banner.LoadAd(NonPersonalised());
            MobileAds::Tick(0.016);
            if (banner.isLoaded()) outcomes += MobileAds::State().banners.at(0).creative.substr(0, 1);
        }
        // The second run needs a fresh start. Otherwise its Initialize would be ignored and it
        // would continue the first run's sequence.
        MobileAds::Shutdown();
        return outcomes;
    };
    std::string first = run();
    // Forty loads at one half make it all but certain that both outcomes occur, and the fixed seed
    // gives the same result on every run.
    EXPECT_EQ(first, run());
    EXPECT_NE(first.find('L'), std::string::npos);
    EXPECT_NE(first.find('F'), std::string::npos);
}

TEST_F(AdsTest, ScriptControlsSettlePendingLoadsWhateverTheFillRate) {
    // Left alone, this load would fail after 300 ms; Complete has to overrule both the rate and
    // the wait.
    Init(Config(0.0, 300));
    InterstitialAd filled("filled");
    filled.LoadAd(NonPersonalised());
    EXPECT_TRUE(MobileAds::Complete());
    EXPECT_TRUE(filled.IsLoaded()) << "complete fills even at fill rate 0, without waiting for the latency";

    MobileAds::Shutdown();
    // The reverse setting: the load would fill if left alone, so the failure can only come from
    // Fail.
    Init(Config(1.0, 300));
    InterstitialAd failing("failing");
    failing.OnAdFailedToLoad += [this](void*, const AdFailedToLoadEventArgs& e) { recorder.Add(e.message); };
    failing.LoadAd(NonPersonalised());
    EXPECT_TRUE(MobileAds::Fail());
    EXPECT_FALSE(failing.IsLoaded());
    EXPECT_EQ(recorder.events().size(), 1u);
    // Well past the 300 ms at which the load would have filled.
    MobileAds::Tick(1.0);
    EXPECT_FALSE(failing.IsLoaded()) << "a failed load does not come back";

    // With no load pending and no advert on screen, both controls report that they did nothing.
    EXPECT_FALSE(MobileAds::Fail()) << "nothing left to act on";
    EXPECT_FALSE(MobileAds::Complete());
}

TEST_F(AdsTest, ARequestForOtherExtrasReplacesWhatWasLoadedOrInFlight) {
    // A changed consent must not be answered by an advert chosen under the earlier one.
    struct Case {
        const char* name;
        bool loadedFirst;     // the first load has filled before the second request
        bool sameExtras;
        bool loadedAfter;     // right after the second request
        // When a kept advert is asked for again with the same extras, it raises the loaded event a
        // second time, hence 2. A request that joins or replaces a load in flight ends in a single
        // event.
        int loadEvents;       // once everything has settled
    };
    const Case cases[] = {
        {"loaded, same extras: kept", true, true, true, 2},
        {"loaded, other extras: dropped", true, false, false, 2},
        {"in flight, same extras: rides on it", false, true, false, 1},
        {"in flight, other extras: starts again", false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Init(Config(1.0, 20));
        int loads = 0;
        auto& video = RewardBasedVideoAd::Instance();
        video.OnAdLoaded += [&loads](void*, const EventArgs&) { ++loads; };
        video.LoadAd(NonPersonalised(), "video-unit");
        // The full latency, so the first load fills before the second request.
        if (c.loadedFirst) MobileAds::Tick(0.020);
        // Moves a load still in flight to the middle of its 20 ms, so that joining it and starting
        // again end at different times.
        MobileAds::Tick(0.010);
        video.LoadAd(c.sameExtras ? NonPersonalised() : AdRequest::Builder().Build(), "video-unit");
        EXPECT_EQ(video.IsLoaded(), c.loadedAfter);
        // A replaced load in flight takes its full latency again from the new request.
        MobileAds::Tick(0.015);
        // For a first load in flight, 25 ms have passed. With the same extras it filled at 20 ms;
        // with others it started again at 10 ms and is due at 30 ms. An advert dropped after
        // loading was asked for again at 30 ms and is due at 50 ms, with 45 ms reached now.
        EXPECT_EQ(video.IsLoaded(), c.loadedFirst ? c.loadedAfter : c.sameExtras);
        // Reaches 35 ms, or 55 ms when the first load had filled, which is past the last due time
        // in every case.
        MobileAds::Tick(0.010);
        EXPECT_TRUE(video.IsLoaded());
        EXPECT_EQ(loads, c.loadEvents);
        MobileAds::Shutdown();
    }
}

TEST_F(AdsTest, AnAdUnitWithoutIdentifierNeverFills) {
    Init();
    InterstitialAd bare("");
    std::string message;
    bare.OnAdFailedToLoad += [&](void*, const AdFailedToLoadEventArgs& e) { message = e.message; };
    bare.LoadAd(NonPersonalised());
    // Complete fills loads even at fill rate 0, so this shows that a missing identifier outweighs
    // it.
    MobileAds::Complete();
    EXPECT_FALSE(bare.IsLoaded());
    EXPECT_NE(message.find("no ad unit id"), std::string::npos);
}

TEST_F(AdsTest, AnObjectDestroyedWithALoadInFlightHearsNothing) {
    Init(Config(1.0, 10));
    auto ad = std::make_unique<InterstitialAd>("interstitial-unit");
    ad->OnAdLoaded += [this](void*, const EventArgs&) { recorder.Add("loaded"); };
    ad->LoadAd(NonPersonalised());
    // Destroys the object before any of its 10 ms have passed. Its load must go with it: no event,
    // and nothing left in the pending count.
    ad.reset();
    MobileAds::Tick(0.05);
    EXPECT_TRUE(recorder.events().empty());
    EXPECT_EQ(MobileAds::State().loadsPending, 0);
}

TEST_F(AdsTest, LoadsBeforeInitialiseAreDroppedAndASecondInitialiseKeepsTheFirst) {
    LogCapture log;
    InterstitialAd early("early");
    // The request is dropped and not queued: the tick after Init further down does not bring it
    // back.
    early.LoadAd(NonPersonalised());
    EXPECT_TRUE(log.Contains("not initialised"));

    Init();
    // Would change both the identifier and the fill rate if it were accepted.
    MobileAds::Initialize("other-app", Config(0.0), ShippedCreatives());
    EXPECT_EQ(MobileAds::State().appId, "app-test");
    MobileAds::Tick(0.1);
    EXPECT_FALSE(early.IsLoaded());
    // The same object, made before the service was initialised, can load normally now.
    early.LoadAd(NonPersonalised());
    MobileAds::Tick(0.0);
    EXPECT_TRUE(early.IsLoaded()) << "the first configuration (fill rate 1) still holds";
}

TEST_F(AdsTest, InitialiseWithAnIdentifierUsesTheConfiguredProvider) {
    // Configure comes first, because the one-argument Initialize brings no configuration of its
    // own.
    MobileAds::Configure(Config(0.0), ShippedCreatives());
    MobileAds::Initialize("app-configured");
    EXPECT_EQ(MobileAds::State().appId, "app-configured");
    InterstitialAd ad("interstitial-unit");
    ad.LoadAd(NonPersonalised());
    MobileAds::Tick(0.0);
    EXPECT_FALSE(ad.IsLoaded()) << "the configured fill rate of 0 holds";
}

TEST(AdsConfigTest, CommandLineOptions) {
    struct Case {
        const char* name;
        const char* value;
        AdsConfig::OptionResult result;
    };
    // Each numeric option is tried with a good value and then with bad ones: out of range, not a
    // number, or a number with text after it, as in "20ms".
    const Case cases[] = {
        {"--ad-fill-rate", "0.25", AdsConfig::OptionResult::Applied},
        {"--ad-fill-rate", "1.5", AdsConfig::OptionResult::BadValue},
        {"--ad-fill-rate", "half", AdsConfig::OptionResult::BadValue},
        {"--ad-latency-ms", "20", AdsConfig::OptionResult::Applied},
        {"--ad-latency-ms", "-1", AdsConfig::OptionResult::BadValue},
        {"--ad-latency-ms", "20ms", AdsConfig::OptionResult::BadValue},
        {"--ad-video-seconds", "2.5", AdsConfig::OptionResult::Applied},
        {"--ad-video-seconds", "0", AdsConfig::OptionResult::BadValue},
        {"--ad-seed", "42", AdsConfig::OptionResult::Applied},
        {"--fixed-dt", "0.02", AdsConfig::OptionResult::NotOurs},
    };
    // One object takes all the options in turn, so a bad value that was applied after all would
    // show at the end: the fill rate must still be 0.25 after "1.5" and "half".
    AdsConfig c;
    for (const auto& k : cases) {
        std::string error;
        EXPECT_EQ(c.ApplyOption(k.name, k.value, &error), k.result) << k.name << " " << k.value;
        // An error text goes with BadValue only. An option that is not for the adverts leaves it
        // empty, so the caller can offer that option elsewhere.
        EXPECT_EQ(error.empty(), k.result != AdsConfig::OptionResult::BadValue) << k.name << " " << k.value;
    }
    EXPECT_DOUBLE_EQ(c.fillRate, 0.25);
    EXPECT_EQ(c.loadLatencyMs, 20);
    EXPECT_DOUBLE_EQ(c.videoSeconds, 2.5);
    EXPECT_EQ(c.seed, 42u);

    AdsConfig defaults;
    EXPECT_DOUBLE_EQ(defaults.fillRate, 1.0);
    EXPECT_EQ(defaults.loadLatencyMs, 300);
    EXPECT_DOUBLE_EQ(defaults.videoSeconds, 5.0);
}

}  // namespace
}  // namespace sky::ads::testing
