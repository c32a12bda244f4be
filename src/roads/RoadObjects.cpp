/*
 * Turns road meshes into named entries in the engine's mesh library and scene objects that refer
 * to them by name. Both entry points request the textures, create a root object, then hang drawn
 * children and a collider child under it. One takes finished meshes, while the other has the roads
 * cut into chunks for drawing but joins their collision into a single mesh.
 */
#include "roads/RoadObjects.h"

#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/MeshCollider.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "roads/ProceduralTextures.h"

namespace sky {

namespace {

// A child drawing each non-empty mesh of `meshes`, named PREFIX/surface and so on.
void PlaceDrawn(Engine& engine, const std::string& prefix, RoadMeshes meshes, GameObject* parent) {
    struct Part {
        const char* child;
        const char* mesh;
        // Points into PlaceDrawn's own by-value `meshes`, so moving the data out leaves the
        // caller's meshes intact.
        MeshData* data;
        const char* texture;
    };
    const Part parts[] = {
        {"Surface", "surface", &meshes.surface, "tex/asphalt"},
        {"Markings", "markings", &meshes.markings, ""},
        {"Barriers", "barriers", &meshes.barriers, "tex/concrete"},
        {"Supports", "supports", &meshes.supports, "tex/concrete"},
        {"Tunnel", "tunnel", &meshes.tunnel, "tex/concrete"},
    };
    for (const Part& p : parts) {
        if (p.data->indices.empty()) continue;
        std::string mesh = prefix + "/" + p.mesh;
        // When Add returns false the part gets no child, so no renderer is made for a name this
        // call failed to register.
        if (!engine.meshes().Add(mesh, std::move(*p.data))) continue;
        GameObject* o = engine.CreateObject(p.child, parent);
        auto* r = o->AddComponent<MeshRenderer>();
        r->mesh = mesh;
        r->texture = p.texture;
    }
}

// The road's textures, painted the first time a road is laid.
void AddTextures(Engine& engine) { ProceduralTextures::Add(engine.textures(), {"tex/asphalt", "tex/concrete"}); }

// Registers the mesh before creating the collider that names it; an empty mesh or a failed Add
// leaves no "Collision" child.
void PlaceCollision(Engine& engine, const std::string& prefix, const MeshData& collision, GameObject* parent) {
    if (!collision.indices.empty() && engine.meshes().Add(prefix + "/collision", collision))
        engine.CreateObject("Collision", parent)->AddComponent<MeshCollider>()->mesh = prefix + "/collision";
}

}  // namespace

GameObject* PlaceRoad(Engine& engine, const std::string& prefix, const RoadMeshes& meshes, const std::string& name,
                      GameObject* parent) {
    AddTextures(engine);
    GameObject* root = engine.CreateObject(name, parent);
    PlaceDrawn(engine, prefix, meshes, root);
    PlaceCollision(engine, prefix, meshes.collision, root);
    return root;
}

GameObject* PlaceRoads(Engine& engine, const std::string& prefix, const std::vector<RoadStrip>& roads,
                       const GroundHeight& ground, const RoadLook& look, float chunkMetres, const std::string& name,
                       GameObject* parent, bool collision) {
    AddTextures(engine);
    GameObject* root = engine.CreateObject(name, parent);
    std::vector<RoadMeshes> chunks = RoadMesh::BuildChunks(roads, ground, look, chunkMetres);
    for (size_t i = 0; i < chunks.size(); ++i) {
        // Pads to two digits: chunk 7 gives "07", so "level/road/07/surface" under "Chunk07",
        // while chunk 100 stays "100".
        std::string id = (i < 10 ? "0" : "") + std::to_string(i);
        PlaceDrawn(engine, prefix + "/" + id, std::move(chunks[i]), engine.CreateObject("Chunk" + id, root));
    }
    if (!collision) return root;
    MeshData solid;
    // Meshed from the whole roads, since BuildChunks leaves each chunk's collision empty;
    // AppendMesh shifts the indices so each road keeps pointing at its own vertices.
    for (const RoadStrip& road : roads) AppendMesh(solid, RoadMesh::Collision(road, look));
    PlaceCollision(engine, prefix, solid, root);
    return root;
}

}  // namespace sky
