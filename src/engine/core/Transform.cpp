/*
 * Builds world positions, rotations and scales from an object's local pose and those of its
 * ancestors, and converts world values back to local ones for the setters. World values are not
 * stored: a query walks the parent chain again, so a change to an ancestor shows at once and the
 * cost grows with depth.
 */
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include "engine/core/GameObject.h"

namespace sky {

glm::quat EulerDegrees(const glm::vec3& d) {
    // Y (yaw), then X (pitch), then Z (roll), the order level designers expect.
    glm::quat qy = glm::angleAxis(glm::radians(d.y), glm::vec3(0, 1, 0));
    glm::quat qx = glm::angleAxis(glm::radians(d.x), glm::vec3(1, 0, 0));
    glm::quat qz = glm::angleAxis(glm::radians(d.z), glm::vec3(0, 0, 1));
    // A quaternion product applies its right factor first, so against fixed axes a vector is
    // rolled, then pitched, then yawed.
    return qy * qx * qz;
}

Transform* Transform::parent() const {
    GameObject* p = owner_.parent();
    return p ? &p->transform() : nullptr;
}

glm::mat4 Transform::LocalMatrix() const {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), localPosition);
    m *= glm::mat4_cast(localRotation);
    // glm::scale multiplies on the right, so a point is scaled first, then rotated, then moved.
    return glm::scale(m, localScale);
}

glm::mat4 Transform::WorldMatrix() const {
    glm::mat4 m = LocalMatrix();
    for (Transform* p = parent(); p; p = p->parent()) m = p->LocalMatrix() * m;
    return m;
}

glm::vec3 Transform::position() const {
    Transform* p = parent();
    // Only the parent's matrix is needed, because an object's own rotation and scale do not move
    // its origin.
    return p ? glm::vec3(p->WorldMatrix() * glm::vec4(localPosition, 1.0f)) : localPosition;
}

void Transform::SetPosition(const glm::vec3& world) {
    Transform* p = parent();
    localPosition = p ? glm::vec3(glm::inverse(p->WorldMatrix()) * glm::vec4(world, 1.0f)) : world;
}

glm::quat Transform::rotation() const {
    glm::quat q = localRotation;
    for (Transform* p = parent(); p; p = p->parent()) q = p->localRotation * q;
    return q;
}

void Transform::SetRotation(const glm::quat& world) {
    Transform* p = parent();
    // Normalising keeps rounding errors from building up when the rotation is set again and again.
    localRotation = p ? glm::normalize(glm::inverse(p->rotation()) * world) : glm::normalize(world);
}

glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation)); }

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) { localRotation = EulerDegrees(degrees); }

glm::vec3 Transform::lossyScale() const {
    glm::vec3 s = localScale;
    // Scales multiply per component and ignore rotations between levels: (2,1,1) above (1,3,1)
    // gives (2,3,1).
    for (Transform* p = parent(); p; p = p->parent()) s *= p->localScale;
    return s;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& local) const {
    return glm::vec3(WorldMatrix() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& world) const {
    return glm::vec3(glm::inverse(WorldMatrix()) * glm::vec4(world, 1.0f));
}

void Transform::RotateAround(const glm::vec3& point, const glm::vec3& axis, float degrees) {
    glm::quat q = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // For example, a quarter turn about +Y around the origin takes (1,0,0) to (0,0,-1).
    SetPosition(point + q * (position() - point));
    SetRotation(q * rotation());
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& up) {
    glm::vec3 dir = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it is.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    glm::vec3 u = std::abs(glm::dot(dir, glm::normalize(up))) > 0.999f ? glm::vec3(0, 0, 1) : up;
    // Our objects look down +Z, so build the rotation that maps +Z onto dir.
    SetRotation(glm::quatLookAtLH(dir, u));
}

}  // namespace sky
