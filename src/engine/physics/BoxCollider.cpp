/*
 * Supplies a box's centre and half extents with the accumulated object scale applied, and
 * registers its scene fields.
 */
#include "engine/physics/BoxCollider.h"

#include <cmath>

#include "engine/core/GameObject.h"

namespace sky {

glm::vec3 BoxCollider::ScaledCenter() const { return center * transform().lossyScale(); }

// The absolute value keeps extents positive under mirrored scale.
glm::vec3 BoxCollider::ScaledHalfExtents() const { return glm::abs(size * transform().lossyScale()) * 0.5f; }

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) {
    t.Field("center", &BoxCollider::center)
        .Field("size", &BoxCollider::size)
        .Field("isTrigger", static_cast<bool BoxCollider::*>(&BoxCollider::isTrigger));
}

}  // namespace sky
