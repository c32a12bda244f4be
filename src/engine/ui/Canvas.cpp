/*
 * Picks out the canvases that have no other canvas above them and sorts them for drawing.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>

#include "engine/core/Engine.h"

namespace sky {

void Canvas::Reflect(TypeBuilder<Canvas>& t) { t.Field("sortingOrder", &Canvas::sortingOrder); }

bool Canvas::isRootCanvas() const {
    for (GameObject* p = gameObject().parent(); p; p = p->parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

std::vector<Canvas*> RootCanvasesInDrawOrder(const Engine& engine) {
    std::vector<Canvas*> out;
    for (Canvas* c : engine.CachedObjectsOfType<Canvas>())
        if (c->enabled() && c->isRootCanvas()) out.push_back(c);
    // The sort is stable, so equal orders keep the sequence the engine listed them in: 1, 0, 1
    // becomes 0, then both 1s as found.
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    return out;
}

}  // namespace sky
