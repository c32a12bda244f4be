#pragma once
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

class btCollisionShape;

namespace sky {

class PhysicsWorld;
class RigidBody;
namespace bt {
struct StaticState;
}

// A box in world space: centre, unit axes and half extents along them.
struct OrientedBox {
    glm::vec3 center{0.0f};
    glm::mat3 axes{1.0f};
    glm::vec3 halfExtents{0.5f};
};
bool Overlaps(const OrientedBox& a, const OrientedBox& b);

// Base of the 3D colliders. A collider belongs to the nearest RigidBody on its object or above it;
// with none, it is static. A trigger is never solid: it only reports what enters it. Disabling the
// component (or deactivating its object) takes it out of the world: it neither fires nor is hit.
class Collider : public Component {
public:
    Collider();
    ~Collider() override;

    bool isTrigger = false;

    // The body this collider is part of, or null when static (valid after the world's next sync).
    RigidBody* attachedRigidbody() const { return attached_.get(); }

    // Shape in the object's own space, scale applied: centre and half extents of a box (for a
    // shape that is not a box, the box around it: triggers and rigid bodies use that).
    virtual glm::vec3 ScaledCenter() const = 0;
    virtual glm::vec3 ScaledHalfExtents() const = 0;
    OrientedBox WorldBox() const;

    // What Bullet is given when the collider stands alone (no rigid body above it): a shape in the
    // object's axes, scale applied, and where its origin sits in the object's space. The box by
    // default; null for no shape yet (a mesh not made).
    virtual std::shared_ptr<btCollisionShape> StaticShape(glm::vec3& origin);
    // Changes when the shape changes other than in its box (a mesh made anew).
    virtual uint64_t ShapeRevision() const { return 0; }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    friend class RigidBody;
    void Leave();

    PhysicsWorld* world_ = nullptr;
    Ref<RigidBody> attached_;
    // What Bullet was last given, so that edits to the fields are noticed at the next sync.
    glm::vec3 appliedCenter_{0.0f};
    glm::vec3 appliedHalf_{-1.0f};
    uint64_t appliedRevision_ = 0;
    bool appliedTrigger_ = false;
    std::unique_ptr<bt::StaticState> static_;
};

}  // namespace sky
