#pragma once
// UI coordinates, for whoever draws or hit-tests the UI.
//
// * Canvas units. A root Canvas covers the whole window. Its reference resolution is 1920x1080;
//   the scale factor from canvas units to window pixels is min(windowW / 1920, windowH / 1080)
//   (CanvasScaleFactor), so the 1920x1080 design area always fits and the canvas grows along the
//   longer side: a 16:9 window is exactly 1920x1080 units, a 21:9 one is wider than 1920.
//   Canvas units have their origin at the window's bottom-left corner and Y points up.
// * Window pixels (Input positions, RectOnScreen, UiSystem::ScreenCenter) have their origin at
//   the top-left corner and Y points down, as the desktop shell reports the mouse.
//   window.x = canvas.x * factor, window.y = windowH - canvas.y * factor.
// * RectTransform works like a classic anchored rectangle. The anchors (0..1 of the parent's
//   rect) give a reference box; size = reference box size + sizeDelta; the pivot (0..1 of the
//   object's own rect) is placed at lerp(anchorMin, anchorMax, pivot) of the parent + the
//   anchored position. The anchored position IS Transform::localPosition.x/.y and the scale IS
//   Transform::localScale.x/.y, applied about the pivot and inherited by the children, so the
//   tweens of local X, local Y and local scale move and grow UI directly. Rotation and Z
//   (position and scale) are ignored by the UI: an object whose Z scale is 0 is still visible.
// * An object below a canvas without a RectTransform stretches over its parent's rect and is
//   moved and scaled by its Transform the same way.
// * A root canvas ignores its own RectTransform and Transform; its rect is the whole canvas.
// * Pages parked at local X -4000 and banners at local Y 2000 lie far outside any landscape
//   window, so "off screen" needs no special case.
// * Drawing order: root canvases by Canvas::sortingOrder (ties: hierarchy order), then each
//   canvas depth-first, parent before children, siblings in order; what is drawn later is on
//   top and wins the pointer. An object with a zero X or Y scale (own or inherited) is neither
//   drawn nor hit. Objects that ClipsChildren() (a Mask, a scroll view's viewport) clip their
//   descendants to their rect, for drawing and for the pointer alike.
// * Screen-space overlays (render/Overlay.h) use the 1920x1080 reference area centred in the
//   window, origin top-left, Y down: see WindowToOverlay / OverlayToWindow.

#include <glm/glm.hpp>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

inline constexpr glm::vec2 kReferenceResolution{1920.0f, 1080.0f};

// Axis-aligned rectangle; min is the corner with the smallest coordinates in its space.
struct UiRect {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    glm::vec2 size() const { return max - min; }
    glm::vec2 center() const { return (min + max) * 0.5f; }
    bool Contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
    bool operator==(const UiRect&) const = default;
    bool Overlaps(const UiRect& o) const { return min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y; }
    UiRect Intersect(const UiRect& o) const { return {glm::max(min, o.min), glm::max(glm::max(min, o.min), glm::min(max, o.max))}; }
};

// How one UI object's local space maps to canvas units: canvas = origin + scale * local, where
// local (0, 0) is the object's pivot. localRect is the object's own rect in that local space.
struct UiSpace {
    glm::vec2 origin{0.0f};
    glm::vec2 scale{1.0f};
    UiRect localRect;
    bool visibleScale = true;  // false once any X or Y scale on the chain is zero

    glm::vec2 ToCanvas(glm::vec2 local) const { return origin + scale * local; }
    UiRect CanvasRect() const;  // localRect in canvas units (normalised for negative scales)
};

float CanvasScaleFactor(glm::vec2 windowSize);
glm::vec2 CanvasSize(glm::vec2 windowSize);
glm::vec2 CanvasToWindow(glm::vec2 canvas, glm::vec2 windowSize);
glm::vec2 WindowToCanvas(glm::vec2 window, glm::vec2 windowSize);
UiRect CanvasToWindow(const UiRect& canvas, glm::vec2 windowSize);
glm::vec2 WindowToOverlay(glm::vec2 window, glm::vec2 windowSize);
glm::vec2 OverlayToWindow(glm::vec2 overlay, glm::vec2 windowSize);

class RectTransform;

// The space of a root canvas's object (the whole canvas, pivot in its centre).
UiSpace RootCanvasSpace(glm::vec2 windowSize);
// The space of `child` given its parent's space (RectTransform or the stretch default).
UiSpace ChildSpace(const UiSpace& parent, const GameObject& child);
// Walks up to the root canvas (or the topmost ancestor when there is none) and back down.
UiSpace ComputeUiSpace(const GameObject& obj, glm::vec2 windowSize);
// The nearest object at or above obj that carries a Canvas with no Canvas above it.
GameObject* RootCanvasObject(const GameObject& obj);
// True for a Mask and for a scroll view's viewport: descendants are clipped to its rect.
bool ClipsChildren(const GameObject& obj);
// The clip rect (canvas units) that applies to obj: the intersection of the rects of its clipping
// ancestors; empty optional when nothing clips it.
std::optional<UiRect> ClipRectFor(const GameObject& obj, glm::vec2 windowSize);

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100.0f, 100.0f};

    static void Reflect(TypeBuilder<RectTransform>& t);

    // Anchored position and scale are the Transform's; these read and write them.
    glm::vec2 anchoredPosition() const;
    void SetAnchoredPosition(glm::vec2 p);

    // The rect's size in its own local units (before any scale).
    glm::vec2 RectSize(glm::vec2 windowSize) const;
    UiSpace Space(glm::vec2 windowSize) const;
    UiRect RectInCanvas(glm::vec2 windowSize) const;
    // Window pixels, origin top-left, Y down.
    UiRect RectOnScreen(glm::vec2 windowSize) const;
    // Same, for the engine's current window size.
    UiRect RectInCanvas() const;
    UiRect RectOnScreen() const;
};

}  // namespace sky
