#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/RectTransform.h"

namespace sky {

// Base of the 2D colliders. A pair of overlapping colliders of which at least one is a trigger
// raises OnTriggerEnter2D once per entry on every enabled component of both objects (each gets
// the other's collider); leaving and entering again raises it again. Colliders on UI objects
// live in canvas units, those elsewhere in the world's X/Y plane; the two never meet.
class Collider2D : public Component {
public:
    bool isTrigger = false;

    // The collider's box in its space; false when it has none (e.g. a zero scale).
    virtual bool Bounds(glm::vec2 windowSize, UiRect& out) const = 0;
    // True when the object hangs below a canvas.
    bool InCanvas() const;
};

}  // namespace sky
