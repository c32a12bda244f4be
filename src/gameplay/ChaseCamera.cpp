#include "gameplay/ChaseCamera.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "gameplay/Player.h"

namespace sky {

void ChaseCamera::Reflect(TypeBuilder<ChaseCamera>& t) {
    t.Field("target", &ChaseCamera::target)
        .Field("distance", &ChaseCamera::distance)
        .Field("height", &ChaseCamera::height)
        .Field("lookAhead", &ChaseCamera::lookAhead)
        .Field("lookHeight", &ChaseCamera::lookHeight)
        .Field("followSharpness", &ChaseCamera::followSharpness)
        .Field("turnSharpness", &ChaseCamera::turnSharpness);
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

void ChaseCamera::OnEnable() { Snap(); }

void ChaseCamera::Snap() {
    placed_ = false;
    Place(0.0f);
}

void ChaseCamera::FixedUpdate() { Place(static_cast<float>(Engine::kFixedStep)); }

void ChaseCamera::Place(float dt) {
    GameObject* t = Target();
    if (!t) return;
    glm::vec3 pos = t->transform().position();
    glm::vec3 fwd = FlatForward(*t);
    if (!placed_) {
        heading_ = fwd;
    } else {
        float k = 1.0f - std::exp(-turnSharpness * dt);
        glm::vec3 h = heading_ + (fwd - heading_) * k;
        float len = glm::length(h);
        // A full reversal passes through zero: swing via the side instead of collapsing.
        heading_ = len > 1e-3f ? h / len : glm::normalize(glm::vec3(fwd.z, 0.0f, -fwd.x) + fwd * 0.01f);
    }
    glm::vec3 wanted = pos - heading_ * distance + glm::vec3(0.0f, height, 0.0f);
    glm::vec3 now = transform().position();
    if (!placed_) {
        now = wanted;
    } else {
        float k = 1.0f - std::exp(-followSharpness * dt);
        now += (wanted - now) * k;
    }
    placed_ = true;
    transform().SetPosition(now);
    transform().LookAt(pos + heading_ * lookAhead + glm::vec3(0.0f, lookHeight, 0.0f));
}

}  // namespace sky
