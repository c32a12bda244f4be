#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/RectTransform.h"

namespace sky {

// Moves `content` inside `viewport` by pointer drags and the mouse wheel, clamped so the content
// never leaves a gap at an edge (content smaller than the viewport sits at its top-left). The
// viewport (this object when unset) clips what lies below it. A drag that starts on a button
// inside the view and travels beyond a few units becomes a scroll and cancels that click.
class ScrollView : public Component {
public:
    Ref<RectTransform> content;
    Ref<RectTransform> viewport;
    bool horizontal = false;
    bool vertical = true;
    float scrollSensitivity = 60.0f;  // canvas units per wheel notch

    static void Reflect(TypeBuilder<ScrollView>& t);

    void LateUpdate() override;

    // Moves the content by a distance in canvas units (Y up), then clamps.
    void Drag(glm::vec2 canvasDelta);
    // Wheel notches, positive away from the user: shows what lies above (or left).
    void Scroll(float notches);
    // 0..1 on each axis: X 0 = left edge shown, Y 1 = top edge shown; 0 where nothing can move.
    glm::vec2 normalizedPosition() const;
    void SetNormalizedPosition(glm::vec2 p);
    void Clamp();

    GameObject& viewportObject() const;

private:
    // Moves the content by a canvas-unit distance, converted through the content parent's scale.
    void MoveContent(glm::vec2 canvasDelta);
};

}  // namespace sky
