#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ads/AdState.h"
#include "ads/MobileAds.h"
#include "core/GameManager.h"
#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/MainThreadQueue.h"
#include "services/RewardedVideoListeners.h"

namespace sky {
void RegisterCoreComponents();
void RegisterServicesComponents();
}  // namespace sky

namespace sky::servicestest {

inline ads::AdsConfig ImmediateAds() {
    ads::AdsConfig c;
    c.fillRate = 1.0;
    c.loadLatencyMs = 0;
    c.videoSeconds = 1.0;
    return c;
}

inline std::filesystem::path ShippedCreatives() {
    return std::filesystem::path(SKYBUS_SOURCE_ASSETS) / "ads" / "houseads.json";
}

// The requests of one format, oldest first.
inline std::vector<ads::RequestRecord> Requests(ads::AdFormat format) {
    std::vector<ads::RequestRecord> out;
    for (auto& r : ads::MobileAds::State().requests)
        if (r.format == format) out.push_back(r);
    return out;
}

// The main menu's side of the reward, recording the thread each call came on.
class FakeMenu : public Component, public RewardedVideoMenu {
public:
    int earned = 0;
    int notAvailable = 0;
    std::vector<std::thread::id> threads;
    void ShowEarnedCashNotification() override {
        ++earned;
        threads.push_back(std::this_thread::get_id());
    }
    void ShowAdNotAvailableNotification() override { ++notAvailable; }
};

class FakePlayScreen : public Component, public RewardedVideoPlayScreen {
public:
    bool watchAdClick = false;
    int respawns = 0;
    int noAdMessages = 0;
    bool IsLevelFailWatchAdClick() const override { return watchAdClick; }
    void RespawnPlayer() override { ++respawns; }
    void NoAdAvailableMsg() override { ++noAdMessages; }
};

// An engine on the fixture assets (scenes "Loading", "MainMenu", "GamePlay") with the game
// manager started and the advert provider filling every load at the next tick.
struct ServicesTest : ::testing::Test {
    Engine engine{EngineOptions{SKYBUS_TEST_FIXTURES "/assets", {}, true}};
    GameManager* gm = nullptr;

    void SetUp() override {
        RegisterCoreComponents();
        RegisterServicesComponents();
        ads::MobileAds::Configure(ImmediateAds(), ShippedCreatives());
        engine.application().SetOpener([](const std::string&) {});
        gm = engine.CreateObject("GameManager")->AddComponent<GameManager>();
        engine.Frame(1 / 60.0);
    }
    void TearDown() override { ads::MobileAds::Shutdown(); }

    void LoadScene(const std::string& name) { ASSERT_TRUE(engine.LoadSceneNow(name)) << engine.lastLoadError(); }
};

}  // namespace sky::servicestest
