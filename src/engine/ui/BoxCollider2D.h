#pragma once
#include <glm/glm.hpp>

#include "engine/core/Registry.h"
#include "engine/ui/Collider2D.h"

namespace sky {

// A box in the object's local units around its centre (a UI object's rect centre, or its
// position elsewhere), moved by offset and scaled with the object. On a UI object a size of
// (0, 0) means the object's rect.
class BoxCollider2D : public Collider2D {
public:
    glm::vec2 size{0.0f, 0.0f};
    glm::vec2 offset{0.0f, 0.0f};

    static void Reflect(TypeBuilder<BoxCollider2D>& t);

    bool Bounds(glm::vec2 windowSize, UiRect& out) const override;
};

}  // namespace sky
