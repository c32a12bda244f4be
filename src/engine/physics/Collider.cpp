/*
 * Ties a collider's life cycle to the physics world and turns its scaled box into a Bullet shape
 * or a world-space box. Enabling registers it, while disabling, destroying and the destructor
 * share one leaving step that does nothing once the world pointer is null.
 */
#include "engine/physics/Collider.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"

namespace sky {

Collider::Collider() = default;

// The world lists colliders by raw pointer, so it must drop this one before the memory goes.
Collider::~Collider() { Leave(); }

void Collider::OnEnable() {
    if (world_) return;
    engine().physics().Register(*this);
}

void Collider::OnDisable() { Leave(); }
void Collider::OnDestroy() { Leave(); }

void Collider::Leave() {
    if (world_) world_->Unregister(*this);
}

std::shared_ptr<btCollisionShape> Collider::StaticShape(glm::vec3& origin) {
    origin = ScaledCenter();
    // The floor gives a flat box some thickness: a half extent of 0 becomes 0.001.
    return std::make_shared<btBoxShape>(bt::ToBt(glm::max(ScaledHalfExtents(), glm::vec3(1e-3f))));
}

OrientedBox Collider::WorldBox() const {
    const Transform& t = transform();
    OrientedBox box;
    glm::quat rot = t.rotation();
    box.axes = glm::mat3_cast(rot);
    box.center = t.position() + rot * ScaledCenter();
    box.halfExtents = ScaledHalfExtents();
    return box;
}

// Separating-axis test of two oriented boxes: 3 + 3 face axes and 9 edge cross products.
bool Overlaps(const OrientedBox& a, const OrientedBox& b) {
    constexpr float kEps = 1e-6f;
    glm::mat3 R, absR;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            R[i][j] = glm::dot(a.axes[i], b.axes[j]);
            // Near-parallel edges have a cross product close to zero, where rounding could show a
            // false gap; the small addition prevents that.
            absR[i][j] = std::abs(R[i][j]) + kEps;
        }
    glm::vec3 d = b.center - a.center;
    glm::vec3 t(glm::dot(d, a.axes[0]), glm::dot(d, a.axes[1]), glm::dot(d, a.axes[2]));
    const glm::vec3& ea = a.halfExtents;
    const glm::vec3& eb = b.halfExtents;
    for (int i = 0; i < 3; ++i) {
        float rb = eb[0] * absR[i][0] + eb[1] * absR[i][1] + eb[2] * absR[i][2];
        // The comparison is strict, so boxes that just touch count as overlapping.
        if (std::abs(t[i]) > ea[i] + rb) return false;
    }
    for (int j = 0; j < 3; ++j) {
        float ra = ea[0] * absR[0][j] + ea[1] * absR[1][j] + ea[2] * absR[2][j];
        float proj = t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j];
        if (std::abs(proj) > ra + eb[j]) return false;
    }
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            float ra = ea[i1] * absR[i2][j] + ea[i2] * absR[i1][j];
            float rb = eb[j1] * absR[i][j2] + eb[j2] * absR[i][j1];
            // This is the centre offset projected on the cross product of a's axis i and b's axis
            // j, written with the terms already computed.
            float proj = t[i2] * R[i1][j] - t[i1] * R[i2][j];
            if (std::abs(proj) > ra + rb) return false;
        }
    }
    return true;
}

}  // namespace sky
