/*
 * Polls the page's state and position each frame and switches the stage and its buses to match.
 */
#include "menus/HomeView.h"

#include "core/GameManager.h"
#include "engine/core/GameObject.h"

namespace sky {

void HomeView::Reflect(TypeBuilder<HomeView>& t) {
    t.Field("page", &HomeView::page).Field("stage", &HomeView::stage).Field("buses", &HomeView::buses);
}

namespace {
// Activation walks the subtree, so it only happens on a change.
void Show(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}
}  // namespace

void HomeView::Update() {
    GameObject* p = page.get();
    const bool inView = p && p->activeInHierarchy() && p->transform().localPosition.x > kInViewX;
    Show(stage.get(), inView);
    if (!inView) return;
    const GameManager* gm = GameManager::Instance();
    const int chosen = gm ? gm->SafeSelectedBusIndex() : 0;
    // Without a game manager bus 0 is shown; a chosen index that has no entry in the list leaves
    // the whole stage without a bus.
    for (size_t i = 0; i < buses.size(); ++i) Show(buses[i].get(), static_cast<int>(i) == chosen);
}

}  // namespace sky
