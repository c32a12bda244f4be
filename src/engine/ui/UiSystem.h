#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/ui/RectTransform.h"

namespace sky {

class Engine;
class GameObject;
class Component;
class Button;
class ScrollView;
class Collider2D;
class FocusNavigator;

// Routes the pointers to the overlays and the canvases (hover and press tints, clicks, raw
// press/release for PointerHandler components, scroll-view drags and the wheel), and raises the
// 2D trigger zone entries, and runs the keyboard and controller focus. Also answers "what is on screen" for the scripted-session runner.
class UiSystem {
public:
    // Canvas units a press must travel inside a scroll view before it becomes a drag (and its
    // click is dropped); in canvas units so it feels the same at every window size.
    static constexpr float kDragThreshold = 10.0f;

    explicit UiSystem(Engine& engine);
    ~UiSystem();
    // Called once per frame after input is polled: hover, press, release, click; then the
    // keyboard and controller focus.
    void ProcessPointer();
    // Called once per frame after the tweens: 2D trigger zone entries.
    void Update2DTriggers();

    // The topmost raycast target (an Image or Text with raycastTarget) under a window position,
    // across every canvas in drawing order; nullptr over empty screen.
    Component* Raycast(glm::vec2 windowPos) const;
    // Buttons that could be seen: active, enabled, no zero scale up the chain, on a shown canvas,
    // centre inside the window and inside any clipping viewport. Interactable or not: the caller
    // checks Button::interactable.
    std::vector<Button*> VisibleButtons() const;
    // The same test for one button.
    bool IsVisible(const Button& button) const;
    // True when a press at the button's centre would reach it (nothing drawn over it takes it,
    // neither a canvas nor an overlay).
    bool Reachable(const Button& button) const;
    // Centre of the object's rect in window pixels (origin top-left, Y down).
    glm::vec2 ScreenCenter(const RectTransform& rect) const;
    glm::vec2 ScreenCenter(const GameObject& obj) const;
    // The object's rect in window pixels, as it is drawn and hit.
    UiRect ScreenRect(const GameObject& obj) const;
    // True while some pointer that was pressed on this object (or below it) is still held.
    bool IsHeld(const GameObject& obj) const;
    // Lays out every grid now and re-clamps the scroll views (before a frame has done it).
    void ForceUpdateLayouts();
    FocusNavigator& focus() { return *focus_; }
    const FocusNavigator& focus() const { return *focus_; }

    // Visits every drawable UI object in drawing order: active, no zero X/Y scale up the chain,
    // on an enabled root canvas. `clip` is the canvas-unit rect its clipping ancestors allow.
    // The callback must not change the tree.
    using Visitor = std::function<void(GameObject& obj, const UiSpace& space, const std::optional<UiRect>& clip)>;
    void ForEachVisible(const Visitor& visit) const;

private:
    struct PointerState {
        bool overlay = false;  // an overlay took the press; it gets the rest of this pointer's events
        Ref<GameObject> pressed;
        Ref<Button> button;
        std::vector<Ref<Component>> handlers;
        Ref<ScrollView> scroll;
        bool dragging = false;
    };

    bool OverlayTakes(glm::vec2 windowPos, bool pressed, bool released) const;
    void Press(PointerState& st, glm::vec2 windowPos);
    void Release(PointerState& st, glm::vec2 windowPos);
    static Button* ButtonOf(Component* hit);

    Engine& engine_;
    std::unique_ptr<FocusNavigator> focus_;
    std::map<int, PointerState> states_;
    std::vector<std::pair<Ref<Collider2D>, Ref<Collider2D>>> touching_;
};

}  // namespace sky
