/*
 * Turns a box given in local units into an axis-aligned rectangle, taking origin and scale from
 * the canvas layout for UI objects and from the transform for others. A zero scale yields no box.
 */
#include "engine/ui/BoxCollider2D.h"

#include "engine/core/GameObject.h"

namespace sky {

void BoxCollider2D::Reflect(TypeBuilder<BoxCollider2D>& t) {
    // isTrigger is declared in the base, so its member pointer is cast to the type this builder
    // describes.
    t.Field("isTrigger", static_cast<bool BoxCollider2D::*>(&Collider2D::isTrigger))
        .Field("size", &BoxCollider2D::size)
        .Field("offset", &BoxCollider2D::offset);
}

bool BoxCollider2D::Bounds(glm::vec2 windowSize, UiRect& out) const {
    glm::vec2 origin, scale, half, centre;
    if (InCanvas()) {
        UiSpace s = ComputeUiSpace(gameObject(), windowSize);
        if (!s.visibleScale) return false;
        glm::vec2 sz = (size.x == 0.0f && size.y == 0.0f) ? s.localRect.size() : size;
        origin = s.origin;
        scale = s.scale;
        centre = s.localRect.center() + offset;
        half = sz * 0.5f;
    } else {
        origin = glm::vec2(transform().position());
        glm::vec3 ls = transform().lossyScale();
        scale = {ls.x, ls.y};
        if (scale.x == 0.0f || scale.y == 0.0f) return false;
        centre = offset;
        half = size * 0.5f;
    }
    // A negative scale swaps the corners, so min and max sort them again: scale -1, centre 0 and
    // half 2 give a = 2 and b = -2, stored as -2 to 2.
    glm::vec2 a = origin + scale * (centre - half), b = origin + scale * (centre + half);
    out = {glm::min(a, b), glm::max(a, b)};
    return true;
}

}  // namespace sky
