#pragma once
// Bullet-side state of the physics components, shared by the physics sources and the raycast
// vehicle. Nothing outside engine/physics and vehicle/ should need this header.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sky::bt {

inline btVector3 ToBt(const glm::vec3& v) { return {v.x, v.y, v.z}; }
inline glm::vec3 ToGlm(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(const glm::quat& q) { return {q.x, q.y, q.z, q.w}; }
inline glm::quat ToGlm(const btQuaternion& q) { return {q.w(), q.x(), q.y(), q.z()}; }
inline btTransform Pose(const glm::vec3& p, const glm::quat& r) { return btTransform(ToBt(r), ToBt(p)); }

// What the userIndex of a Bullet object says its user pointer is.
enum ObjectKind : int { kStaticCollider = 1, kRigidBody = 2 };

// A collider with no rigid body above it: a mass-less Bullet body of its own. It turns kinematic
// the first time its transform moves, so moving obstacles push what they touch.
struct StaticState {
    std::shared_ptr<btCollisionShape> shape;
    glm::vec3 origin{0.0f};  // the shape's origin in the object's space (Collider::StaticShape)
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
    glm::vec3 objectPos{0.0f};
    glm::quat objectRot{1.0f, 0.0f, 0.0f, 0.0f};
    bool moving = false;
};

// A rigid body: one compound of the boxes of every collider it carries.
struct BodyState {
    std::unique_ptr<btCompoundShape> compound;
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> body;
};

}  // namespace sky::bt
