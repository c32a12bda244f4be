/*
 * Checks where banners are placed and how their state moves from request to screen. The first test
 * is plain geometry and needs no ad service. The others start the service, load and show views,
 * tick once to settle the loads, then compare the reported state with what the overlay draws or
 * lets through to the pointer.
 */
#include <gtest/gtest.h>

#include <memory>

#include "AdsFixture.h"
#include "PaintRecorder.h"
#include "ads/AdOverlays.h"
#include "ads/BannerView.h"

namespace sky::ads::testing {
namespace {

TEST(BannerRectTest, StandardBannersSitAtTheirCornerOrCentreAndSmartOnesSpanTheWidth) {
    struct Case {
        AdSize size;
        AdPosition position;
        AdRect rect;
    };
    // The expected numbers come from a 1920 x 1080 canvas: a centred banner starts at (1920 - 320)
    // / 2 = 800 and a bottom one at 1080 - 50 = 1030. Smart banners ignore left and right, so
    // TopRight gives the same rectangle as Top.
    const Case cases[] = {
        {AdSize::Banner, AdPosition::TopLeft, {0, 0, 320, 50}},
        {AdSize::Banner, AdPosition::TopRight, {1600, 0, 320, 50}},
        {AdSize::Banner, AdPosition::Top, {800, 0, 320, 50}},
        {AdSize::Banner, AdPosition::Bottom, {800, 1030, 320, 50}},
        {AdSize::Smart, AdPosition::Top, {0, 0, 1920, 90}},
        {AdSize::Smart, AdPosition::Bottom, {0, 990, 1920, 90}},
        {AdSize::Smart, AdPosition::TopRight, {0, 0, 1920, 90}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BannerRect(c.size, c.position), c.rect) << ToString(c.size) << " " << ToString(c.position);
}

TEST_F(AdsTest, BannersShowOnceLoadedHideAndReportTheirPlace) {
    Init();
    detail::BannerOverlay overlay;
    BannerView left("slot-1", AdSize::Banner, AdPosition::TopLeft);
    BannerView right("slot-2", AdSize::Banner, AdPosition::TopRight);
    left.LoadAd(NonPersonalised());
    right.LoadAd(NonPersonalised());
    // Show comes before the load has settled: isShown reports the request, while the overlay waits
    // for an advert.
    left.Show();
    right.Show();
    EXPECT_TRUE(left.isShown());
    EXPECT_FALSE(overlay.visible()) << "nothing to draw until a load fills";

    MobileAds::Tick(0.0);
    AdState s = MobileAds::State();
    // ASSERT, because the lines below index both entries.
    ASSERT_EQ(s.banners.size(), 2u);
    EXPECT_EQ(s.banners[0].unitId, "slot-1");
    EXPECT_EQ(s.banners[0].rect, (AdRect{0, 0, 320, 50}));
    EXPECT_EQ(s.banners[1].rect, (AdRect{1600, 0, 320, 50}));
    EXPECT_TRUE(s.banners[0].visible && s.banners[1].visible);
    EXPECT_FALSE(s.banners[0].creative.empty());
    PaintRecorder paint;
    overlay.Draw(paint);
    EXPECT_TRUE(paint.HasText(s.banners[0].creative));
    EXPECT_TRUE(paint.HasText(s.banners[1].creative));

    left.Hide();
    // State returns a snapshot, so it is read again after each change that matters.
    s = MobileAds::State();
    EXPECT_FALSE(s.banners[0].visible);
    EXPECT_TRUE(s.banners[0].loaded) << "hiding keeps the advert for the next show";
    EXPECT_TRUE(s.banners[1].visible);
    right.Hide();
    EXPECT_FALSE(overlay.visible());
    // No new load or tick here: the advert kept while hidden is enough to show again.
    left.Show();
    EXPECT_TRUE(overlay.visible());
}

TEST_F(AdsTest, ABannerTakesThePointerOnlyOverItselfAndGoesAwayWithItsView) {
    Init();
    detail::BannerOverlay overlay;
    // Held by pointer so the view can be destroyed while the overlay lives on.
    auto banner = std::make_unique<BannerView>("slot-1", AdSize::Smart, AdPosition::Bottom);
    banner->LoadAd(NonPersonalised());
    banner->Show();
    MobileAds::Tick(0.0);
    // The smart banner covers y from 990 to 1080, so 1050 hits it and 500 falls through to
    // whatever lies below.
    EXPECT_TRUE(overlay.OnPointer({960, 1050}, true, false));
    EXPECT_FALSE(overlay.OnPointer({960, 500}, true, false));

    banner.reset();
    EXPECT_FALSE(overlay.visible());
    EXPECT_TRUE(MobileAds::State().banners.empty());
}

}  // namespace
}  // namespace sky::ads::testing
