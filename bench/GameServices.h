#pragma once
// The persistent services the start-up scene would leave behind, for benchmarks that open the
// menus or the driving scene directly.
#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "services/AdsManager.h"

inline sky::GameManager* StartServices(sky::Engine& e) {
    auto* gm = e.CreateObject("GameManager")->AddComponent<sky::GameManager>();
    e.CreateObject("SoundManager")->AddComponent<sky::SoundManager>();
    sky::GameObject* ads = e.CreateObject("AdsManager");
    auto* am = ads->AddComponent<sky::AdsManager>();
    am->PromoAppId = "app-bench";
    am->InterstitialAdId = "interstitial";
    am->RewardedVideoId = "rewarded";
    ads->DontDestroyOnLoad();
    return gm;
}
