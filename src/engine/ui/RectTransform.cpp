/*
 * Resolves where UI objects sit by passing a UiSpace from the root canvas down to the object, then
 * converts the resulting rects between canvas units and window pixels. ComputeUiSpace collects the
 * ancestor chain and folds it with ChildSpace; RectTransform's queries and ClipRectFor build on
 * it. Nothing is cached here, so each call walks the chain again and sees the current transforms
 * and the window size it was given.
 */
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Input.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollView.h"

namespace sky {

// A negative scale swaps the mapped corners, so min and max are sorted again.
UiRect UiSpace::CanvasRect() const {
    glm::vec2 a = ToCanvas(localRect.min), b = ToCanvas(localRect.max);
    return {glm::min(a, b), glm::max(a, b)};
}

// The smaller ratio wins: 2560x1080 gives min(1.33, 1) = 1, and CanvasSize then yields 2560x1080
// units.
float CanvasScaleFactor(glm::vec2 windowSize) {
    float f = std::min(windowSize.x / kReferenceResolution.x, windowSize.y / kReferenceResolution.y);
    // A minimised window reports 0x0; keep the arithmetic finite rather than divide by zero.
    return f > 1e-6f ? f : 1e-6f;
}

glm::vec2 CanvasSize(glm::vec2 windowSize) { return windowSize / CanvasScaleFactor(windowSize); }

glm::vec2 CanvasToWindow(glm::vec2 c, glm::vec2 windowSize) {
    float f = CanvasScaleFactor(windowSize);
    return {c.x * f, windowSize.y - c.y * f};
}

glm::vec2 WindowToCanvas(glm::vec2 w, glm::vec2 windowSize) {
    float f = CanvasScaleFactor(windowSize);
    return {w.x / f, (windowSize.y - w.y) / f};
}

UiRect CanvasToWindow(const UiRect& r, glm::vec2 windowSize) {
    glm::vec2 a = CanvasToWindow(r.min, windowSize), b = CanvasToWindow(r.max, windowSize);
    return {glm::min(a, b), glm::max(a, b)};
}

glm::vec2 WindowToOverlay(glm::vec2 w, glm::vec2 windowSize) {
    float f = CanvasScaleFactor(windowSize);
    // Half of what the scaled reference area leaves free on each axis: in a 2560x1080 window the
    // factor is 1 and the margin (320, 0), so window x 320 is overlay x 0.
    glm::vec2 margin = (windowSize - kReferenceResolution * f) * 0.5f;
    return (w - margin) / f;
}

glm::vec2 OverlayToWindow(glm::vec2 o, glm::vec2 windowSize) {
    float f = CanvasScaleFactor(windowSize);
    glm::vec2 margin = (windowSize - kReferenceResolution * f) * 0.5f;
    return o * f + margin;
}

UiSpace RootCanvasSpace(glm::vec2 windowSize) {
    glm::vec2 size = CanvasSize(windowSize);
    UiSpace s;
    s.origin = size * 0.5f;
    s.localRect = {-size * 0.5f, size * 0.5f};
    return s;
}

// With anchors and pivot 0.5, sizeDelta 100 and local x 200 in a 1920-wide root, the anchor box
// collapses to x 0 and the pivot lands at 200. Canvas x is then 960 + 200 = 1160, and at scale 1
// the rect spans 1110 to 1210.
UiSpace ChildSpace(const UiSpace& parent, const GameObject& child) {
    glm::vec2 aMin{0.0f}, aMax{1.0f}, pivot{0.5f}, sizeDelta{0.0f};
    if (auto* rt = child.GetComponent<RectTransform>()) {
        aMin = rt->anchorMin;
        aMax = rt->anchorMax;
        pivot = rt->pivot;
        sizeDelta = rt->sizeDelta;
    }
    const Transform& tr = child.transform();
    glm::vec2 prMin = parent.localRect.min, prSize = parent.localRect.size();
    glm::vec2 boxMin = prMin + aMin * prSize;
    glm::vec2 boxMax = prMin + aMax * prSize;
    glm::vec2 size = (boxMax - boxMin) + sizeDelta;
    glm::vec2 pivotInParent = boxMin + (boxMax - boxMin) * pivot + glm::vec2(tr.localPosition);
    glm::vec2 ownScale{tr.localScale.x, tr.localScale.y};

    UiSpace s;
    s.origin = parent.ToCanvas(pivotInParent);
    s.scale = parent.scale * ownScale;
    // The rect is laid around the pivot at local (0, 0): pivot (0, 1) and size (200, 50) give x
    // 0..200 and y -50..0.
    s.localRect = {-pivot * size, (glm::vec2(1.0f) - pivot) * size};
    s.visibleScale = parent.visibleScale && ownScale.x != 0.0f && ownScale.y != 0.0f;
    return s;
}

GameObject* RootCanvasObject(const GameObject& obj) {
    GameObject* found = nullptr;
    // Overwrites found on the way up, so the outermost canvas wins over nested ones; null when
    // there is none.
    for (auto* p = const_cast<GameObject*>(&obj); p; p = p->parent())
        if (p->GetComponent<Canvas>()) found = p;
    return found;
}

UiSpace ComputeUiSpace(const GameObject& obj, glm::vec2 windowSize) {
    GameObject* top = RootCanvasObject(obj);
    std::vector<const GameObject*> chain;
    for (const GameObject* p = &obj;; p = p->parent()) {
        chain.push_back(p);
        // Without a canvas top is null, and the missing parent ends the walk instead.
        if (p == top || !p->parent()) break;
    }
    UiSpace s = RootCanvasSpace(windowSize);
    // chain.back() is the root canvas (or the topmost ancestor); it takes the canvas's space.
    for (size_t i = chain.size() - 1; i-- > 0;) s = ChildSpace(s, *chain[i]);
    return s;
}

bool ClipsChildren(const GameObject& obj) {
    if (obj.GetComponent<Mask>()) return true;
    // The viewport may be the scroll view's own object or a direct child of it, so both places are
    // checked.
    if (auto* sv = obj.GetComponent<ScrollView>())
        if (&sv->viewportObject() == &obj) return true;
    if (GameObject* p = obj.parent())
        if (auto* sv = p->GetComponent<ScrollView>())
            if (&sv->viewportObject() == &obj) return true;
    return false;
}

// Starts at the parent, so a mask does not clip its own object. Disjoint ancestor rects give a
// rect without area, not an empty optional, because Intersect keeps max at or above min.
std::optional<UiRect> ClipRectFor(const GameObject& obj, glm::vec2 windowSize) {
    std::optional<UiRect> clip;
    for (GameObject* p = obj.parent(); p; p = p->parent())
        if (ClipsChildren(*p)) {
            UiRect r = ComputeUiSpace(*p, windowSize).CanvasRect();
            clip = clip ? clip->Intersect(r) : r;
        }
    return clip;
}

void RectTransform::Reflect(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("sizeDelta", &RectTransform::sizeDelta);
}

glm::vec2 RectTransform::anchoredPosition() const { return glm::vec2(transform().localPosition); }

void RectTransform::SetAnchoredPosition(glm::vec2 p) {
    transform().localPosition.x = p.x;
    transform().localPosition.y = p.y;
}

glm::vec2 RectTransform::RectSize(glm::vec2 windowSize) const { return Space(windowSize).localRect.size(); }

UiSpace RectTransform::Space(glm::vec2 windowSize) const { return ComputeUiSpace(gameObject(), windowSize); }

UiRect RectTransform::RectInCanvas(glm::vec2 windowSize) const { return Space(windowSize).CanvasRect(); }

UiRect RectTransform::RectOnScreen(glm::vec2 windowSize) const {
    return CanvasToWindow(RectInCanvas(windowSize), windowSize);
}

UiRect RectTransform::RectInCanvas() const { return RectInCanvas(engine().input().windowSize()); }

UiRect RectTransform::RectOnScreen() const { return RectOnScreen(engine().input().windowSize()); }

}  // namespace sky
