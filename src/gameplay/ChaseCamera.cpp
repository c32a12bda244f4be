#include "gameplay/ChaseCamera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "gameplay/Player.h"
#include "vehicle/VehicleController.h"

namespace sky {

void ChaseCamera::Reflect(TypeBuilder<ChaseCamera>& t) {
    t.Field("target", &ChaseCamera::target)
        .Field("distance", &ChaseCamera::distance)
        .Field("height", &ChaseCamera::height)
        .Field("lookAhead", &ChaseCamera::lookAhead)
        .Field("lookHeight", &ChaseCamera::lookHeight)
        .Field("followSharpness", &ChaseCamera::followSharpness)
        .Field("turnSharpness", &ChaseCamera::turnSharpness)
        .Field("minDistance", &ChaseCamera::minDistance)
        .Field("reverseSpeed", &ChaseCamera::reverseSpeed)
        .Field("speedFov", &ChaseCamera::speedFov)
        .Field("fullFovSpeed", &ChaseCamera::fullFovSpeed);
}

GameObject* ChaseCamera::Target() const {
    if (GameObject* t = target.get()) return t;
    if (Player* p = Player::Instance.get()) return &p->gameObject();
    return nullptr;
}

glm::vec3 ChaseCamera::FlatForward(const GameObject& t) const {
    glm::vec3 f = t.transform().forward();
    f.y = 0.0f;
    float len = glm::length(f);
    // Pointing straight up or down (a bus on its nose): keep the last heading.
    return len > 1e-3f ? f / len : heading_;
}

// Backing up, the camera swings round to trail the way the bus moves, so the player sees where
// it goes instead of the bus running into the camera; a few km/h of hysteresis keeps it from
// swinging back and forth while the bus creeps.
glm::vec3 ChaseCamera::TravelHeading(const GameObject& t) {
    glm::vec3 fwd = FlatForward(t);
    const VehicleController* vc = t.GetComponent<VehicleController>();
    float kmh = vc ? vc->speedKmh() : 0.0f;
    if (kmh < -reverseSpeed) reversing_ = true;
    else if (kmh > -reverseSpeed * 0.4f) reversing_ = false;
    return reversing_ ? -fwd : fwd;
}

void ChaseCamera::WidenWithSpeed(float kmh, float dt) {
    Camera* cam = gameObject().GetComponent<Camera>();
    if (!cam) return;
    if (baseFov_ < 0.0f) baseFov_ = cam->fieldOfView;
    float wanted = baseFov_ + speedFov * std::clamp(std::abs(kmh) / std::max(fullFovSpeed, 1.0f), 0.0f, 1.0f);
    float k = dt > 0.0f ? 1.0f - std::exp(-2.0f * dt) : 1.0f;
    cam->fieldOfView += (wanted - cam->fieldOfView) * k;
}

void ChaseCamera::OnEnable() { Snap(); }

void ChaseCamera::Snap() {
    placed_ = false;
    reversing_ = false;
    Place(0.0f);
}

void ChaseCamera::FixedUpdate() { Place(static_cast<float>(Engine::kFixedStep)); }

void ChaseCamera::Place(float dt) {
    GameObject* t = Target();
    if (!t) return;
    glm::vec3 pos = t->transform().position();
    // A jump of several metres in one step is a respawn or a restart, not driving: be behind the
    // bus at once rather than sweeping in across the landscape.
    if (placed_ && glm::distance(pos, lastTargetPos_) > 5.0f) {
        placed_ = false;
        reversing_ = false;
    }
    lastTargetPos_ = pos;
    glm::vec3 fwd = TravelHeading(*t);
    if (!placed_) {
        heading_ = fwd;
    } else {
        // Swing round by the angle between, so that a full reversal (backing up) turns the camera
        // round the bus's side instead of sliding it through the bus.
        float k = 1.0f - std::exp(-turnSharpness * dt);
        float now = std::atan2(heading_.x, heading_.z);
        float delta = std::remainder(std::atan2(fwd.x, fwd.z) - now, 2.0f * 3.14159265f);
        float yaw = now + delta * k;
        heading_ = glm::vec3(std::sin(yaw), 0.0f, std::cos(yaw));
    }
    // Looking around turns the whole view, place and aim, about the bus.
    const float yaw = glm::radians(orbitYaw);
    const float c = std::cos(yaw), s = std::sin(yaw);
    const glm::vec3 view(heading_.x * c + heading_.z * s, 0.0f, -heading_.x * s + heading_.z * c);
    glm::vec3 wanted = pos - view * distance + glm::vec3(0.0f, height, 0.0f);
    glm::vec3 now = transform().position();
    if (!placed_) {
        now = wanted;
    } else {
        float k = 1.0f - std::exp(-followSharpness * dt);
        now += (wanted - now) * k;
    }
    glm::vec3 away = now - pos;
    away.y = 0.0f;
    float flat = glm::length(away);
    if (flat < minDistance) {
        glm::vec3 dir = flat > 1e-3f ? away / flat : -heading_;
        now = glm::vec3(pos.x, now.y, pos.z) + dir * minDistance;
    }
    const VehicleController* vc = t->GetComponent<VehicleController>();
    WidenWithSpeed(vc ? vc->speedKmh() : 0.0f, dt);
    placed_ = true;
    transform().SetPosition(now);
    transform().LookAt(pos + view * lookAhead + glm::vec3(0.0f, lookHeight, 0.0f));
}

}  // namespace sky
