#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/time/Task.h"
#include "engine/ui/RectTransform.h"

namespace sky {

// The menu scene's second controller: turns the music back up after a level, shows its home
// panel, applies the stored graphics quality, and holds the panels the track overview switches.
class MainSceneManager : public Component {
public:
    static inline Ref<MainSceneManager> Instance;

    Ref<GameObject> MainMenuPanel;
    Ref<GameObject> LevelsPanel;
    Ref<GameObject> ModeSelectionPanel;
    Ref<GameObject> Loading;
    bool IsLevelSelectionOn = false;
    Ref<GameObject> EarnedCashNotification;
    Ref<GameObject> AdNotAvailableNotification;
    Ref<GameObject> NewVehicleUnlockedNotification;
    Ref<GameObject> VehicleUpgradedNotification;
    Ref<GameObject> NotEnoughCashNotification;
    Ref<GameObject> NewItemUnlockedNotification;
    Ref<RectTransform> MsgStartPoint;

    static void Reflect(TypeBuilder<MainSceneManager>& t);

    void Awake() override;
    void Start() override;

    void SetData();
    // Puts every banner back on the resting point at once, without a tween.
    void HideNotifications();
    // Deactivates the object 0.1 s of game time from now.
    void DisableObject(GameObject* disableobject);
    void SetActiveTrueWithScale(GameObject* obj);
    void SetActiveFalseWithScale(GameObject* obj);
    void ShowItemWithAction(GameObject* obj);

private:
    Task DisableLater(Ref<GameObject> target);
};

}  // namespace sky
