/*
 * Turns pointer records into UI events by walking the canvases in drawing order. Raycast and
 * VisibleButtons are both built on that walk, and press, release and hover handling rely on
 * Raycast. A press is offered to the overlays first, and the outcome is kept per pointer id in
 * states_, so the pointer's later events follow whoever took the press. Focus is updated after the
 * pointers, and button tints are set last from both. Trigger entries run separately:
 * Update2DTriggers compares the current overlapping pairs with those its previous call left in
 * touching_.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <set>

#include "engine/core/Engine.h"
#include "engine/render/Overlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Collider2D.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"

namespace sky {

namespace {

// Only an enabled Image or Text can catch a pointer, so a Button is hit through a graphic on its
// own object or below it.
bool IsRaycastTarget(const Component& c) {
    if (!c.enabled()) return false;
    if (auto* img = dynamic_cast<const Image*>(&c)) return img->raycastTarget;
    if (auto* txt = dynamic_cast<const Text*>(&c)) return txt->raycastTarget;
    return false;
}

// Visits a parent before its children, which gives the drawing order. An inactive, dying or
// zero-scaled object ends the walk for its whole subtree.
void Walk(GameObject& obj, const UiSpace& space, const std::optional<UiRect>& clip, const UiSystem::Visitor& visit) {
    if (!obj.activeInHierarchy() || obj.destroying() || !space.visibleScale) return;
    visit(obj, space, clip);
    std::optional<UiRect> childClip = clip;
    if (ClipsChildren(obj)) {
        UiRect r = space.CanvasRect();
        // Nested clips narrow each other: 0..400 and 300..600 on an axis leave 300..400. The
        // object itself was visited with its ancestors' clip only.
        childClip = clip ? clip->Intersect(r) : r;
    }
    // Index loop: the list is not changed by visitors, but stay safe against reallocation.
    for (size_t i = 0; i < obj.children().size(); ++i) {
        GameObject& ch = *obj.children()[i];
        Walk(ch, ChildSpace(space, ch), childClip, visit);
    }
}

// The search starts at the object itself and passes over disabled components, so a disabled scroll
// view lets an enabled one further up answer.
template <class T>
T* NearestUp(GameObject* obj) {
    for (GameObject* p = obj; p; p = p->parent())
        for (auto& c : p->components())
            if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled()) return t;
    return nullptr;
}

}  // namespace

// The navigator receives this object before states_ and touching_ are constructed, so its
// constructor must not call anything that reads them.
UiSystem::UiSystem(Engine& engine) : engine_(engine), focus_(std::make_unique<FocusNavigator>(engine, *this)) {}
// Defined here because destroying the unique_ptr needs the complete FocusNavigator type, which the
// header only declares.
UiSystem::~UiSystem() = default;

void UiSystem::ForEachVisible(const Visitor& visit) const {
    glm::vec2 window = engine_.input().windowSize();
    for (Canvas* canvas : RootCanvasesInDrawOrder(engine_))
        Walk(canvas->gameObject(), RootCanvasSpace(window), std::nullopt, visit);
}

Component* UiSystem::Raycast(glm::vec2 windowPos) const {
    glm::vec2 window = engine_.input().windowSize();
    // Whatever lies beyond the window's edge is not under any pointer.
    if (windowPos.x < 0 || windowPos.y < 0 || windowPos.x > window.x || windowPos.y > window.y) return nullptr;
    glm::vec2 p = WindowToCanvas(windowPos, window);
    Component* top = nullptr;
    // Everything is visited in drawing order, so the last hit is the one drawn on top.
    ForEachVisible([&](GameObject& obj, const UiSpace& space, const std::optional<UiRect>& clip) {
        // The part of an object cut off by a viewport catches nothing, so the pointer reaches
        // whatever was drawn beneath it.
        if (clip && !clip->Contains(p)) return;
        if (!space.CanvasRect().Contains(p)) return;
        for (auto& c : obj.components())
            if (IsRaycastTarget(*c)) {
                top = c.get();
                break;
            }
    });
    return top;
}

Button* UiSystem::ButtonOf(Component* hit) { return hit ? NearestUp<Button>(&hit->gameObject()) : nullptr; }

std::vector<Button*> UiSystem::VisibleButtons() const {
    glm::vec2 window = engine_.input().windowSize();
    UiRect screen{{0.0f, 0.0f}, CanvasSize(window)};
    std::vector<Button*> out;
    ForEachVisible([&](GameObject& obj, const UiSpace& space, const std::optional<UiRect>& clip) {
        // Only the centre counts: a button half scrolled out is listed until its centre leaves the
        // clip. Being covered by something else is not tested here; Reachable does that.
        glm::vec2 c = space.CanvasRect().center();
        if (!screen.Contains(c) || (clip && !clip->Contains(c))) return;
        for (auto& comp : obj.components())
            if (auto* b = dynamic_cast<Button*>(comp.get()); b && b->enabled()) out.push_back(b);
    });
    return out;
}

bool UiSystem::IsVisible(const Button& button) const {
    for (Button* b : VisibleButtons())
        if (b == &button) return true;
    return false;
}

bool UiSystem::Reachable(const Button& button) const {
    glm::vec2 centre = ScreenCenter(button.gameObject());
    glm::vec2 onOverlay = WindowToOverlay(centre, engine_.input().windowSize());
    // Overlays are checked first because they are offered a press before any canvas is.
    for (Overlay* o : engine_.overlays())
        if (o->visible() && o->Covers(onOverlay)) return false;
    return ButtonOf(Raycast(centre)) == &button;
}

glm::vec2 UiSystem::ScreenCenter(const RectTransform& rect) const { return ScreenCenter(rect.gameObject()); }

UiRect UiSystem::ScreenRect(const GameObject& obj) const {
    glm::vec2 window = engine_.input().windowSize();
    return CanvasToWindow(ComputeUiSpace(obj, window).CanvasRect(), window);
}

glm::vec2 UiSystem::ScreenCenter(const GameObject& obj) const { return ScreenRect(obj).center(); }

bool UiSystem::IsHeld(const GameObject& obj) const {
    for (auto& [id, st] : states_) {
        // A press taken by an overlay belongs to no canvas object. For the others, a press on a
        // child also counts for each of its ancestors.
        if (st.overlay) continue;
        for (GameObject* p = st.pressed.get(); p; p = p->parent())
            if (p == &obj) return true;
    }
    return false;
}

void UiSystem::ForceUpdateLayouts() {
    // Hierarchy order puts parents first, so nested grids see their parent's final size.
    for (GridLayout* g : engine_.FindObjectsOfType<GridLayout>()) g->Rebuild();
    // Clamping comes after all the grids, since it measures the content they have just resized.
    for (ScrollView* s : engine_.FindObjectsOfType<ScrollView>()) s->Clamp();
}

// Offers the event to visible overlays until one takes it. Both flags false means a plain move or
// hover, so even a hover query reaches the OnPointer handlers.
bool UiSystem::OverlayTakes(glm::vec2 windowPos, bool pressed, bool released) const {
    glm::vec2 p = WindowToOverlay(windowPos, engine_.input().windowSize());
    // A copy, topmost first: an overlay may close (and remove itself) in its handler.
    std::vector<Overlay*> overlays = engine_.overlays();
    for (auto it = overlays.rbegin(); it != overlays.rend(); ++it)
        if ((*it)->visible() && (*it)->OnPointer(p, pressed, released)) return true;
    return false;
}

void UiSystem::Press(PointerState& st, glm::vec2 windowPos) {
    Component* hit = Raycast(windowPos);
    GameObject* obj = hit ? &hit->gameObject() : nullptr;
    st.pressed = obj;
    // A button that is not interactable is not remembered and cannot click later, yet its graphic
    // still blocks what lies beneath.
    if (Button* b = ButtonOf(hit); b && b->interactable) st.button = b;
    st.scroll = obj ? NearestUp<ScrollView>(obj) : nullptr;
    // Raw press handlers: the nearest object at or above the hit that has any.
    for (GameObject* p = obj; p && st.handlers.empty(); p = p->parent())
        for (auto& c : p->components())
            if (c->enabled() && dynamic_cast<PointerHandler*>(c.get())) st.handlers.emplace_back(c.get());
    std::vector<Ref<Component>> handlers = st.handlers;
    for (auto& h : handlers)
        if (Component* c = h.get()) dynamic_cast<PointerHandler*>(c)->OnPointerDown();
}

void UiSystem::Release(PointerState& st, glm::vec2 windowPos) {
    // Up goes to whoever got the down, even if it has moved or been hidden since: a pedal must
    // never stay pressed.
    for (auto& h : st.handlers)
        if (Component* c = h.get()) dynamic_cast<PointerHandler*>(c)->OnPointerUp();
    // A click needs the press and the release on the same button with no drag between. The state
    // is tested after the handlers above have run, as they may have disabled or hidden the button.
    Button* b = st.button.get();
    if (b && !st.dragging && b->interactable && b->isActiveAndEnabled() && ButtonOf(Raycast(windowPos)) == b)
        b->Click();
}

void UiSystem::ProcessPointer() {
    Input& input = engine_.input();
    glm::vec2 window = input.windowSize();
    float factor = CanvasScaleFactor(window);
    std::set<Button*> hovered, pressed;

    // Copies of the pointer records: click handlers may feed input (scripts) while we iterate.
    std::vector<Input::Pointer> pointers = input.pointers();
    for (const Input::Pointer& p : pointers) {
        if (p.pressedThisFrame) {
            PointerState st;
            // A tap that starts and ends within one frame reports both flags in this single call,
            // because the overlay branch below skips pointers pressed this frame.
            st.overlay = OverlayTakes(p.pressPosition, true, p.releasedThisFrame && !p.held);
            if (!st.overlay) Press(st, p.pressPosition);
            // Stored only after Press returns, so an OnPointerDown handler that asks IsHeld does
            // not see this press yet.
            states_[p.id] = std::move(st);
        }
        auto it = states_.find(p.id);
        if (it != states_.end()) {
            PointerState& st = it->second;
            if (st.overlay) {
                if (p.held && !p.pressedThisFrame) OverlayTakes(p.position, false, false);
                else if (p.releasedThisFrame && !p.pressedThisFrame) OverlayTakes(p.position, false, true);
            } else {
                glm::vec2 move = p.delta;
                // Distances are in window pixels and the factor turns them into canvas units: at
                // factor 2, 18 pixels (9 units) is still a press and 22 pixels (11 units) starts a
                // drag. Without a scroll view above the hit, a press may travel any distance and
                // still click.
                if (st.scroll && !st.dragging && glm::length(p.position - p.pressPosition) / factor > kDragThreshold) {
                    st.dragging = true;
                    // The content catches up with the finger for the distance below the threshold.
                    move = p.position - p.pressPosition;
                }
                // Window Y points down and canvas Y up, hence the sign change: 20 pixels down at
                // factor 2 drags by -10.
                if (st.dragging)
                    if (ScrollView* sv = st.scroll.get()) sv->Drag({move.x / factor, -move.y / factor});
                // Tested after the drag step, so a flick that passes the threshold in its release
                // frame scrolls and does not click.
                if (p.releasedThisFrame) {
                    Release(st, p.position);
                } else if (Button* b = st.button.get(); b && !st.dragging) {
                    // Pressed look only while the pointer is still over the button it pressed.
                    if (ButtonOf(Raycast(p.position)) == b) pressed.insert(b);
                }
            }
            if (p.releasedThisFrame || !p.held) states_.erase(p.id);
        } else if (p.isMouse() && !p.held && !p.releasedThisFrame) {
            // Only an idle mouse hovers, and an overlay that takes the position leaves no canvas
            // button hovered.
            if (!OverlayTakes(p.position, false, false))
                if (Button* b = ButtonOf(Raycast(p.position))) hovered.insert(b);
        }
    }
    // A pointer that vanished without a release (its device went away) still lets go.
    for (auto it = states_.begin(); it != states_.end();) {
        // Only the raw handlers hear of this; no click is raised.
        if (!input.pointer(it->first)) {
            if (!it->second.overlay)
                for (auto& h : it->second.handlers)
                    if (Component* c = h.get()) dynamic_cast<PointerHandler*>(c)->OnPointerUp();
            it = states_.erase(it);
        } else {
            ++it;
        }
    }

    // The wheel goes to the nearest scroll view at or above the topmost hit, so over a spot
    // without a raycast target nothing scrolls.
    if (float wheel = input.mouseWheel(); wheel != 0.0f)
        if (const Input::Pointer* m = input.pointer(Input::kMousePointer); m && !OverlayTakes(m->position, false, false))
            if (Component* hit = Raycast(m->position))
                if (ScrollView* sv = NearestUp<ScrollView>(&hit->gameObject())) sv->Scroll(wheel);

    focus_->Update();
    // The focused button looks hovered, and pressed while Enter / A is held on it.
    Button* focused = focus_->shown();
    Button* held = focus_->held();
    for (Button* b : engine_.CachedObjectsOfType<Button>()) {
        // Each button gets both flags every frame, so one the pointer has left is reset without
        // separate tracking.
        b->SetPointerState(hovered.count(b) > 0 || b == focused, pressed.count(b) > 0 || b == held);
        b->ApplyTint();
    }
}

void UiSystem::Update2DTriggers() {
    glm::vec2 window = engine_.input().windowSize();
    struct Entry {
        Collider2D* c;
        UiRect box;
        bool ui;
    };
    std::vector<Entry> live;
    for (Collider2D* c : engine_.CachedObjectsOfType<Collider2D>()) {
        UiRect r;
        if (c->enabled() && !c->gameObject().destroying() && c->Bounds(window, r)) live.push_back({c, r, c->InCanvas()});
    }

    std::set<std::pair<Collider2D*, Collider2D*>> before;
    // Pairs that lost a collider since the last call drop out here.
    for (auto& [a, b] : touching_)
        if (a && b) before.insert({a.get(), b.get()});

    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> now, entered;
    // Starting j after i tests each pair once: three colliders give 0-1, 0-2 and 1-2.
    for (size_t i = 0; i < live.size(); ++i)
        for (size_t j = i + 1; j < live.size(); ++j) {
            const Entry &a = live[i], &b = live[j];
            // Colliders in a canvas pair only with each other, likewise those outside, and at
            // least one of the two must be a trigger.
            if (a.ui != b.ui || (!a.c->isTrigger && !b.c->isTrigger)) continue;
            if (&a.c->gameObject() == &b.c->gameObject() || !a.box.Overlaps(b.box)) continue;
            // Ordering the pair by address gives it the same key whichever collider was listed
            // first, so it can be found in the earlier set.
            auto key = std::minmax(a.c, b.c);
            now.emplace_back(key.first, key.second);
            // A pair that keeps overlapping is reported once; it must be apart during one call
            // before it can enter again.
            if (!before.count(key)) entered.emplace_back(key.first, key.second);
        }
    // Replaced before any callback runs, so the record holds what was measured, whatever the
    // handlers change.
    touching_ = std::move(now);

    auto notify = [](Collider2D* self, Collider2D* other) {
        // A handler may add, remove or destroy components, so the loop runs over a list of
        // references and checks each one just before its call.
        std::vector<Ref<Component>> targets;
        for (auto& c : self->gameObject().components()) targets.emplace_back(c.get());
        for (auto& t : targets)
            if (Component* c = t.get(); c && c->isActiveAndEnabled() && !c->gameObject().destroying()) c->OnTriggerEnter2D(*other);
    };
    for (auto& [a, b] : entered) {
        // Both colliders are told, even if only one is a trigger. The pair is checked again before
        // the second call because the first may have destroyed either.
        if (a && b) notify(a.get(), b.get());
        if (a && b) notify(b.get(), a.get());
    }
}

}  // namespace sky
