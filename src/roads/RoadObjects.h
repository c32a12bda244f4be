#pragma once
#include <string>
#include <vector>

#include "roads/RoadMesh.h"

namespace sky {

class Engine;
class GameObject;

// Puts a road's meshes into the engine and the scene: the meshes go into engine.meshes() as
// PREFIX/surface, PREFIX/markings, PREFIX/barriers, PREFIX/supports, PREFIX/tunnel and PREFIX/collision (PREFIX has
// no '/' at its end: "level/road"), and one object named `name` under `parent` gets a child that
// draws each (empty meshes are skipped), and a child "Collision" whose MeshCollider is the
// collision mesh: what the bus drives on is what it sees. Dropping the level's meshes later is
// meshes().RemoveWithPrefix(PREFIX + "/").
GameObject* PlaceRoad(Engine& engine, const std::string& prefix, const RoadMeshes& meshes,
                      const std::string& name = "Road", GameObject* parent = nullptr);

// The same for roads still to be meshed, the way a level should do it: the drawn meshes in chunks
// of about `chunkMetres` (PREFIX/00/surface, PREFIX/01/surface, ... under children "Chunk00", ...)
// so that what the camera cannot see is not drawn, and one collision mesh for all of them (none
// without `collision`: a road only to be looked at).
GameObject* PlaceRoads(Engine& engine, const std::string& prefix, const std::vector<RoadStrip>& roads,
                       const GroundHeight& ground, const RoadLook& look = {}, float chunkMetres = 150.0f,
                       const std::string& name = "Road", GameObject* parent = nullptr, bool collision = true);

}  // namespace sky
