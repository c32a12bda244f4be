#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// The place in a menu pop-up where the persistent daily-reward calendar shows. The calendar's
// pop-up lives on its own object for the whole run (it must outlive the menu scene to keep its
// clock and claim listeners), so it cannot simply be a child of the menu's panel. Instead this
// slot lays the calendar's pop-up over itself every frame: same centre, size and scale, hidden
// whenever the slot is out of sight. With no slot on screen (start-up screen, driving scene)
// the calendar's pop-up stays at scale 0, neither drawn nor hit.
class DailyRewardPopupSlot : public Component {
public:
    std::string popupPath = "DailyRewards/Popup";

    static void Reflect(TypeBuilder<DailyRewardPopupSlot>& t);

    void LateUpdate() override;
    void OnDisable() override;
    void OnDestroy() override;

    GameObject* popup();

private:
    void Hide();
    Ref<GameObject> popup_;
};

}  // namespace sky
