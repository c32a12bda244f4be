#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/GameSession.h"
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "vehicle/OnScreenControls.h"
#include "vehicle/VehicleController.h"
#include "gameplay/LevelManager.h"
#include "gameplay/PlayUI.h"
#include "gameplay/Player.h"
#include "services/AdsManager.h"

namespace sky::gameplaytest {

// The real game, headless, with the services the start-up scene would have left behind, and the
// driving scene opened on a chosen level and bus.
class GameplayTest : public ::testing::Test {
protected:
    std::unique_ptr<GameSession> session;
    GameManager* gm = nullptr;

    // Adverts fill at once unless a test says otherwise.
    virtual SessionOptions Options() { return {}; }

    void SetUp() override {
        SetTouchInUse(false);  // the touch state outlives scenes: every test starts without it
        session = std::make_unique<GameSession>(Options());
        ASSERT_TRUE(session->ok()) << session->error();
        Engine& e = engine();
        gm = e.CreateObject("GameManager")->AddComponent<GameManager>();
        e.CreateObject("SoundManager")->AddComponent<SoundManager>();
        GameObject* ads = e.CreateObject("AdsManager");
        auto* am = ads->AddComponent<AdsManager>();
        am->PromoAppId = "app-test";
        am->BannerAdId = "banner-1";
        am->BannerAdId2 = "banner-2";
        am->InterstitialAdId = "interstitial";
        am->RewardedVideoId = "rewarded";
        ads->DontDestroyOnLoad();
        session->Frames(2);  // the services start: catalogues, first advert loads
    }

    Engine& engine() { return session->engine(); }

    // Opens the driving scene; level is 1-based, 0 leaves no selection.
    void Open(int level = 1, int bus = 0) {
        if (level > 0) gm->SelectedImpossibleTrackLevel = gm->ImpossibleTracksLevelsDataList.at(level - 1);
        gm->SelectedBusIndex = bus;
        ASSERT_TRUE(engine().LoadSceneNow("GamePlay")) << engine().lastLoadError();
        session->Frames(2);
    }

    PlayUI& ui() { return *PlayUI::Instance; }
    Player& player() { return *Player::Instance; }
    LevelManager& levels() { return *LevelManager::Instance; }
    float timeScale() { return engine().time().timeScale(); }
    bool Active(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        return o && o->activeInHierarchy();
    }
    GameObject& Level() { return *levels().Levels.at(levels().SelectedLevel); }
    GameObject& LevelChild(const std::string& path) {
        GameObject* o = Level().FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    // Puts the bus inside a volume of the level and lets physics notice.
    void DriveInto(GameObject& volume, int frames = 3) {
        player().body()->Teleport(volume.transform().position() - glm::vec3(0, 1.0f, 0), volume.transform().rotation());
        session->Frames(frames);
    }
    int Pref(const std::string& key, int def = -1) { return engine().prefs().GetInt(key, def); }
    void RunReal(double seconds) { session->RunFor(seconds); }
    bool Script(const std::string& text, std::string* failure) { return session->RunScript(text, 120.0, failure); }
};

}  // namespace sky::gameplaytest
