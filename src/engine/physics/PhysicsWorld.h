#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"

class btDiscreteDynamicsWorld;
class btBvhTriangleMeshShape;

namespace sky {

class Engine;
class Collider;
class RigidBody;
struct MeshData;

struct RaycastHit {
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f, 1.0f, 0.0f};
    float distance = 0.0f;
    Ref<Collider> collider;
    Ref<RigidBody> rigidBody;  // empty for a static collider
};

// The physics world of the loaded scene plus the persistent objects (Bullet). The engine steps it
// at fixed 1/50 s steps of scaled time and it dispatches trigger contacts after each step.
//
// Colliders and rigid bodies register themselves while they are enabled in an active object; the
// world works out which colliders belong to which body (the nearest RigidBody on the object or
// above it) the next time it syncs. Triggers are not Bullet objects at all: their contacts are
// exact oriented-box overlap tests run after every step, so they never report near misses.
class PhysicsWorld {
public:
    explicit PhysicsWorld(Engine& engine);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // One fixed step: push transforms that game code moved, step Bullet, write dynamic bodies back
    // to their transforms, then raise OnTriggerEnter for new trigger overlaps.
    void Step(float dt);

    // Brings Bullet up to date with registrations, changed fields and moved transforms. Step and
    // Raycast do it themselves; code that queries Bullet directly (the raycast vehicle) calls it.
    void Sync();

    // Closest non-trigger collider along the ray; direction need not be normalised.
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance, RaycastHit& hit,
                 const RigidBody* ignore = nullptr);
    bool Raycast(const glm::vec3& origin, const glm::vec3& direction, float maxDistance) {
        RaycastHit h;
        return Raycast(origin, direction, maxDistance, h);
    }

    glm::vec3 gravity() const { return gravity_; }
    void SetGravity(const glm::vec3& g);

    // Number of steps taken so far (tests and diagnostics).
    int64_t stepCount() const { return stepCount_; }

    btDiscreteDynamicsWorld& bulletWorld() { return *world_; }

    // ---- called by the physics components --------------------------------------------------
    void Register(Collider& c);
    void Unregister(Collider& c);
    void Register(RigidBody& b);
    void Unregister(RigidBody& b);
    // Collider membership of bodies must be worked out again.
    void MarkTopologyDirty() { topologyDirty_ = true; }
    // The triangle shape of a made mesh at one revision, built once and shared by every collider
    // of it while any holds it; null for a mesh with no triangles.
    std::shared_ptr<btBvhTriangleMeshShape> TriangleShape(const std::string& name, uint64_t revision,
                                                          const MeshData& mesh);

private:
    struct Bullet;
    struct StaticBody;

    void Rebuild();
    void SyncStatic(Collider& c);
    void DetectTriggers();
    void Deliver(Collider& self, Collider& other);
    RigidBody* FindAttachedBody(const Collider& c) const;

    Engine& engine_;
    std::unique_ptr<Bullet> bullet_;
    btDiscreteDynamicsWorld* world_ = nullptr;
    glm::vec3 gravity_{0.0f, -9.81f, 0.0f};
    std::vector<Collider*> colliders_;
    std::vector<RigidBody*> bodies_;
    std::set<std::pair<const Collider*, const Collider*>> overlaps_;
    std::map<std::pair<std::string, uint64_t>, std::weak_ptr<btBvhTriangleMeshShape>> triangleShapes_;
    bool topologyDirty_ = true;
    int64_t stepCount_ = 0;
};

}  // namespace sky
