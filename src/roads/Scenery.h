#pragma once
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "roads/SceneryMeshes.h"
#include "roads/Terrain.h"

namespace sky {

class Engine;
class GameObject;

// Where one kind of scenery may stand, and how much of it.
struct PlacementRule {
    SceneryKind kind = SceneryKind::Conifer;
    float density = 1.0f;            // objects a hectare, before the other rules thin them
    // Metres from the road's edge to the object's footprint; below 0 the footprint may reach under
    // the road (a rooftop the road passes over), its top then kept below the road.
    float minRoadDistance = 4.0f;
    float maxRoadDistance = 1e9f;
    float maxSlopeDegrees = 28.0f;
    float minHeight = -1e9f, maxHeight = 1e9f;  // ground heights it grows at
    glm::vec2 scale{0.85f, 1.2f};
    float clumping = 0.0f;           // 0 spread evenly; toward 1 gathered in groves with clearings
    float spacing = 1.0f;            // multiplies the footprint when keeping objects apart
    bool onWater = false;            // boats: only over water deep enough, at the water's level
    float gridSpacing = 0.0f;        // > 0: on a street grid of this pitch, square to it (city blocks)
    glm::vec2 gridOffset{0.5f, 0.5f};  // where in a grid cell: 0.5 its middle, near 0 by a crossing
    bool faceRoad = false;           // turned to face the nearest road (signs)
    bool castShadows = true;
    Color tint{1, 1, 1, 1};          // multiplies the mesh's own paint (red desert rock)
};

struct SceneryPlacement {
    SceneryKind kind = SceneryKind::Conifer;
    int variant = 0;
    glm::vec3 position{0.0f};
    float yawDegrees = 0.0f;
    float scale = 1.0f;
    float radius = 1.0f;             // the footprint, scaled
    bool castShadows = true;
    Color tint{1, 1, 1, 1};
};

struct SceneryArea {
    glm::vec2 min{-300.0f, -300.0f}, max{300.0f, 300.0f};
    uint32_t seed = 1;
    // Anything whose footprint reaches under the road keeps its top this far below the surface.
    float roadClearance = 4.0f;
};

// Scatters the rules' objects over the area, in the rules' order (earlier rules claim ground
// first), with a seeded generator: the same terrain, road, rules and seed give the same places.
// No two objects' footprints overlap, nothing stands in water (but boats) or on slopes steeper
// than its rule allows.
std::vector<SceneryPlacement> PlaceScenery(const Terrain& terrain, const RoadQuery& road,
                                           const std::vector<PlacementRule>& rules, const SceneryArea& area);

// Makes the meshes the placements need (once; they are kept as "scenery/...") and one object per
// placement under `parent`, all of one variant sharing its mesh. Placements are in world
// coordinates: give a parent at the origin, unturned. Returns the objects made.
int SpawnScenery(Engine& engine, GameObject& parent, const std::vector<SceneryPlacement>& placements);

}  // namespace sky
