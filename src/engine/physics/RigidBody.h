#pragma once
#include <memory>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

class btRigidBody;

namespace sky {

class Collider;
class PhysicsWorld;
namespace bt {
struct BodyState;
}

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A simulated body. Its shape is the compound of the enabled colliders on its object and on its
// children (those without a RigidBody of their own). A kinematic body follows its transform and
// pushes others; a dynamic one is moved by the simulation and written back to its transform.
// Moving the transform of either by hand moves the body too (a dynamic body keeps its velocity;
// Teleport also stops it).
class RigidBody : public Component {
public:
    RigidBody();
    ~RigidBody() override;

    float mass = 1.0f;          // kg
    float drag = 0.0f;          // linear velocity lost per second, as a rate
    float angularDrag = 0.05f;  // the same for spin
    // In the object's local space. Left automatic (the centre of the colliders' volume) until set.
    glm::vec3 centerOfMass{0.0f};
    bool automaticCenterOfMass = true;
    bool useGravity = true;
    bool isKinematic = false;

    glm::vec3 velocity() const;
    void SetVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second, world axes
    void SetAngularVelocity(const glm::vec3& w);
    void SetKinematic(bool kinematic);
    void SetCenterOfMass(const glm::vec3& local);
    glm::vec3 worldCenterOfMass() const;

    // Forces last for the next step only.
    void AddForce(const glm::vec3& f, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(const glm::vec3& t, ForceMode mode = ForceMode::Force);
    // Kinematic: glides there over the next step (pushing what it meets). Dynamic: moves there.
    void MovePosition(const glm::vec3& worldPos);
    void MoveRotation(const glm::quat& worldRot);
    // Puts the body (and its transform) at a pose at once, at rest.
    void Teleport(const glm::vec3& worldPos, const glm::quat& worldRot);

    // Bullet's body while the component is in the world (the raycast vehicle needs it), else null.
    // Its frame sits at the centre of mass: object-space offset `bulletFrameOffset()`.
    btRigidBody* bulletBody() const;
    glm::vec3 bulletFrameOffset() const { return comOffset_; }
    // Changes whenever Bullet's body is created anew, so holders of bulletBody() can notice.
    int bulletGeneration() const { return generation_; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    static void Reflect(TypeBuilder<RigidBody>& t);

private:
    friend class PhysicsWorld;
    void Leave();
    void CreateBody(PhysicsWorld& world);
    void RebuildShape(const std::vector<Collider*>& colliders);
    void ApplyProperties(bool force);
    void ReAdd();
    void PushPose();     // transform → Bullet, if game code moved it
    void PullPose();     // Bullet → transform, after a step
    void RememberPose();
    glm::vec3 ComputeInertia(float m) const;

    PhysicsWorld* world_ = nullptr;
    std::unique_ptr<bt::BodyState> bt_;
    std::vector<Ref<Collider>> shapeColliders_;  // compound child i is shapeColliders_[i]
    glm::vec3 comOffset_{0.0f};
    int generation_ = 0;
    glm::vec3 inertia_{1.0f};
    glm::vec3 lastPos_{0.0f};
    glm::quat lastRot_{1.0f, 0.0f, 0.0f, 0.0f};
    // Values Bullet was last given.
    float appliedMass_ = -1.0f, appliedDrag_ = -1.0f, appliedAngularDrag_ = -1.0f;
    bool appliedGravity_ = true, appliedKinematic_ = false;
    // Velocities set while not in the world are applied on entry.
    glm::vec3 pendingVelocity_{0.0f}, pendingAngular_{0.0f};
};

}  // namespace sky
