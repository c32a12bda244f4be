/*
 * Keeps one Bullet rigid body in step with a game object's transform and public fields, in both
 * directions. Enabling registers the component with the physics world; CreateBody builds the
 * Bullet body, RebuildShape fills its compound shape, PushPose and ApplyProperties carry edits to
 * Bullet, and PullPose writes simulated motion back. Bullet's frame sits at the centre of mass, so
 * a pose going in adds the rotated comOffset_ and a pose coming out subtracts it. The applied and
 * last values record what was last exchanged, and changes are found by comparing against them.
 * While bt_ is null, velocities are stored for later but forces are dropped.
 */
#include "engine/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"

namespace sky {

using namespace bt;

namespace {
// Bullet treats a mass of zero as static, so a zero or negative mass field is raised to this floor
// to keep a dynamic body movable.
constexpr float kMinMass = 1e-4f;

// Our drag is a rate (like a time constant); Bullet's damping is the fraction lost per second.
float DampingFromDrag(float drag) { return std::clamp(1.0f - std::exp(-std::max(drag, 0.0f)), 0.0f, 1.0f); }
}  // namespace

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() { Leave(); }

void RigidBody::OnEnable() {
    if (!world_) engine().physics().Register(*this);
}
void RigidBody::OnDisable() { Leave(); }
void RigidBody::OnDestroy() { Leave(); }

void RigidBody::Leave() {
    if (world_) world_->Unregister(*this);
}

btRigidBody* RigidBody::bulletBody() const { return bt_ ? bt_->body.get() : nullptr; }

// The compound starts empty, so the first inertia is the fallback from ComputeInertia until
// RebuildShape supplies colliders.
void RigidBody::CreateBody(PhysicsWorld& world) {
    world_ = &world;
    ++generation_;
    bt_ = std::make_unique<BodyState>();
    bt_->compound = std::make_unique<btCompoundShape>();
    glm::vec3 pos = transform().position();
    glm::quat rot = transform().rotation();
    comOffset_ = automaticCenterOfMass ? glm::vec3(0.0f) : centerOfMass * transform().lossyScale();
    btTransform pose = Pose(pos + rot * comOffset_, rot);
    bt_->motion = std::make_unique<btDefaultMotionState>(pose);
    btRigidBody::btRigidBodyConstructionInfo info(std::max(mass, kMinMass), bt_->motion.get(), bt_->compound.get(),
                                                  ToBt(ComputeInertia(std::max(mass, kMinMass))));
    bt_->body = std::make_unique<btRigidBody>(info);
    btRigidBody& b = *bt_->body;
    b.setUserPointer(this);
    b.setUserIndex(kRigidBody);
    // Gravity is ours to give per body (useGravity), so the world must not overwrite it.
    b.setFlags(b.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    appliedMass_ = appliedDrag_ = appliedAngularDrag_ = -1.0f;
    appliedKinematic_ = !isKinematic;
    appliedGravity_ = !useGravity;
    // Must come before addRigidBody, which picks the broadphase group from the collision flags set
    // here.
    ApplyProperties(true);
    world.bulletWorld().addRigidBody(&b);
    if (!isKinematic) {
        b.setLinearVelocity(ToBt(pendingVelocity_));
        b.setAngularVelocity(ToBt(pendingAngular_));
    }
    RememberPose();
}

glm::vec3 RigidBody::ComputeInertia(float m) const {
    // A cube of side 1 has inertia m * (1 + 1) / 12 = m / 6 about each axis, so a mass of 3 gives
    // 0.5.
    if (!bt_ || bt_->compound->getNumChildShapes() == 0) return glm::vec3(m / 6.0f);  // a unit cube
    btVector3 inertia;
    bt_->compound->calculateLocalInertia(m, inertia);
    return ToGlm(inertia);
}

// Bullet chooses the collision group only on adding, so a body whose flags changed has to leave
// the world and enter again.
void RigidBody::ReAdd() {
    if (!bt_ || !world_) return;
    btRigidBody* b = bt_->body.get();
    world_->bulletWorld().removeRigidBody(b);
    world_->bulletWorld().addRigidBody(b);
}

// With force set, every property is sent whatever the applied values say; otherwise only those
// that differ. CreateBody forces before the body is in the world, which is why the forced path
// skips ReAdd.
void RigidBody::ApplyProperties(bool force) {
    if (!bt_) return;
    btRigidBody& b = *bt_->body;
    bool kinematicChanged = force || isKinematic != appliedKinematic_;
    bool massChanged = force || mass != appliedMass_;
    if (force || drag != appliedDrag_ || angularDrag != appliedAngularDrag_) {
        // Bullet keeps (1 - damping)^dt of the velocity each step, which here equals e^(-drag *
        // dt), so the decay does not depend on step length. A drag of 1 gives a damping of about
        // 0.632; a negative drag counts as 0.
        b.setDamping(DampingFromDrag(drag), DampingFromDrag(angularDrag));
        appliedDrag_ = drag;
        appliedAngularDrag_ = angularDrag;
    }
    if (kinematicChanged || massChanged) {
        if (isKinematic) {
            b.setMassProps(0.0f, btVector3(0, 0, 0));
            // setMassProps with zero mass marks the body static, so that flag is cleared again
            // before the kinematic one is set.
            b.setCollisionFlags((b.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                                btCollisionObject::CF_KINEMATIC_OBJECT);
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            b.clearForces();
            // Bullet reads a kinematic body's pose from its motion state at every step.
            bt_->motion->setWorldTransform(b.getWorldTransform());
            b.setInterpolationWorldTransform(b.getWorldTransform());
            // Bullet skips sleeping bodies when it works out kinematic motion, so this one must
            // stay awake.
            b.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            float m = std::max(mass, kMinMass);
            inertia_ = ComputeInertia(m);
            b.setCollisionFlags(b.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
            b.setMassProps(m, ToBt(inertia_));
            b.updateInertiaTensor();
            if (kinematicChanged && !force) {
                // Leaving kinematic mode: start from rest where it stands.
                b.setLinearVelocity(btVector3(0, 0, 0));
                b.setAngularVelocity(btVector3(0, 0, 0));
                b.setInterpolationWorldTransform(b.getWorldTransform());
            }
            // Forced because activate alone cannot lift the DISABLE_DEACTIVATION state left from
            // kinematic mode, and the body could then never sleep.
            b.forceActivationState(ACTIVE_TAG);
            b.activate(true);
        }
        appliedMass_ = mass;
        if (kinematicChanged) {
            appliedKinematic_ = isKinematic;
            if (!force) ReAdd();  // kinematic and dynamic bodies sit in different broadphase groups
        }
    }
    // A change of mass alone needs nothing here: setMassProps rescales the gravity force from the
    // stored acceleration.
    if (force || kinematicChanged || useGravity != appliedGravity_) {
        b.setGravity(useGravity && !isKinematic ? ToBt(world_->gravity()) : btVector3(0, 0, 0));
        appliedGravity_ = useGravity;
    }
}

// Each collider enters as a box taken from its WorldBox, whatever its own type. The object stays
// where it is while Bullet's origin moves to the new centre of mass.
void RigidBody::RebuildShape(const std::vector<Collider*>& colliders) {
    if (!bt_) return;
    btCompoundShape& compound = *bt_->compound;
    while (compound.getNumChildShapes() > 0) compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
    // The compound holds bare pointers to these boxes, so they may be freed only after its
    // children are removed.
    bt_->boxes.clear();
    shapeColliders_.clear();

    glm::vec3 pos = transform().position();
    glm::quat rot = transform().rotation();
    glm::quat inv = glm::inverse(rot);

    std::vector<OrientedBox> boxes;
    boxes.reserve(colliders.size());
    for (Collider* c : colliders) boxes.push_back(c->WorldBox());

    if (automaticCenterOfMass) {
        glm::vec3 sum(0.0f);
        float volume = 0.0f;
        for (auto& box : boxes) {
            // The product of half extents is an eighth of the volume, and that factor cancels in
            // the average. Products 1 and 3 at x = 0 and x = 4 put the centre at 12 / 4 = 3. The
            // floor gives a flat box some weight.
            float v = std::max(box.halfExtents.x * box.halfExtents.y * box.halfExtents.z, 1e-9f);
            sum += v * (inv * (box.center - pos));
            volume += v;
        }
        comOffset_ = volume > 0.0f ? sum / volume : glm::vec3(0.0f);
    } else {
        // centerOfMass is in local units and needs the scale; the automatic centre comes from
        // world positions that already include it.
        comOffset_ = centerOfMass * transform().lossyScale();
    }

    for (size_t i = 0; i < colliders.size(); ++i) {
        // Child positions are relative to the centre of mass: boxes at x = 0 and x = 4 with the
        // centre at 3 become -3 and 1.
        glm::vec3 local = inv * (boxes[i].center - pos) - comOffset_;
        glm::quat localRot = inv * colliders[i]->transform().rotation();
        auto shape = std::make_unique<btBoxShape>(ToBt(glm::max(boxes[i].halfExtents, glm::vec3(1e-3f))));
        compound.addChildShape(Pose(local, localRot), shape.get());
        bt_->boxes.push_back(std::move(shape));
        shapeColliders_.emplace_back(colliders[i]);
    }

    btRigidBody& b = *bt_->body;
    btTransform pose = Pose(pos + rot * comOffset_, rot);
    b.setWorldTransform(pose);
    b.setInterpolationWorldTransform(pose);
    bt_->motion->setWorldTransform(pose);
    appliedMass_ = -1.0f;  // inertia follows the new shape
    ApplyProperties(false);
    ReAdd();  // drops contact points cached for the old shape
    b.activate(true);
    RememberPose();
}

// Reads the transform rather than Bullet's pose, so rounding on the way through cannot look like a
// move in PushPose's exact comparison.
void RigidBody::RememberPose() {
    lastPos_ = transform().position();
    lastRot_ = transform().rotation();
}

void RigidBody::PushPose() {
    if (!bt_) return;
    glm::vec3 pos = transform().position();
    glm::quat rot = transform().rotation();
    if (pos == lastPos_ && rot == lastRot_) return;
    btRigidBody& b = *bt_->body;
    btTransform pose = Pose(pos + rot * comOffset_, rot);
    if (isKinematic) {
        // Moves over the coming step, so Bullet gives it the velocity to push what it meets.
        bt_->motion->setWorldTransform(pose);
        // The interpolation transform keeps the old pose, and Bullet derives the velocity from the
        // difference: 0.1 m over a 1/50 s step gives 5 m/s.
        b.setWorldTransform(pose);
    } else {
        b.setWorldTransform(pose);
        b.setInterpolationWorldTransform(pose);
        bt_->motion->setWorldTransform(pose);
        b.activate(true);
    }
    // Refreshes the broadphase bounds so that queries made before the next step find the body at
    // its new place.
    if (world_ && b.isInWorld()) world_->bulletWorld().updateSingleAabb(&b);
    lastPos_ = pos;
    lastRot_ = rot;
}

void RigidBody::PullPose() {
    // Kinematic bodies are led by their transform, and a sleeping body has nothing new to write
    // back.
    if (!bt_ || isKinematic || !bt_->body->isActive()) return;
    const btTransform& t = bt_->body->getWorldTransform();
    glm::quat rot = glm::normalize(ToGlm(t.getRotation()));
    transform().SetRotation(rot);
    transform().SetPosition(ToGlm(t.getOrigin()) - rot * comOffset_);
    RememberPose();
}

glm::vec3 RigidBody::velocity() const { return bt_ ? ToGlm(bt_->body->getLinearVelocity()) : pendingVelocity_; }

// The pending value is read only when a body is created, so a velocity set on a kinematic body is
// not applied when it later turns dynamic.
void RigidBody::SetVelocity(const glm::vec3& v) {
    pendingVelocity_ = v;
    if (!bt_ || isKinematic) return;
    bt_->body->setLinearVelocity(ToBt(v));
    bt_->body->activate(true);
}

glm::vec3 RigidBody::angularVelocity() const { return bt_ ? ToGlm(bt_->body->getAngularVelocity()) : pendingAngular_; }

void RigidBody::SetAngularVelocity(const glm::vec3& w) {
    pendingAngular_ = w;
    if (!bt_ || isKinematic) return;
    bt_->body->setAngularVelocity(ToBt(w));
    bt_->body->activate(true);
}

void RigidBody::SetKinematic(bool kinematic) {
    // Set before PushPose so that the pose is pushed by the rules of the new mode.
    isKinematic = kinematic;
    if (!bt_) return;
    PushPose();  // a pose set by hand just before the switch must not be lost
    ApplyProperties(false);
}

void RigidBody::SetCenterOfMass(const glm::vec3& local) {
    centerOfMass = local;
    automaticCenterOfMass = false;
    // comOffset_ stays as it was until the shape is rebuilt, so worldCenterOfMass still reports
    // the old centre right after this call.
    if (world_) world_->MarkTopologyDirty();
}

glm::vec3 RigidBody::worldCenterOfMass() const {
    if (bt_) return ToGlm(bt_->body->getCenterOfMassPosition());
    return transform().position() + transform().rotation() * comOffset_;
}

// Bullet divides by mass, so the two modes that ignore mass multiply by it first. For mass 2 and f
// = 3, Force gives 1.5 m/s² and Acceleration 3 m/s² over the step, while Impulse adds 1.5 m/s and
// VelocityChange 3 m/s at once.
void RigidBody::AddForce(const glm::vec3& f, ForceMode mode) {
    if (!bt_ || isKinematic) return;
    btRigidBody& b = *bt_->body;
    float m = std::max(mass, kMinMass);
    switch (mode) {
        case ForceMode::Force: b.applyCentralForce(ToBt(f)); break;
        case ForceMode::Acceleration: b.applyCentralForce(ToBt(f * m)); break;
        case ForceMode::Impulse: b.applyCentralImpulse(ToBt(f)); break;
        case ForceMode::VelocityChange: b.applyCentralImpulse(ToBt(f * m)); break;
    }
    b.activate(true);
}

void RigidBody::AddForceAtPosition(const glm::vec3& f, const glm::vec3& worldPoint, ForceMode mode) {
    if (!bt_ || isKinematic) return;
    btRigidBody& b = *bt_->body;
    // The lever arm runs from the centre of mass in world axes; a point off that centre also adds
    // spin. The mass-independent modes cancel mass only, so the spin still depends on inertia.
    btVector3 rel = ToBt(worldPoint) - b.getCenterOfMassPosition();
    float m = std::max(mass, kMinMass);
    switch (mode) {
        case ForceMode::Force: b.applyForce(ToBt(f), rel); break;
        case ForceMode::Acceleration: b.applyForce(ToBt(f * m), rel); break;
        case ForceMode::Impulse: b.applyImpulse(ToBt(f), rel); break;
        case ForceMode::VelocityChange: b.applyImpulse(ToBt(f * m), rel); break;
    }
    b.activate(true);
}

void RigidBody::AddTorque(const glm::vec3& t, ForceMode mode) {
    if (!bt_ || isKinematic) return;
    btRigidBody& b = *bt_->body;
    // Bullet multiplies torque by the inverse inertia, so multiplying by the inertia first makes
    // Acceleration independent of shape and mass.
    btMatrix3x3 inertiaWorld = b.getInvInertiaTensorWorld().inverse();
    switch (mode) {
        case ForceMode::Force: b.applyTorque(ToBt(t)); break;
        case ForceMode::Acceleration: b.applyTorque(inertiaWorld * ToBt(t)); break;
        case ForceMode::Impulse: b.applyTorqueImpulse(ToBt(t)); break;
        case ForceMode::VelocityChange: b.setAngularVelocity(b.getAngularVelocity() + ToBt(t)); break;
    }
    b.activate(true);
}

// Touches only the transform; PushPose notices the difference and carries it to Bullet.
void RigidBody::MovePosition(const glm::vec3& worldPos) { transform().SetPosition(worldPos); }

void RigidBody::MoveRotation(const glm::quat& worldRot) { transform().SetRotation(worldRot); }

void RigidBody::Teleport(const glm::vec3& worldPos, const glm::quat& worldRot) {
    transform().SetPosition(worldPos);
    transform().SetRotation(worldRot);
    pendingVelocity_ = pendingAngular_ = glm::vec3(0.0f);
    if (!bt_) return;
    btRigidBody& b = *bt_->body;
    glm::quat rot = transform().rotation();
    btTransform pose = Pose(transform().position() + rot * comOffset_, rot);
    b.setWorldTransform(pose);
    // Set for kinematic bodies too, unlike in PushPose, so the jump is not turned into a velocity
    // that would fling whatever is nearby.
    b.setInterpolationWorldTransform(pose);
    bt_->motion->setWorldTransform(pose);
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.setInterpolationLinearVelocity(btVector3(0, 0, 0));
    b.setInterpolationAngularVelocity(btVector3(0, 0, 0));
    b.clearForces();
    b.activate(true);
    if (world_ && b.isInWorld()) world_->bulletWorld().updateSingleAabb(&b);
    // Without this the next PushPose would take the teleport for a move by hand and push it again.
    RememberPose();
}

void RigidBody::Reflect(TypeBuilder<RigidBody>& t) {
    t.Field("mass", &RigidBody::mass)
        .Field("drag", &RigidBody::drag)
        .Field("angularDrag", &RigidBody::angularDrag)
        .Custom(
            "centerOfMass", "vector3",
            [](RigidBody& b, const Json& j, LoadContext& ctx) {
                // Loading a value fixes the centre, even when it is (0, 0, 0).
                FieldCodec<glm::vec3>::Load(b.centerOfMass, j, ctx);
                b.automaticCenterOfMass = false;
            },
            [](RigidBody& d, const RigidBody& s, const CloneMap&) {
                // The flag is copied with the vector, so a clone of an automatic body stays
                // automatic.
                d.centerOfMass = s.centerOfMass;
                d.automaticCenterOfMass = s.automaticCenterOfMass;
            })
        .Field("useGravity", &RigidBody::useGravity)
        .Field("isKinematic", &RigidBody::isKinematic);
}

}  // namespace sky
