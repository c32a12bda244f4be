/*
 * Offers a mesh from the library as a triangle surface for a collider that stands alone, and its
 * scaled bounding box elsewhere. The entry is looked up by name on each call, so a replaced mesh
 * shows through its new revision and bounds.
 */
#include "engine/physics/MeshCollider.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/MeshLibrary.h"

namespace sky {

namespace {
const MeshLibrary::Entry* Made(const Component& c, const std::string& name) { return c.engine().meshes().Find(name); }
}  // namespace

glm::vec3 MeshCollider::ScaledCenter() const {
    const MeshLibrary::Entry* e = Made(*this, mesh);
    // Without an entry both box values are zero.
    return e ? (e->boundsMin + e->boundsMax) * 0.5f * transform().lossyScale() : glm::vec3(0.0f);
}

glm::vec3 MeshCollider::ScaledHalfExtents() const {
    const MeshLibrary::Entry* e = Made(*this, mesh);
    return e ? glm::abs((e->boundsMax - e->boundsMin) * transform().lossyScale()) * 0.5f : glm::vec3(0.0f);
}

uint64_t MeshCollider::ShapeRevision() const {
    const MeshLibrary::Entry* e = Made(*this, mesh);
    return e ? e->revision : 0;
}

std::shared_ptr<btCollisionShape> MeshCollider::StaticShape(glm::vec3& origin) {
    // Vertices are already in object space, so the origin is the object's own, not the centre of
    // the bounds.
    origin = glm::vec3(0.0f);
    const MeshLibrary::Entry* e = Made(*this, mesh);
    if (!e) return nullptr;
    std::shared_ptr<btBvhTriangleMeshShape> triangles = engine().physics().TriangleShape(mesh, e->revision, e->data);
    if (!triangles) return nullptr;
    const glm::vec3 scale = transform().lossyScale();
    if (scale == glm::vec3(1.0f)) return triangles;
    // The scaled view points at the shared tree, which must outlive it.
    auto* scaled = new btScaledBvhTriangleMeshShape(triangles.get(), bt::ToBt(scale));
    // The deleter captures the shared pointer, which keeps the tree alive until the scaled view is
    // deleted.
    return std::shared_ptr<btCollisionShape>(scaled, [triangles](btCollisionShape* s) { delete s; });
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) { t.Field("mesh", &MeshCollider::mesh); }

}  // namespace sky
