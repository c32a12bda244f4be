/*
 * Turns an object by a frame-time step, 0.2 degrees at 12 degrees per second and 60 frames per
 * second.
 */
#include "menus/StandRotator.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace sky {

void StandRotator::Reflect(TypeBuilder<StandRotator>& t) {
    t.Field("degreesPerSecond", &StandRotator::degreesPerSecond);
}

void StandRotator::Update() {
    float step = glm::radians(degreesPerSecond * engine().time().deltaTime());
    Transform& tr = transform();
    // Normalizing each frame stops rounding errors from building up.
    tr.localRotation = glm::normalize(tr.localRotation * glm::angleAxis(step, glm::vec3(0.0f, 1.0f, 0.0f)));
}

}  // namespace sky
