/*
 * Tells canvas colliders from world ones by looking for a root canvas object.
 */
#include "engine/ui/Collider2D.h"

#include "engine/core/GameObject.h"

namespace sky {

bool Collider2D::InCanvas() const { return RootCanvasObject(gameObject()) != nullptr; }

}  // namespace sky
