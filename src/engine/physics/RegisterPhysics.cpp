#include "engine/core/Registry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/RigidBody.h"

namespace sky {

// Registers this folder's components with the scene loader.
void RegisterPhysicsComponents() {
    auto& r = ComponentRegistry::Global();
    r.Add<RigidBody>("RigidBody");
    r.Add<BoxCollider>("BoxCollider");
    r.Add<MeshCollider>("MeshCollider");
}

}  // namespace sky
