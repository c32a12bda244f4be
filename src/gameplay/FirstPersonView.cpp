/*
 * Swaps the bus's exterior for the cockpit while the view is enabled, and turns the camera like a
 * head. Awake stores the resting rotation that SetHeadYaw builds on, so it must run before
 * OnEnable, which centres the head. OnEnable lists in hidden_ the renderers it switches off, and
 * OnDisable works from that list.
 */
#include "gameplay/FirstPersonView.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace sky {

void FirstPersonView::Reflect(TypeBuilder<FirstPersonView>& t) {
    t.Field("interior", &FirstPersonView::interior)
        .Field("model", &FirstPersonView::model)
        .Field("maxHeadYaw", &FirstPersonView::maxHeadYaw);
}

GameObject* FirstPersonView::Model() const {
    if (GameObject* m = model.get()) return m;
    return gameObject().parent();
}

namespace {
// An object counts as under itself. A null root matches nothing, so an empty interior exempts no
// renderer.
bool Under(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}
}  // namespace

void FirstPersonView::Awake() { rest_ = transform().localRotation; }

// Each turn starts from rest_ and not from the current rotation, so repeated calls do not add up.
void FirstPersonView::SetHeadYaw(float degrees) {
    headYaw_ = std::clamp(degrees, -maxHeadYaw, maxHeadYaw);
    // About the bus's up axis, so the head keeps its downward tilt as it turns.
    transform().localRotation = glm::angleAxis(glm::radians(headYaw_), glm::vec3(0, 1, 0)) * rest_;
}

void FirstPersonView::OnEnable() {
    SetHeadYaw(0.0f);
    if (interior) interior->SetActive(true);
    hidden_.clear();
    GameObject* root = Model();
    if (!root) return;
    std::vector<MeshRenderer*> renderers;
    root->GetComponentsInChildren<MeshRenderer>(renderers, true);
    for (MeshRenderer* mr : renderers) {
        const GameObject* owner = &mr->gameObject();
        if (!mr->enabled() || Under(owner, interior.get()) || Under(owner, &gameObject())) continue;
        mr->SetEnabled(false);
        hidden_.emplace_back(mr);
    }
}

void FirstPersonView::OnDisable() {
    // Only what this view hid comes back: a part someone else switched off stays off.
    for (const Ref<MeshRenderer>& mr : hidden_)
        if (MeshRenderer* r = mr.get()) r->SetEnabled(true);
    hidden_.clear();
    if (interior) interior->SetActive(false);
}

}  // namespace sky
