#include "vehicle/SuspensionBody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleParts.h"

namespace sky {

void SuspensionBody::Reflect(TypeBuilder<SuspensionBody>& t) {
    t.Field("controller", &SuspensionBody::controller)
        .Field("body", &SuspensionBody::body)
        .Field("travelScale", &SuspensionBody::travelScale)
        .Field("maxOffset", &SuspensionBody::maxOffset)
        .Field("tiltScale", &SuspensionBody::tiltScale)
        .Field("maxTilt", &SuspensionBody::maxTilt);
}

VehicleController* SuspensionBody::Controller() { return VehicleParts::Controller(controller, gameObject()); }

void SuspensionBody::Start() {
    if (GameObject* b = body.get()) {
        restPosition_ = b->transform().localPosition;
        restRotation_ = b->transform().localRotation;
    }
}

void SuspensionBody::LateUpdate() {
    GameObject* b = body.get();
    VehicleController* vc = Controller();
    if (!b || !vc || vc->wheelCount() == 0) return;
    const int n = vc->wheelCount();
    if (static_cast<int>(rest_.size()) != n) {
        // Bullet's spring pushes with stiffness x compression x mass on each wheel, so the weight
        // alone presses the springs in by g / (wheels x stiffness) on average.
        const float g = std::abs(engine().physics().gravity().y);
        rest_.assign(static_cast<size_t>(n), g / (static_cast<float>(n) * std::max(vc->suspensionStiffness, 1e-3f)));
    }
    bool standing = std::abs(vc->speedKmh()) < 1.0f;
    for (int i = 0; i < n && standing; ++i) standing = vc->WheelOnGround(i);
    if (standing) {
        const float k = std::min(1.0f, engine().time().deltaTime() / 0.5f);
        for (int i = 0; i < n; ++i) rest_[static_cast<size_t>(i)] += (vc->SuspensionCompression(i) - rest_[static_cast<size_t>(i)]) * k;
    }
    float mean = 0.0f;
    glm::vec2 centre(0.0f);
    for (int i = 0; i < n; ++i) {
        mean += vc->SuspensionCompression(i) - rest_[static_cast<size_t>(i)];
        centre += glm::vec2(vc->wheels[static_cast<size_t>(i)].position.x, vc->wheels[static_cast<size_t>(i)].position.z);
    }
    mean /= static_cast<float>(n);
    centre /= static_cast<float>(n);
    // How the compression changes across the bus and along it (a least-squares slope).
    float sxx = 0.0f, sxc = 0.0f, szz = 0.0f, szc = 0.0f;
    for (int i = 0; i < n; ++i) {
        const glm::vec3& p = vc->wheels[static_cast<size_t>(i)].position;
        float c = vc->SuspensionCompression(i) - rest_[static_cast<size_t>(i)] - mean;
        float dx = p.x - centre.x, dz = p.z - centre.y;
        sxx += dx * dx;
        sxc += dx * c;
        szz += dz * dz;
        szc += dz * c;
    }
    const float alongZ = szz > 1e-6f ? szc / szz : 0.0f;  // front pressed in more: nose down
    const float acrossX = sxx > 1e-6f ? sxc / sxx : 0.0f;  // right pressed in more: right side down
    offset_ = std::clamp(-mean * travelScale, -maxOffset, maxOffset);
    pitch_ = std::clamp(glm::degrees(std::atan(alongZ * tiltScale)), -maxTilt, maxTilt);
    roll_ = std::clamp(glm::degrees(std::atan(-acrossX * tiltScale)), -maxTilt, maxTilt);
    // Positive about X lowers +Z; positive about Z raises +X.
    glm::quat tilt = glm::angleAxis(glm::radians(pitch_), glm::vec3(1, 0, 0)) *
                     glm::angleAxis(glm::radians(roll_), glm::vec3(0, 0, 1));
    b->transform().localPosition = restPosition_ + glm::vec3(0.0f, offset_, 0.0f);
    b->transform().localRotation = tilt * restRotation_;
}

}  // namespace sky
