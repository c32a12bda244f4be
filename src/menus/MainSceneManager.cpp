/*
 * Sets up its part of the menu scene in two steps: Awake publishes the component as Instance and
 * restores the music volume, then Start runs SetData for the home panel and the graphics quality.
 * After that it works on request, moving the banners back to their resting point or switching an
 * object off a moment later. References are looked up at each use, and a missing one skips just
 * the step that needs it.
 */
#include "menus/MainSceneManager.h"

#include "core/GameUtils.h"
#include "core/SoundManager.h"
#include "engine/audio/Source.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"

namespace sky {

void MainSceneManager::Reflect(TypeBuilder<MainSceneManager>& t) {
    using M = MainSceneManager;
    t.Field("MainMenuPanel", &M::MainMenuPanel)
        .Field("LevelsPanel", &M::LevelsPanel)
        .Field("ModeSelectionPanel", &M::ModeSelectionPanel)
        .Field("Loading", &M::Loading)
        .Field("IsLevelSelectionOn", &M::IsLevelSelectionOn)
        .Field("EarnedCashNotification", &M::EarnedCashNotification)
        .Field("AdNotAvailableNotification", &M::AdNotAvailableNotification)
        .Field("NewVehicleUnlockedNotification", &M::NewVehicleUnlockedNotification)
        .Field("VehicleUpgradedNotification", &M::VehicleUpgradedNotification)
        .Field("NotEnoughCashNotification", &M::NotEnoughCashNotification)
        .Field("NewItemUnlockedNotification", &M::NewItemUnlockedNotification)
        .Field("MsgStartPoint", &M::MsgStartPoint);
    t.Handler("HideNotifications", &M::HideNotifications);
}

void MainSceneManager::Awake() {
    Instance = this;
    // The play screen turns the music down under the engine; back in the menu it plays out again.
    if (SoundManager* sound = SoundManager::Instance())
        if (Source* music = sound->BackgroundLoop.get()) music->SetVolume(1.0f);
}

void MainSceneManager::Start() { SetData(); }

void MainSceneManager::SetData() {
    if (GameObject* home = MainMenuPanel.get()) home->SetActive(true);
    // With nothing stored the quality is 1, the middle of the accepted range 0 to 2. A stored
    // value outside that range, such as 3, is ignored and the engine keeps the level it has.
    int quality = engine().prefs().GetInt(GameUtils::QUALITY_LEVEL, 1);
    if (quality >= 0 && quality <= 2) engine().screen().SetQualityLevel(quality);
}

void MainSceneManager::HideNotifications() {
    RectTransform* rest = MsgStartPoint.get();
    if (!rest) return;
    // Copied in local space, so the banners line up with the point only while they share its
    // parent's frame.
    glm::vec3 point = rest->transform().localPosition;
    for (const Ref<GameObject>* banner : {&AdNotAvailableNotification, &EarnedCashNotification, &NewItemUnlockedNotification,
                                          &VehicleUpgradedNotification, &NotEnoughCashNotification, &NewVehicleUnlockedNotification})
        if (GameObject* b = banner->get())
            if (auto* rect = b->GetComponent<RectTransform>()) rect->transform().localPosition = point;
}

void MainSceneManager::DisableObject(GameObject* disableobject) { StartCoroutine(DisableLater(disableobject)); }

// Takes a Ref, not a raw pointer, because the coroutine's frame outlives the call: an object
// destroyed during the wait is then found gone and skipped.
Task MainSceneManager::DisableLater(Ref<GameObject> target) {
    co_await Wait(0.1);
    if (GameObject* obj = target.get()) obj->SetActive(false);
}

// Kept for scene controls; showing and hiding is left to the panels' own set-up.
void MainSceneManager::SetActiveTrueWithScale(GameObject*) {}
void MainSceneManager::SetActiveFalseWithScale(GameObject*) {}
void MainSceneManager::ShowItemWithAction(GameObject*) {}

}  // namespace sky
