#include "gameplay/CameraRotation.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Input.h"

namespace sky {

void CameraRotation::Reflect(TypeBuilder<CameraRotation>& t) {
    t.Field("cameraRotateSpeed", &CameraRotation::cameraRotateSpeed)
        .Field("vehicleRoot", &CameraRotation::vehicleRoot)
        .Field("x", &CameraRotation::x)
        .Field("IsCameraStop", &CameraRotation::IsCameraStop);
}

namespace {
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void CameraRotation::LateUpdate() {
    if (IsCameraStop) return;
    Engine& e = engine();
    const float dt = e.time().deltaTime();
    Camera* main = Camera::Main();
    if (e.input().pointerHeld()) {
        float d = std::clamp(e.input().pointerAxisX(), -2.0f, 2.0f);
        x = Lerp(x, d * cameraRotateSpeed, 5.0f * dt);
        if (main) {
            main->fieldOfView = std::clamp(main->fieldOfView, kMinFov, kMaxFov);
            main->fieldOfView = Lerp(main->fieldOfView, kMinFov, dt);
        }
    } else {
        x = Lerp(x, cameraRotateSpeed * 0.01f, 5.0f * dt);
        if (main) main->fieldOfView = Lerp(main->fieldOfView, kMaxFov, dt);
    }
    GameObject* target = vehicleRoot.get();
    if (!target) return;
    glm::vec3 centre = target->transform().position();
    transform().RotateAround(centre, {0.0f, 1.0f, 0.0f}, x);
    transform().LookAt(centre);
}

}  // namespace sky
