/*
 * Adds the menu component types to the global registry, each under a name equal to its class name.
 */
#include "engine/core/Registry.h"
#include "menus/ControlsSettings.h"
#include "menus/DailyRewardPopupSlot.h"
#include "menus/HomeView.h"
#include "menus/LevelSelection.h"
#include "menus/LoadingGame.h"
#include "menus/MainMenu.h"
#include "menus/MainSceneManager.h"
#include "menus/OrbitCamera.h"
#include "menus/PrivacyAndGdprPanel.h"
#include "menus/ScaleEffect.h"
#include "menus/StandRotator.h"

namespace sky {

// Registers this layer's components with the scene loader.
void RegisterMenusComponents() {
    // The name is a separate string, so renaming a class does not change the name it is registered
    // under. A new menu component needs both its header above and an Add call here.
    auto& registry = ComponentRegistry::Global();
    registry.Add<LoadingGame>("LoadingGame");
    registry.Add<PrivacyAndGdprPanel>("PrivacyAndGdprPanel");
    registry.Add<MainMenu>("MainMenu");
    registry.Add<ScaleEffect>("ScaleEffect");
    registry.Add<LevelSelection>("LevelSelection");
    registry.Add<MainSceneManager>("MainSceneManager");
    registry.Add<StandRotator>("StandRotator");
    registry.Add<DailyRewardPopupSlot>("DailyRewardPopupSlot");
    registry.Add<OrbitCamera>("OrbitCamera");
    registry.Add<HomeView>("HomeView");
    registry.Add<ControlsSettings>("ControlsSettings");
}

}  // namespace sky
