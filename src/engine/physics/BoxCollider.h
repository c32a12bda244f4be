#pragma once
#include <glm/glm.hpp>

#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"

namespace sky {

// A box collider: a box of `size` around `center`, both in the object's local space.
class BoxCollider : public Collider {
public:
    glm::vec3 center{0.0f};
    glm::vec3 size{1.0f};

    glm::vec3 ScaledCenter() const override;
    glm::vec3 ScaledHalfExtents() const override;

    static void Reflect(TypeBuilder<BoxCollider>& t);
};

}  // namespace sky
