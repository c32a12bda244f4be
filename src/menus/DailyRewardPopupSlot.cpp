/*
 * Each LateUpdate resolves the pop-up by path, measures the slot and the pop-up's parent in canvas
 * space, then writes the pop-up's size, scale and position in that order. The cached reference is
 * shared with the hiding path used on disable and destroy.
 */
#include "menus/DailyRewardPopupSlot.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"

namespace sky {

void DailyRewardPopupSlot::Reflect(TypeBuilder<DailyRewardPopupSlot>& t) {
    t.Field("popupPath", &DailyRewardPopupSlot::popupPath);
}

GameObject* DailyRewardPopupSlot::popup() {
    if (!popup_) popup_ = engine().FindPath(popupPath);
    return popup_.get();
}

void DailyRewardPopupSlot::Hide() {
    // Reads the cached reference rather than calling popup(), so teardown never starts a path
    // lookup.
    if (GameObject* p = popup_.get()) p->transform().localScale = glm::vec3(0.0f);
}

void DailyRewardPopupSlot::OnDisable() { Hide(); }
void DailyRewardPopupSlot::OnDestroy() { Hide(); }

void DailyRewardPopupSlot::LateUpdate() {
    GameObject* target = popup();
    auto* targetRect = target ? target->GetComponent<RectTransform>() : nullptr;
    auto* slotRect = gameObject().GetComponent<RectTransform>();
    if (!targetRect || !slotRect || !target->parent()) return;

    glm::vec2 window = engine().input().windowSize();
    UiSpace slot = ComputeUiSpace(gameObject(), window);
    if (!slot.visibleScale) {
        Hide();
        return;
    }
    UiSpace parent = ComputeUiSpace(*target->parent(), window);
    // Both divisions by parent.scale below need non-zero axes.
    if (parent.scale.x == 0.0f || parent.scale.y == 0.0f) return;

    Transform& tr = target->transform();
    targetRect->sizeDelta = slotRect->RectSize(window);
    glm::vec2 scale = slot.scale / parent.scale;
    tr.localScale = glm::vec3(scale, 1.0f);
    // Move by the remaining gap between the two centres; the mapping is linear, so one step lands.
    glm::vec2 gap = slot.CanvasRect().center() - ComputeUiSpace(*target, window).CanvasRect().center();
    // The gap is in canvas units and the anchored position in parent units: a gap of 100 under a
    // parent scale of 0.5 moves it by 200.
    glm::vec2 moved = targetRect->anchoredPosition() + gap / parent.scale;
    targetRect->SetAnchoredPosition(moved);
}

}  // namespace sky
