/*
 * Checks how AdsManager turns its settings and the stored consent into advert requests, banner
 * views and shown interstitials. Launch builds a configured manager and runs one frame, which
 * performs its start-up; the tests then call its methods and read the outcome from
 * ads::MobileAds::State(). That advert state is static and outlives a manager, so tests that
 * launch repeatedly destroy the object, run a frame and call Shutdown before the next round. Loads
 * stay pending until MobileAds::Tick, which lets a test choose between an advert that is ready and
 * one that is not.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "ads/AdState.h"
#include "ads/MobileAds.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "services/AdsManager.h"
#include "ServicesTestSupport.h"

using namespace sky;
using namespace sky::servicestest;

namespace {

using Extras = std::map<std::string, std::string>;
// Expected on a request unless the stored consent is exactly "ShowRelevant" and the question has
// been answered.
const Extras kNonPersonalised{{"npa", "1"}};

struct AdsManagerTest : ServicesTest {
    LogCapture log;

    // The settings are assigned between adding the component and running the frame, because
    // start-up happens in that frame and uses them. The defaults are the one combination for which
    // start-up creates a banner view, so a plain Launch() fills both slots.
    AdsManager* Launch(BannerSize size1 = BannerSize::Simple, BannerAt at1 = BannerAt::Top,
                       BannerSize2 size2 = BannerSize2::Simple, BannerAt2 at2 = BannerAt2::Top) {
        auto* ads = engine.CreateObject("AdsManager")->AddComponent<AdsManager>();
        ads->PromoAppId = "app-1";
        ads->BannerAdId = "banner-1";
        ads->BannerAdId2 = "banner-2";
        ads->InterstitialAdId = "interstitial-1";
        ads->RewardedVideoId = "video-1";
        ads->Banner_Size = size1;
        ads->Banner_Position = at1;
        ads->Banner_Size2 = size2;
        ads->Banner_Position2 = at2;
        engine.Frame(1 / 60.0);
        return ads;
    }
};

TEST_F(AdsManagerTest, ConsentExtraOnEveryRequestReadAnewEachTime) {
    struct Case {
        std::optional<std::string> consent;
        bool answered;  // "OneTime": the player has answered the question
        // Compared as a whole map, so an empty one means that no extra at all may be sent.
        Extras expected;
    };
    // The match is exact: "showrelevant" in lower case counts as no consent, just like a missing
    // key.
    const Case cases[] = {
        {std::nullopt, true, kNonPersonalised},
        {"ShowIrrelevant", true, kNonPersonalised},
        {"showrelevant", true, kNonPersonalised},
        {"", true, kNonPersonalised},
        {"ShowRelevant", true, {}},
        // The stored default before any answer: still non-personalised.
        {"ShowRelevant", false, kNonPersonalised},
    };
    for (const Case& c : cases) {
        // The store is shared by all the rounds, so the previous value has to go before the absent
        // case can be a real one.
        engine.prefs().DeleteKey("Gdpr");
        if (c.consent) engine.prefs().SetString("Gdpr", *c.consent);
        engine.prefs().SetInt("OneTime", c.answered ? 1 : 0);
        AdsManager* ads = Launch();
        // A copy, whose size later marks where the requests made after the change of consent
        // begin.
        auto requests = ads::MobileAds::State().requests;
        ASSERT_EQ(requests.size(), 4u) << "two banners, the interstitial and the video";
        for (auto& r : requests)
            EXPECT_EQ(r.extras, c.expected) << c.consent.value_or("(absent)") << c.answered << " " << r.unitId;

        // The consent changes on a later screen: the next loads follow without a restart.
        engine.prefs().SetInt("OneTime", 1);
        // Flips whatever the case started with. For "ShowRelevant" without an answer, the first
        // requests carry the extra; with the answer now recorded and "ShowRelevant" stored, the
        // later ones must carry none.
        bool relevant = c.expected.empty();
        engine.prefs().SetString("Gdpr", relevant ? "ShowIrrelevant" : "ShowRelevant");
        ads->ShowAdsOnGameOver();
        ads->ShowRewardedVideoAd();
        ads->InitBannerAtBottom2();
        auto later = ads::MobileAds::State().requests;
        // Without new requests the loop below would check nothing and still pass.
        ASSERT_GT(later.size(), requests.size());
        for (size_t i = requests.size(); i < later.size(); ++i)
            EXPECT_EQ(later[i].extras, relevant ? kNonPersonalised : Extras{}) << later[i].unitId;

        // The old manager must be gone before the next Launch, since a second copy destroys itself
        // while the first is alive.
        engine.Destroy(&ads->gameObject());
        engine.Frame(1 / 60.0);
        ads::MobileAds::Shutdown();
    }
}

TEST_F(AdsManagerTest, StartUpInitialisesTheSdkAndCreatesOnlySimpleTopBanners) {
    struct Case {
        BannerSize size1;
        BannerAt at1;
        BannerSize2 size2;
        BannerAt2 at2;
        std::vector<std::string> logs;
        std::vector<std::string> bannerUnits;
    };
    // In the second row neither slot is Simple at the top, so both leave a log line and no view.
    // In the third only slot 2 qualifies, and banner-2 is the single view.
    const Case cases[] = {
        {BannerSize::Simple, BannerAt::Top, BannerSize2::Simple, BannerAt2::Top, {"Simple top"}, {"banner-1", "banner-2"}},
        {BannerSize::Smart, BannerAt::Top, BannerSize2::Smart, BannerAt2::Bottom, {"smart top", "smart Bottom"}, {}},
        {BannerSize::Simple, BannerAt::Bottom, BannerSize2::Simple, BannerAt2::Top, {"Simple Bottom", "Simple top"}, {"banner-2"}},
    };
    for (const Case& c : cases) {
        log.Clear();
        AdsManager* ads = Launch(c.size1, c.at1, c.size2, c.at2);
        ads::AdState state = ads::MobileAds::State();
        EXPECT_TRUE(state.initialized);
        EXPECT_EQ(state.appId, "app-1");
        std::vector<std::string> units;
        for (auto& b : state.banners) units.push_back(b.unitId);
        EXPECT_EQ(units, c.bannerUnits);
        for (auto& line : c.logs) EXPECT_TRUE(log.Contains(line)) << line;
        // One interstitial and one video are requested whatever the banner settings are; with two
        // banners that makes the four requests counted in the consent test.
        EXPECT_EQ(Requests(ads::AdFormat::Interstitial).size(), 1u);
        EXPECT_EQ(Requests(ads::AdFormat::RewardedVideo).size(), 1u);
        EXPECT_EQ(static_cast<bool>(ads->PromoBanner), c.size1 == BannerSize::Simple && c.at1 == BannerAt::Top);
        engine.Destroy(&ads->gameObject());
        engine.Frame(1 / 60.0);
        ads::MobileAds::Shutdown();
    }
}

TEST_F(AdsManagerTest, TwoStandardBannersSitInTheTopCornersAndHideTogether) {
    AdsManager* ads = Launch();
    // Delivers the pending loads with no time passing. The visible flag is checked after this,
    // while shown follows the Show and Hide calls.
    ads::MobileAds::Tick(0.0);
    auto banners = ads::MobileAds::State().banners;
    ASSERT_EQ(banners.size(), 2u);
    EXPECT_EQ(banners[0].size, ads::AdSize::Banner);
    EXPECT_EQ(banners[0].position, ads::AdPosition::TopLeft);
    EXPECT_EQ(banners[1].position, ads::AdPosition::TopRight);
    EXPECT_TRUE(banners[0].visible && banners[1].visible);

    ads->HideBanner();
    // State was copied into a local, so it has to be fetched again after each call.
    banners = ads::MobileAds::State().banners;
    EXPECT_FALSE(banners[0].shown || banners[1].shown);
    ads->ShowBanner();
    banners = ads::MobileAds::State().banners;
    EXPECT_TRUE(banners[0].shown && banners[1].shown);
}

// Slot 1 is Smart at the bottom and gets no view at start-up, so PromoBanner is empty and both
// calls must pass over it and still reach slot 2.
TEST_F(AdsManagerTest, SlotWithoutAViewIsSkippedByShowAndHide) {
    AdsManager* ads = Launch(BannerSize::Smart, BannerAt::Bottom, BannerSize2::Simple, BannerAt2::Top);
    EXPECT_FALSE(ads->PromoBanner);
    ads->HideBanner();
    auto banners = ads::MobileAds::State().banners;
    ASSERT_EQ(banners.size(), 1u);
    EXPECT_EQ(banners[0].unitId, "banner-2");
    EXPECT_FALSE(banners[0].shown);
    ads->ShowBanner();
    EXPECT_TRUE(ads::MobileAds::State().banners[0].shown);
}

TEST_F(AdsManagerTest, RecreatingASlotReplacesItsViewOnScreen) {
    AdsManager* ads = Launch();
    ads->ShowSmartBannerAtBottom();
    auto banners = ads::MobileAds::State().banners;
    ASSERT_EQ(banners.size(), 2u) << "the old slot-1 view does not linger";
    // The replacement is added at the end of the list, so banner-1 moves from index 0 to 1, behind
    // banner-2.
    EXPECT_EQ(banners[1].unitId, "banner-1");
    EXPECT_EQ(banners[1].size, ads::AdSize::Smart);
    EXPECT_EQ(banners[1].position, ads::AdPosition::Bottom);
}

TEST_F(AdsManagerTest, ShowPointsWithNothingLoadedMakeTheirFixedNumberOfLoads) {
    struct Case {
        const char* name;
        void (AdsManager::*show)();
        size_t loads;
    };
    const Case cases[] = {
        {"game over", &AdsManager::ShowAdsOnGameOver, 3},
        {"loading", &AdsManager::ShowAdOnLoading, 3},
        {"game complete", &AdsManager::ShowAdOnGameComplete, 2},
    };
    AdsManager* ads = Launch();
    for (const Case& c : cases) {
        // Taken anew for each case because requests pile up: one from start-up, then 4, 7 and 9
        // after the three calls. No Tick runs in between, so each call finds its advert still
        // loading.
        size_t before = Requests(ads::AdFormat::Interstitial).size();
        (ads->*c.show)();
        auto after = Requests(ads::AdFormat::Interstitial);
        EXPECT_EQ(after.size() - before, c.loads) << c.name;
        EXPECT_EQ(after.back().unitId, "interstitial-1");
        EXPECT_FALSE(ads::MobileAds::State().interstitialShown) << c.name;
        ASSERT_TRUE(ads->PromoInterstitial);
        EXPECT_FALSE(ads->PromoInterstitial->IsLoaded());
    }
}

TEST_F(AdsManagerTest, LoadedInterstitialIsShownAndTheSpentOneIsAskedFirstNextTime) {
    for (auto show : {&AdsManager::ShowAdsOnGameOver, &AdsManager::ShowAdOnLoading, &AdsManager::ShowAdOnGameComplete}) {
        AdsManager* ads = Launch();
        ads::MobileAds::Tick(0.0);
        // Kept to prove identity: showing a loaded advert must not replace the object.
        ads::InterstitialAd* loaded = ads->PromoInterstitial.get();
        size_t before = Requests(ads::AdFormat::Interstitial).size();
        (ads->*show)();
        EXPECT_TRUE(ads::MobileAds::State().interstitialShown);
        EXPECT_EQ(Requests(ads::AdFormat::Interstitial).size(), before) << "a shown advert is not reloaded";
        EXPECT_EQ(ads->PromoInterstitial.get(), loaded);

        // Once closed, the advert is spent but still held by the manager. The next show point
        // finds nothing to present and falls back to its three loads.
        ads::MobileAds::Tick(3.0);
        ads::MobileAds::Close();
        ads->ShowAdsOnGameOver();
        EXPECT_EQ(Requests(ads::AdFormat::Interstitial).size(), before + 3);
        EXPECT_FALSE(ads::MobileAds::State().interstitialShown);
        engine.Destroy(&ads->gameObject());
        engine.Frame(1 / 60.0);
        ads::MobileAds::Shutdown();
    }
}

TEST_F(AdsManagerTest, LaterCopyIsDestroyedAndTheFirstKeepsItsAdverts) {
    AdsManager* first = Launch();
    // Raw pointers are enough here: they are only compared, to show that the copy's start-up did
    // not rebuild the first manager's adverts.
    ads::BannerView* banner = first->PromoBanner.get();
    ads::InterstitialAd* interstitial = first->PromoInterstitial.get();
    // A Ref tests false once its object is destroyed, so the copy can be checked safely after the
    // frame.
    Ref<AdsManager> copy = engine.CreateObject("AdsManager copy")->AddComponent<AdsManager>();
    engine.Frame(1 / 60.0);
    EXPECT_FALSE(copy);
    EXPECT_EQ(AdsManager::Instance(), first);
    EXPECT_TRUE(first->gameObject().persistent());
    EXPECT_EQ(first->PromoBanner.get(), banner);
    EXPECT_EQ(first->PromoInterstitial.get(), interstitial);
    EXPECT_EQ(ads::MobileAds::State().banners.size(), 2u);
}

TEST_F(AdsManagerTest, InstanceMakesABareServiceWhenTheSceneHasNone) {
    // With no manager in the scene, this call creates one with default settings: no ids, and Smart
    // at the top for slot 1.
    AdsManager* ads = AdsManager::Instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_EQ(ads->gameObject().name, "AdsManager");
    EXPECT_TRUE(ads->PromoAppId.empty());
    EXPECT_EQ(ads->Banner_Size, BannerSize::Smart);
    EXPECT_EQ(ads->Banner_Position, BannerAt::Top);
    EXPECT_EQ(AdsManager::Instance(), ads);
    LoadScene("MainMenu");
    EXPECT_EQ(AdsManager::Instance(), ads) << "kept across scene loads";
}

}  // namespace
