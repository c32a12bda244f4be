#include "roads/RoadObjects.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"

namespace sky {

GameObject* PlaceRoad(Engine& engine, const std::string& prefix, const RoadMeshes& meshes, const std::string& name,
                      GameObject* parent) {
    GameObject* root = engine.CreateObject(name, parent);
    struct Part {
        const char* child;
        const char* mesh;
        const MeshData* data;
        const char* texture;
    };
    const Part parts[] = {
        {"Surface", "surface", &meshes.surface, "tex/asphalt"},
        {"Barriers", "barriers", &meshes.barriers, "tex/concrete"},
        {"Supports", "supports", &meshes.supports, "tex/concrete"},
        {"Tunnel", "tunnel", &meshes.tunnel, "tex/concrete"},
    };
    for (const Part& p : parts) {
        if (p.data->indices.empty()) continue;
        std::string mesh = prefix + "/" + p.mesh;
        if (!engine.meshes().Add(mesh, *p.data)) continue;
        GameObject* o = engine.CreateObject(p.child, root);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->texture = p.texture;
    }
    if (!meshes.collision.indices.empty() && engine.meshes().Add(prefix + "/collision", meshes.collision))
        engine.CreateObject("Collision", root)->AddComponent<MeshCollider>()->mesh = prefix + "/collision";
    return root;
}

}  // namespace sky
