#pragma once
#include <string>

#include <glm/glm.hpp>

#include "engine/core/Registry.h"
#include "engine/physics/Collider.h"

namespace sky {

// The triangles of a made mesh (MeshLibrary, engine.meshes()) as a solid surface: what a road or
// a ground looks like is what the bus drives on. Scaled by the object. It is static (no rigid
// body above it; moved by code it pushes like any moving obstacle); under a rigid body only its
// bounding box counts. Made again when the mesh's entry is; while no mesh of that name exists it
// is not there at all.
class MeshCollider : public Collider {
public:
    std::string mesh;

    glm::vec3 ScaledCenter() const override;
    glm::vec3 ScaledHalfExtents() const override;
    std::shared_ptr<btCollisionShape> StaticShape(glm::vec3& origin) override;
    uint64_t ShapeRevision() const override;

    static void Reflect(TypeBuilder<MeshCollider>& t);
};

}  // namespace sky
