#include "gameplay/FirstPersonView.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace sky {

void FirstPersonView::Reflect(TypeBuilder<FirstPersonView>& t) {
    t.Field("interior", &FirstPersonView::interior).Field("model", &FirstPersonView::model);
}

GameObject* FirstPersonView::Model() const {
    if (GameObject* m = model.get()) return m;
    return gameObject().parent();
}

namespace {
bool Under(const GameObject* o, const GameObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}
}  // namespace

void FirstPersonView::OnEnable() {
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
