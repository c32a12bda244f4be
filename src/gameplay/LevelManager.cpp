/*
 * Sets up the driving scene in one pass when it wakes: it switches on the chosen level, puts the
 * chosen bus on that level's start marker, then picks the sky and light. Choices that name nothing
 * in the scene fall back to the first level or bus. SelectedLevel, counted from 0, ties the steps
 * together, as it indexes the levels and the start markers and also picks the sky.
 */
#include "gameplay/LevelManager.h"

#include <charconv>
#include <string>

#include "core/GameManager.h"
#include "engine/audio/Source.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "gameplay/Player.h"

namespace sky {

void LevelManager::Reflect(TypeBuilder<LevelManager>& t) {
    t.Field("MainCamera", &LevelManager::MainCamera)
        .Field("RespawnButton", &LevelManager::RespawnButton)
        .Field("Levels", &LevelManager::Levels)
        .Field("LevelStartPositions", &LevelManager::LevelStartPositions)
        .Field("Buses", &LevelManager::Buses)
        .Field("Sky1", &LevelManager::Sky1)
        .Field("Sky2", &LevelManager::Sky2)
        .Field("Sky3", &LevelManager::Sky3)
        .Field("DirectionalLight", &LevelManager::DirectionalLight);
}

// Instance comes first because LevelLandscape reads it when the level is switched on. SetLevel
// must run before SetBus, which uses SelectedLevel for the start marker and the sky.
void LevelManager::Awake() {
    Instance = this;
    SetLevel();
    SetBus();
}

namespace {
// The selection's Id as a level number, or 0 when there is none or it is not a number.
int SelectedLevelNumber() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->SelectedImpossibleTrackLevel) return 0;
    const std::string& id = gm->SelectedImpossibleTrackLevel->Id;
    int n = 0;
    auto [end, ec] = std::from_chars(id.data(), id.data() + id.size(), n);
    // The whole Id has to be a number that fits an int: "12" gives 12, while "12a" stops early and
    // gives 0.
    if (ec != std::errc() || end != id.data() + id.size()) return 0;
    return n;
}
}  // namespace

// The menus' selection wins even if SetLevel fell back to another level. The placed level's index
// is used only when nothing was selected.
std::shared_ptr<LevelItem> LevelManager::CurrentLevelItem() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return nullptr;
    if (gm->SelectedImpossibleTrackLevel) return gm->SelectedImpossibleTrackLevel;
    int index = Instance ? Instance->SelectedLevel : 0;
    auto& list = gm->ImpossibleTracksLevelsDataList;
    if (index >= 0 && index < static_cast<int>(list.size())) return list[index];
    return nullptr;
}

// The result is also null when the slot exists but holds no object.
GameObject* LevelManager::CurrentLevelRoot() const {
    if (SelectedLevel < 0 || SelectedLevel >= static_cast<int>(Levels.size())) return nullptr;
    return Levels[SelectedLevel].get();
}

void LevelManager::SetLevel() {
    int n = SelectedLevelNumber();
    // Opened without a choice from the menus (or with one the scene has no level for): play the
    // first level rather than index outside the list.
    if (n < 1 || n > static_cast<int>(Levels.size())) {
        Log("LevelManager: no usable level selection, playing level 1");
        n = 1;
    }
    // Level numbers start at 1 and slots at 0, so level 7 sits in slot 6.
    SelectedLevel = n - 1;
    // The range is checked again because an empty list also ends up with n = 1.
    if (SelectedLevel < static_cast<int>(Levels.size()) && Levels[SelectedLevel])
        Levels[SelectedLevel]->SetActive(true);
}

void LevelManager::SetBus() {
    GameManager* gm = GameManager::Instance();
    int index = gm ? gm->SelectedBusIndex : 0;
    // The stored bus index comes from the preference store and may name no bus of the scene.
    if (index < 0 || index >= static_cast<int>(Buses.size()) || !Buses[index]) {
        // Index 0 can get here too, when the first slot is empty or there are no buses, and is
        // then not worth a message.
        if (index != 0) Log("LevelManager: bus index " + std::to_string(index) + " outside the catalogue, using bus 1");
        index = 0;
    }
    SelectedBus = index;
    GameObject* bus = Buses.empty() ? nullptr : Buses[SelectedBus].get();
    // A level without a start marker leaves the bus where the scene put it, and the player's
    // RespawnPoint becomes null.
    GameObject* start =
        SelectedLevel < static_cast<int>(LevelStartPositions.size()) ? LevelStartPositions[SelectedLevel].get() : nullptr;
    if (bus) {
        bus->SetActive(true);
        if (start) {
            bus->transform().SetPosition(start->transform().position());
            bus->transform().SetRotation(start->transform().rotation());
        }
        if (Player* p = Player::Instance.get()) p->RespawnPoint = start;
    }
    SetSky(SelectedLevel);
    if (RespawnButton) RespawnButton->SetActive(true);
    if (MainCamera) MainCamera->SetActive(true);
}

void LevelManager::SetSky(int i) {
    if (i < 0 || i >= kLevelCount) return;
    RenderSettings* rs = RenderSettings::Current();
    // Slots 0, 3, 6 get Sky1, slots 1, 4, 7 get Sky2, and slots 2, 5, 8 get Sky3 with rain.
    switch (i % 3) {
        case 0:
            if (rs) rs->skybox = Sky1;
            if (DirectionalLight) DirectionalLight->intensity = 1.2f;
            break;
        case 1:
            if (rs) rs->skybox = Sky2;
            if (DirectionalLight) DirectionalLight->intensity = 0.5f;
            break;
        default:
            if (rs) rs->skybox = Sky3;
            if (DirectionalLight) DirectionalLight->intensity = 0.5f;
            if (Player* p = Player::Instance.get())
                if (p->Rain) p->Rain->SetActive(true);
            StartCoroutine(RainEffect());
            break;
    }
}

// Never finishes by itself. One round is four half-second steps of changing light and then 15
// seconds at 0.5, so the flashes come every 17 seconds.
Task LevelManager::RainEffect() {
    if (Source* rain = gameObject().GetComponent<Source>()) rain->Play();
    for (;;) {
        auto set = [this](float v) {
            if (DirectionalLight) DirectionalLight->intensity = v;
        };
        set(1.0f);
        co_await Wait(0.5);
        set(1.3f);
        co_await Wait(0.5);
        set(0.5f);
        co_await Wait(0.5);
        set(1.0f);
        co_await Wait(0.5);
        set(0.5f);
        co_await Wait(15.0);
    }
}

}  // namespace sky
