/*
 * Turns a pointer drag into camera movement once a frame, in LateUpdate. A ChaseCamera on the same
 * object has its orbitYaw changed; failing that, a FirstPersonView has its head turned; with
 * neither, the object itself circles vehicleRoot while the main camera's field of view eases. The
 * first two cases share LookAround, which remembers the dragging pointer from frame to frame in
 * dragPointer_.
 */
#include "gameplay/CameraRotation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/ChaseCamera.h"
#include "gameplay/FirstPersonView.h"

namespace sky {

void CameraRotation::Reflect(TypeBuilder<CameraRotation>& t) {
    t.Field("cameraRotateSpeed", &CameraRotation::cameraRotateSpeed)
        .Field("vehicleRoot", &CameraRotation::vehicleRoot)
        .Field("x", &CameraRotation::x)
        .Field("IsCameraStop", &CameraRotation::IsCameraStop)
        .Field("lookAroundDegrees", &CameraRotation::lookAroundDegrees)
        .Field("returnSharpness", &CameraRotation::returnSharpness);
}

namespace {
float Lerp(float a, float b, float t) { return a + (b - a) * std::clamp(t, 0.0f, 1.0f); }
}  // namespace

void CameraRotation::LookAround(float& yaw, float dt) {
    Engine& e = engine();
    Input& in = e.input();
    const Input::Pointer* p = dragPointer_ != kNoPointer ? in.pointer(dragPointer_) : nullptr;
    if (!p || !p->held) {
        dragPointer_ = kNoPointer;
        p = nullptr;
        // A press on free screen starts a look around; one on a control is the control's.
        for (const Input::Pointer& q : in.pointers())
            if (q.pressedThisFrame && q.held && !e.ui().Raycast(q.pressPosition)) {
                dragPointer_ = q.id;
                p = &q;
                break;
            }
    }
    if (p) {
        float width = std::max(in.windowSize().x, 1.0f);
        // Measured against the window width, so resolution does not matter: at the default 180
        // degrees, a drag over half the window turns the view by 90.
        yaw += p->delta.x / width * lookAroundDegrees;
    } else {
        // Exponential decay returns at the same pace at any frame rate; with a sharpness of 3,
        // about 5% of the turn is left after a second. It never quite reaches zero, hence the
        // cut-off below.
        yaw *= std::exp(-returnSharpness * dt);
        if (std::abs(yaw) < 0.05f) yaw = 0.0f;
    }
    // The short way back: never more than half a turn away.
    yaw = std::remainder(yaw, 360.0f);
}

void CameraRotation::LateUpdate() {
    if (IsCameraStop) return;
    Engine& e = engine();
    const float dt = e.time().deltaTime();
    if (ChaseCamera* chase = gameObject().GetComponent<ChaseCamera>()) {
        LookAround(chase->orbitYaw, dt);
        return;
    }
    if (FirstPersonView* seat = gameObject().GetComponent<FirstPersonView>()) {
        float yaw = seat->headYaw();
        LookAround(yaw, dt);
        // The seat clamps the yaw, and the next frame starts from that clamped value, so dragging
        // past the limit builds up nothing to undo.
        seat->SetHeadYaw(yaw);
        return;
    }
    Camera* main = Camera::Main();
    if (e.input().pointerHeld()) {
        float d = std::clamp(e.input().pointerAxisX(), -2.0f, 2.0f);
        x = Lerp(x, d * cameraRotateSpeed, 5.0f * dt);
        if (main) {
            main->fieldOfView = std::clamp(main->fieldOfView, kMinFov, kMaxFov);
            main->fieldOfView = Lerp(main->fieldOfView, kMinFov, dt);
        }
    } else {
        // With the default speed of 5 the drift settles at 0.05 degrees per frame.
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
