/*
 * Turns a camera's fields and transform into matrices, and picks the live camera by depth, then by
 * the stamp OnEnable takes from a counter shared by all cameras.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace sky {

namespace {
uint64_t g_enableCounter = 0;
}

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClip", &Camera::nearClip)
        .Field("farClip", &Camera::farClip)
        .Field("depth", &Camera::depth)
        .Field("redrawsPerSecond", &Camera::redrawsPerSecond);
}

void Camera::OnEnable() { enableStamp_ = ++g_enableCounter; }

Camera* Camera::Main() {
    Engine* engine = Engine::TryGet();
    if (!engine) return nullptr;
    Camera* best = nullptr;
    for (Camera* c : engine->CachedObjectsOfType<Camera>()) {
        if (!c->isActiveAndEnabled()) continue;
        // Two cameras at depth 0 with stamps 3 and 5 yield the second, whichever the list holds
        // first.
        if (!best || c->depth > best->depth ||
            (c->depth == best->depth && c->enableStamp_ > best->enableStamp_))
            best = c;
    }
    return best;
}

glm::mat4 Camera::Projection(float aspect) const {
    float fov = std::clamp(fieldOfView, 1.0f, 179.0f);
    float n = std::max(nearClip, 0.001f);
    // Builds on the clamped near plane: near 5 and far 2 become 5 and 5.01, avoiding a zero or
    // inverted depth range.
    float f = std::max(farClip, n + 0.01f);
    return glm::perspectiveLH_NO(glm::radians(fov), std::max(aspect, 0.01f), n, f);
}

glm::mat4 Camera::View() const {
    const Transform& tr = transform();
    glm::vec3 eye = tr.position();
    glm::quat q = tr.rotation();
    // Up turns with the camera, so it stays perpendicular to the view direction even when looking
    // straight down.
    return glm::lookAtLH(eye, eye + q * glm::vec3(0, 0, 1), q * glm::vec3(0, 1, 0));
}

}  // namespace sky
