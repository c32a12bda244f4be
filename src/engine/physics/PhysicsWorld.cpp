/*
 * Runs the Bullet world and keeps it matched to the collider and body components. Registration
 * changes mark the topology dirty; the next sync then rebuilds attachments and shapes before poses
 * are passed to Bullet. A step syncs, simulates, reads poses back and finally looks for trigger
 * pairs that were not overlapping before. Ray casts sync first as well, so they see moves made
 * since the last step.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Component.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshData.h"

namespace sky {

using namespace bt;

namespace {
// Bullet's default pools hold 4096 contact manifolds and 4096 pair algorithms, about 4 MB that is
// written through at start; a level has a handful of moving bodies, so a few hundred of each is
// ample, and past that Bullet takes more from the heap as it would anyway.
btDefaultCollisionConstructionInfo PoolSizes() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
}
}  // namespace

// The member order matters: the world uses the four members above it and, being declared last, is
// destroyed first.
struct PhysicsWorld::Bullet {
    btDefaultCollisionConfiguration config{PoolSizes()};
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), bullet_(std::make_unique<Bullet>()) {
    world_ = &bullet_->world;
    world_->setGravity(ToBt(gravity_));
    // Static track tiles never move; only active objects need their bounds refreshed each step.
    world_->setForceUpdateAllAabbs(false);
}

PhysicsWorld::~PhysicsWorld() {
    // Components may outlive us (engine teardown order): leave them with nothing to call back.
    for (Collider* c : colliders_) {
        // Bullet's world keeps a raw pointer to the body, so the body has to be removed before it
        // is freed.
        if (c->static_) world_->removeRigidBody(c->static_->body.get());
        c->static_.reset();
        c->attached_.reset();
        // With this pointer null, a collider destroyed later skips its unregistering.
        c->world_ = nullptr;
    }
    for (RigidBody* b : bodies_) {
        if (b->bt_) world_->removeRigidBody(b->bt_->body.get());
        b->bt_.reset();
        b->shapeColliders_.clear();
        b->world_ = nullptr;
    }
}

void PhysicsWorld::SetGravity(const glm::vec3& g) {
    gravity_ = g;
    world_->setGravity(ToBt(g));
    for (RigidBody* b : bodies_)
        if (b->bt_) {
            // Bullet's own setGravity reaches only awake bodies and knows nothing of useGravity,
            // so the value is set per body: zero for kinematic bodies and those that opt out.
            b->bt_->body->setGravity(b->useGravity && !b->isKinematic ? ToBt(g) : btVector3(0, 0, 0));
            // A sleeping body would otherwise hang where it is under the new gravity.
            b->bt_->body->activate(true);
        }
}

// ---- registration ----------------------------------------------------------------------------

void PhysicsWorld::Register(Collider& c) {
    c.world_ = this;
    c.attached_.reset();
    colliders_.push_back(&c);
    // The owning body is not looked up here but at the next sync, once for all colliders, so a
    // batch of registrations costs one rebuild.
    topologyDirty_ = true;
}

void PhysicsWorld::Unregister(Collider& c) {
    if (c.static_) world_->removeRigidBody(c.static_->body.get());
    c.static_.reset();
    c.attached_.reset();
    c.world_ = nullptr;
    std::erase(colliders_, &c);
    // Forgetting the pairs means a collider that is enabled again inside a trigger is reported as
    // entering anew, and no stale address stays in the set.
    std::erase_if(overlaps_, [&](const auto& p) { return p.first == &c || p.second == &c; });
    topologyDirty_ = true;
}

void PhysicsWorld::Register(RigidBody& b) {
    bodies_.push_back(&b);
    // The body is created at once, but its colliders are handed to it only by the next rebuild.
    b.CreateBody(*this);
    topologyDirty_ = true;
}

void PhysicsWorld::Unregister(RigidBody& b) {
    if (b.bt_) {
        // Keep what the body was doing, should it come back (re-enabled).
        b.pendingVelocity_ = ToGlm(b.bt_->body->getLinearVelocity());
        b.pendingAngular_ = ToGlm(b.bt_->body->getAngularVelocity());
        world_->removeRigidBody(b.bt_->body.get());
    }
    b.bt_.reset();
    b.shapeColliders_.clear();
    b.world_ = nullptr;
    std::erase(bodies_, &b);
    for (Collider* c : colliders_)
        if (c->attached_.get() == &b) c->attached_.reset();
    topologyDirty_ = true;
}

// Searches the collider's own object first and then upwards, so the nearest body wins. Bodies not
// registered in this world are passed over: with a disabled one on the way, the collider goes to a
// body higher up or becomes static.
RigidBody* PhysicsWorld::FindAttachedBody(const Collider& c) const {
    for (GameObject* o = &c.gameObject(); o; o = o->parent())
        for (auto& comp : o->components())
            if (auto* rb = dynamic_cast<RigidBody*>(comp.get()); rb && rb->world_ == this) return rb;
    return nullptr;
}

// ---- shapes ----------------------------------------------------------------------------------

namespace {
// A made mesh's triangles as Bullet reads them, with the tree built over them.
struct TriangleMesh {
    // Bullet reads both arrays in place instead of copying them, so they must not be resized or
    // freed while the shape is in use.
    std::vector<btScalar> positions;
    std::vector<int> indices;
    btTriangleIndexVertexArray array;
    // Declared last so that it is destroyed before the arrays it points into.
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};
}  // namespace

// Hands out one shape per mesh name and revision, shared by the colliders that use it. The map
// holds weak pointers, so a shape goes with its last user, and a new revision gets a new key while
// the old shape lasts as long as it is held.
std::shared_ptr<btBvhTriangleMeshShape> PhysicsWorld::TriangleShape(const std::string& name, uint64_t revision,
                                                                    const MeshData& mesh) {
    std::erase_if(triangleShapes_, [](const auto& e) { return e.second.expired(); });
    const auto key = std::make_pair(name, revision);
    if (auto it = triangleShapes_.find(key); it != triangleShapes_.end())
        if (auto shape = it->second.lock()) return shape;
    // A mesh with no triangles yields null, and the caller then gets no body.
    if (mesh.indices.empty()) return nullptr;
    auto owner = std::make_shared<TriangleMesh>();
    owner->positions.reserve(mesh.vertices.size() * 3);
    for (const MeshData::Vertex& v : mesh.vertices)
        for (int k = 0; k < 3; ++k) owner->positions.push_back(v.position[k]);
    owner->indices.assign(mesh.indices.begin(), mesh.indices.end());
    btIndexedMesh part;
    // Three indices make a triangle: 6 indices give 2 triangles, each 12 bytes apart with a 4-byte
    // int.
    part.m_numTriangles = static_cast<int>(owner->indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(owner->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(mesh.vertices.size());
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(owner->positions.data());
    part.m_vertexStride = 3 * sizeof(btScalar);
    part.m_indexType = PHY_INTEGER;
    // btScalar is float or double depending on how Bullet is built, and the vertex type has to
    // agree with it.
    part.m_vertexType = sizeof(btScalar) == sizeof(double) ? PHY_DOUBLE : PHY_FLOAT;
    owner->array.addIndexedMesh(part, PHY_INTEGER);
    owner->shape = std::make_unique<btBvhTriangleMeshShape>(&owner->array, true);
    // The returned pointer addresses the shape but shares ownership of the whole holder, so the
    // arrays live as long as any user of the shape.
    std::shared_ptr<btBvhTriangleMeshShape> shape(owner, owner->shape.get());
    triangleShapes_[key] = shape;
    return shape;
}

// ---- sync ------------------------------------------------------------------------------------

void PhysicsWorld::Rebuild() {
    topologyDirty_ = false;
    // Attachments come first, because both the body shapes and the choice of static colliders
    // below depend on them.
    for (Collider* c : colliders_) c->attached_ = Ref<RigidBody>(FindAttachedBody(*c));

    for (RigidBody* b : bodies_) {
        // Triggers are left out, since a collider in the compound would be solid.
        std::vector<Collider*> mine;
        for (Collider* c : colliders_)
            if (!c->isTrigger && c->attached_.get() == b) mine.push_back(c);
        b->RebuildShape(mine);
    }

    for (Collider* c : colliders_) {
        glm::vec3 center = c->ScaledCenter();
        glm::vec3 half = c->ScaledHalfExtents();
        bool wantStatic = !c->isTrigger && !c->attached_;
        const uint64_t revision = c->ShapeRevision();
        bool changed = center != c->appliedCenter_ || half != c->appliedHalf_ || revision != c->appliedRevision_;
        // A static body whose shape or role has changed is dropped and made again; unchanged ones
        // keep their Bullet body through the rebuild.
        if (c->static_ && (!wantStatic || changed)) {
            world_->removeRigidBody(c->static_->body.get());
            c->static_.reset();
        }
        std::shared_ptr<btCollisionShape> shape;
        glm::vec3 origin(0.0f);
        if (wantStatic && !c->static_) shape = c->StaticShape(origin);
        // A null shape leaves the collider without a body, and a later rebuild asks for one again.
        if (shape) {
            auto s = std::make_unique<StaticState>();
            s->objectPos = c->transform().position();
            s->objectRot = c->transform().rotation();
            s->origin = origin;
            // The origin is in object space, so it turns with the object: at (10,0,0), turned 90
            // degrees about +Y, an origin of (1,0,0) puts the body at (10,0,-1).
            btTransform pose = Pose(s->objectPos + s->objectRot * origin, s->objectRot);
            s->shape = std::move(shape);
            s->motion = std::make_unique<btDefaultMotionState>(pose);
            // A mass of zero is what makes Bullet treat the body as static.
            btRigidBody::btRigidBodyConstructionInfo info(0.0f, s->motion.get(), s->shape.get());
            s->body = std::make_unique<btRigidBody>(info);
            // Raycast reads the pointer and the index back to find the collider, so the two must
            // be set together.
            s->body->setUserPointer(c);
            s->body->setUserIndex(kStaticCollider);
            world_->addRigidBody(s->body.get());
            c->static_ = std::move(s);
        }
        // These are recorded for triggers and attached colliders too; otherwise the comparison in
        // Sync would ask for a rebuild every time.
        c->appliedCenter_ = center;
        c->appliedHalf_ = half;
        c->appliedRevision_ = revision;
        c->appliedTrigger_ = c->isTrigger;
    }

    // Something under a sleeping body may have gone away: let everything settle again.
    for (RigidBody* b : bodies_)
        if (b->bt_ && !b->isKinematic) b->bt_->body->activate(true);
}

void PhysicsWorld::SyncStatic(Collider& c) {
    StaticState& s = *c.static_;
    glm::vec3 pos = c.transform().position();
    glm::quat rot = c.transform().rotation();
    // An object that has not moved computes exactly the same values again, so plain equality is
    // enough and resting colliders cost no Bullet update.
    if (pos == s.objectPos && rot == s.objectRot) return;
    btRigidBody& b = *s.body;
    if (!s.moving) {
        // A "static" collider that moves is a kinematic obstacle from now on.
        s.moving = true;
        b.setCollisionFlags((b.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                            btCollisionObject::CF_KINEMATIC_OBJECT);
        // A sleeping kinematic body would not have its motion followed by the simulation.
        b.forceActivationState(DISABLE_DEACTIVATION);
    }
    btTransform pose = Pose(pos + rot * s.origin, rot);
    // Both poses are needed: the step reads a kinematic body's pose from its motion state and
    // derives its velocity from the change, while ray tests use the body's own transform.
    s.motion->setWorldTransform(pose);
    b.setWorldTransform(pose);
    // The broadphase box is refreshed here so that a ray cast before the next step finds the body
    // at its new place.
    world_->updateSingleAabb(&b);
    s.objectPos = pos;
    s.objectRot = rot;
}

void PhysicsWorld::Sync() {
    // The shape fields are plain public data with no change notice, so each sync compares them
    // with what was last applied.
    for (Collider* c : colliders_)
        if (c->isTrigger != c->appliedTrigger_ || c->ScaledHalfExtents() != c->appliedHalf_ ||
            c->ScaledCenter() != c->appliedCenter_ || c->ShapeRevision() != c->appliedRevision_)
            topologyDirty_ = true;
    // This must precede the loops below, as it can replace the static bodies they update.
    if (topologyDirty_) Rebuild();
    for (RigidBody* b : bodies_) {
        b->ApplyProperties(false);
        b->PushPose();
    }
    for (Collider* c : colliders_)
        if (c->static_) SyncStatic(*c);
}

// ---- stepping --------------------------------------------------------------------------------

void PhysicsWorld::Step(float dt) {
    // Written as a negation so that NaN is turned away along with zero and negative times.
    if (!(dt > 0.0f)) return;
    Sync();
    // No sub-stepping: the engine already feeds us fixed steps.
    world_->stepSimulation(dt, 0);
    ++stepCount_;
    // Poses are read back before trigger detection, which takes its boxes from the transforms.
    for (RigidBody* b : bodies_) b->PullPose();
    DetectTriggers();
}

namespace {
struct Bounds {
    glm::vec3 lo, hi;
};
Bounds BoundsOf(const OrientedBox& b) {
    glm::vec3 e(0.0f);
    // Sums each axis's reach along the world axes. Half extents (2,1,1) turned 45 degrees about Y
    // reach about 2.12 in x and z, and 1 in y.
    for (int j = 0; j < 3; ++j) e += glm::abs(b.axes[j]) * b.halfExtents[j];
    return {b.center - e, b.center + e};
}
bool Touch(const Bounds& a, const Bounds& b) {
    return a.lo.x <= b.hi.x && b.lo.x <= a.hi.x && a.lo.y <= b.hi.y && b.lo.y <= a.hi.y && a.lo.z <= b.hi.z &&
           b.lo.z <= a.hi.z;
}
}  // namespace

void PhysicsWorld::DetectTriggers() {
    const size_t n = colliders_.size();
    bool anyTrigger = false;
    for (Collider* c : colliders_) anyTrigger |= c->isTrigger;
    if (!anyTrigger) {
        // Clearing means that when a trigger appears again, whatever is already inside it counts
        // as entering.
        overlaps_.clear();
        return;
    }
    std::vector<OrientedBox> boxes(n);
    std::vector<Bounds> bounds(n);
    for (size_t i = 0; i < n; ++i) {
        boxes[i] = colliders_[i]->WorldBox();
        bounds[i] = BoundsOf(boxes[i]);
    }

    std::set<std::pair<const Collider*, const Collider*>> now;
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> entered;  // (trigger, the one entering it)
    for (size_t i = 0; i < n; ++i) {
        Collider* t = colliders_[i];
        if (!t->isTrigger) continue;
        RigidBody* tb = t->attached_.get();
        for (size_t j = 0; j < n; ++j) {
            if (i == j) continue;
            Collider* o = colliders_[j];
            // With triggers at 2 and 5, the pair is handled at i=2 and skipped at i=5. A solid
            // collider gets no outer turn of its own, so it is not skipped here.
            if (o->isTrigger && j < i) continue;  // a trigger pair is looked at once
            RigidBody* ob = o->attached_.get();
            // Two static things never report each other, nor do parts of one body.
            if (!tb && !ob) continue;
            if (tb && tb == ob) continue;
            if (&t->gameObject() == &o->gameObject()) continue;
            // The cheap bounds check spares most of the work of the full separating-axis test.
            if (!Touch(bounds[i], bounds[j]) || !Overlaps(boxes[i], boxes[j])) continue;
            std::pair<const Collider*, const Collider*> key(t, o);
            now.insert(key);
            if (!overlaps_.count(key)) entered.emplace_back(t, o);
        }
    }
    // Stored before any handler runs: a handler may unregister a collider, which erases its pairs,
    // and assigning afterwards would bring them back.
    overlaps_ = std::move(now);

    for (auto& [trigger, other] : entered) {
        // The entering collider hears first, then the trigger. Both are tested again before each
        // call, because the earlier handlers may have destroyed either one.
        if (trigger && other) Deliver(*other, *trigger);
        if (trigger && other) Deliver(*trigger, *other);
    }
}

// Calls OnTriggerEnter on the collider's own object and, if its body sits on another object, on
// that one too, so a script beside the body hears about child colliders.
void PhysicsWorld::Deliver(Collider& self, Collider& other) {
    Ref<Collider> otherRef(&other);
    GameObject* targets[2] = {&self.gameObject(), nullptr};
    if (RigidBody* rb = self.attachedRigidbody(); rb && &rb->gameObject() != targets[0]) targets[1] = &rb->gameObject();
    for (GameObject* obj : targets) {
        if (!obj) continue;
        Ref<GameObject> objRef(obj);
        std::vector<Ref<Component>> comps;
        // The list is copied as references first, since a handler may add or remove components
        // during the loop.
        for (auto& c : obj->components()) comps.emplace_back(c.get());
        for (auto& c : comps) {
            // Checked before each call: an object that is destroyed or deactivated by a handler
            // gets no further calls, whereas losing the other collider ends the delivery
            // altogether.
            if (!objRef || obj->destroying() || !obj->activeInHierarchy()) break;
            if (!otherRef) return;
            if (c && c->enabled()) c->OnTriggerEnter(*otherRef);
        }
    }
}

// ---- queries ---------------------------------------------------------------------------------

namespace {
struct ClosestHit : btCollisionWorld::ClosestRayResultCallback {
    ClosestHit(const btVector3& from, const btVector3& to, const btCollisionObject* ignore)
        : ClosestRayResultCallback(from, to), ignore_(ignore) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if (proxy->m_clientObject == ignore_) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        // For a compound shape Bullet puts the index of the child that was hit in the triangle
        // index field.
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
    }
    const btCollisionObject* ignore_;
    int childIndex = -1;
};
}  // namespace

bool PhysicsWorld::Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                           const RigidBody* ignore) {
    float len = glm::length(direction);
    // The direction may have any length except nearly zero; the negated tests also reject NaN.
    if (!(len > 1e-9f) || !(maxDistance > 0.0f)) return false;
    Sync();
    // The cap keeps the end point finite when the caller passes an infinite distance.
    float dist = std::min(maxDistance, 1.0e6f);
    glm::vec3 dir = direction / len;
    btVector3 from = ToBt(origin), to = ToBt(origin + dir * dist);
    ClosestHit cb(from, to, ignore ? ignore->bulletBody() : nullptr);
    world_->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;

    Collider* collider = nullptr;
    RigidBody* body = nullptr;
    const btCollisionObject* obj = cb.m_collisionObject;
    if (obj->getUserIndex() == kStaticCollider) {
        collider = static_cast<Collider*>(obj->getUserPointer());
    } else if (obj->getUserIndex() == kRigidBody) {
        body = static_cast<RigidBody*>(obj->getUserPointer());
        // The child index is used as a position in the body's collider list; outside that range
        // the first collider stands in, and an empty list leaves the collider null.
        if (cb.childIndex >= 0 && cb.childIndex < static_cast<int>(body->shapeColliders_.size()))
            collider = body->shapeColliders_[static_cast<size_t>(cb.childIndex)].get();
        else if (!body->shapeColliders_.empty())
            collider = body->shapeColliders_.front().get();
    }
    hit.point = ToGlm(cb.m_hitPointWorld);
    glm::vec3 normal = ToGlm(cb.m_hitNormalWorld);
    hit.normal = glm::length(normal) > 0.0f ? glm::normalize(normal) : glm::vec3(0, 1, 0);
    // The fraction runs from 0 to 1 along the ray: 0.2 of a 50 unit ray is a distance of 10.
    hit.distance = cb.m_closestHitFraction * dist;
    hit.collider = Ref<Collider>(collider);
    hit.rigidBody = Ref<RigidBody>(body);
    return true;
}

}  // namespace sky
