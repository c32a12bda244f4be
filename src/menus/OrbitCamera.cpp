#include "menus/OrbitCamera.h"

#include <cmath>
#include <glm/glm.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace sky {

void OrbitCamera::Reflect(TypeBuilder<OrbitCamera>& t) {
    t.Field("target", &OrbitCamera::target)
        .Field("radius", &OrbitCamera::radius)
        .Field("height", &OrbitCamera::height)
        .Field("lookHeight", &OrbitCamera::lookHeight)
        .Field("degreesPerSecond", &OrbitCamera::degreesPerSecond)
        .Field("angle", &OrbitCamera::angle);
}

// Placed as soon as it shows, so the first frame after a page change is already on the circle.
void OrbitCamera::OnEnable() { Place(); }

void OrbitCamera::Update() {
    // Kept to one turn so a menu left open for hours loses no precision.
    angle = std::fmod(angle + degreesPerSecond * engine().time().deltaTime(), 360.0f);
    Place();
}

void OrbitCamera::Place() {
    GameObject* t = target.get();
    if (!t) return;
    const glm::vec3 centre = t->transform().position();
    const float a = glm::radians(angle);
    Transform& tr = transform();
    tr.SetPosition(centre + glm::vec3(std::sin(a) * radius, height, std::cos(a) * radius));
    tr.LookAt(centre + glm::vec3(0.0f, lookHeight, 0.0f));
}

}  // namespace sky
