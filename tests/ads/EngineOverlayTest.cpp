/*
 * Runs the adverts inside a real Engine: the overlays are attached, a rewarded video is shown, and
 * a tap on its install button has to open the store page and leave the video up.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "AdsFixture.h"
#include "PaintRecorder.h"
#include "engine/core/Engine.h"
#include "engine/platform/Application.h"

namespace sky::ads::testing {
namespace {

TEST_F(AdsTest, OverlaysJoinTheEngineOnceAndInstallOpensTheStorePage) {
    Init();
    Engine engine(EngineOptions{SKYBUS_SOURCE_ASSETS, {}, true});
    // An opener that does nothing keeps a browser from starting; the application still lists the
    // address in openedUrls().
    engine.application().SetOpener([](const std::string&) {});
    MobileAds::AttachOverlays(engine);
    // Attaching again must add nothing, so the count below stays at three.
    MobileAds::AttachOverlays(engine);
    ASSERT_EQ(engine.overlays().size(), 3u);

    RecordVideo(recorder);
    LoadVideo();
    recorder.Clear();
    RewardBasedVideoAd::Instance().Show();
    // The last overlay in the list is the one drawn on top.
    Overlay& top = *engine.overlays().back();
    ASSERT_TRUE(top.visible()) << "the video is drawn above the other adverts";
    Tap(top, Centre(kFullScreenInstallButton));
    MobileAds::Tick(0.0);

    ASSERT_EQ(engine.application().openedUrls().size(), 1u);
    EXPECT_TRUE(engine.application().openedUrls()[0].starts_with("https://skybus.example.com/games/"));
    auto events = recorder.events();
    EXPECT_NE(std::find(events.begin(), events.end(), "leaving"), events.end());
    EXPECT_TRUE(RewardBasedVideoAd::Instance().IsShown()) << "the video waits for the player to come back";

    MobileAds::DetachOverlays(engine);
    EXPECT_TRUE(engine.overlays().empty());
}

}  // namespace
}  // namespace sky::ads::testing
