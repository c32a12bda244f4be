#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "roads/Scenery.h"
#include "roads/Terrain.h"

namespace sky {

class Engine;
class GameObject;
class SkyMaterial;

enum class LandscapeKind { GreenHills, MountainPass, DesertCanyon, Harbour, CityRooftops, Count };

// Everything that makes one of the five landscapes: the ground's shape and colours, water, what
// stands about, and the haze it is seen through.
struct LandscapePreset {
    LandscapeKind kind = LandscapeKind::GreenHills;
    const char* name = "";
    TerrainParams terrain;                // its focus and centre are set from the road
    // The ground and the water are painted by their vertex colours alone unless these name a
    // texture ("tex/ground", "tex/water"): a software rasteriser's anisotropic filtering over a
    // whole landscape seen at a grazing angle costs seconds a frame.
    std::string groundTexture;
    std::string waterTexture;
    Color waterColor{0.25f, 0.45f, 0.55f, 0.78f};
    std::vector<PlacementRule> scenery;
    float sceneryMargin = 260.0f;         // scenery stands up to this far beyond the road's box
    // The look of the air: fog (colour, density per metre for a clear day) and the sky's ground.
    Color fogColor{0.72f, 0.82f, 0.92f, 1};
    float fogDensity = 0.004f;
    Color skyHorizon{0.70f, 0.82f, 0.95f, 1};
    Color skyGround{0.35f, 0.38f, 0.36f, 1};
    bool lake = false;                    // dig a lake in the widest free ground beside the road
};

LandscapePreset MakeLandscapePreset(LandscapeKind kind);
const char* LandscapeName(LandscapeKind kind);  // "hills", "mountains", "canyon", "harbour", "city"

struct LandscapeOptions {
    uint32_t seed = 1;
    float margin = 600.0f;                // ground beyond the road's box, metres (the fog hides more)
    std::string meshPrefix = "level/land/";  // made meshes are named under it, to be removed with the level
    bool scenery = true;
};

// One landscape laid around a road. Make it first, so the road's supports can stand on
// GroundHeight() (and Flatten() the ground under their feet), then Build() its objects.
//
//   TerrainRoadQuery road(points, halfWidth);
//   Landscape land(LandscapeKind::Harbour, std::cref(road), road.boundsMin(), road.boundsMax());
//   ... supports down to land.GroundHeight(x, z), land.Flatten(feet) ...
//   land.Build(engine, *levelRoot);
//
// The ground keeps `terrain.roadClearance` metres below the road near it, so a bus that drives off
// falls clear of it into the level's void below the track. The ground has no collider.
class Landscape {
public:
    Landscape(LandscapeKind kind, RoadQuery road, glm::vec2 roadMin, glm::vec2 roadMax, LandscapeOptions options = {});
    Landscape(LandscapePreset preset, RoadQuery road, glm::vec2 roadMin, glm::vec2 roadMax, LandscapeOptions options = {});

    const LandscapePreset& preset() const { return preset_; }
    const Terrain& terrain() const { return *terrain_; }
    float GroundHeight(float x, float z) const { return terrain_->Height(x, z); }
    void Flatten(const std::vector<FlatSpot>& spots) { terrain_->Flatten(spots); }
    // Where scenery goes (computed on first call; Build uses it).
    const std::vector<SceneryPlacement>& Placements();

    // Makes the textures (once for the game), the ground's chunk meshes, the water and the
    // scenery, as a "Landscape" object under `parent` (which stands at the origin, unturned) with
    // children "Ground", "Water" and "Scenery". Returns it.
    GameObject* Build(Engine& engine, GameObject& parent);

    // Hands the landscape's haze to a sky: fog and ground colour, and the horizon tinted toward the
    // fog. A stormy sky keeps its own darker fog, only tinted. Always from the sky's look before the
    // first landscape tinted it, so levels of other landscapes can take turns on the same skies.
    void ApplyLook(SkyMaterial& sky) const;

private:
    void LayGround(Engine& engine, GameObject& ground) const;

    LandscapePreset preset_;
    RoadQuery road_;
    LandscapeOptions options_;
    glm::vec2 roadMin_, roadMax_;
    std::shared_ptr<Terrain> terrain_;  // shared with the ground's meshes made while driving
    std::vector<SceneryPlacement> placements_;
    bool placed_ = false;
};

// The whole thing in one call, for a road that needs nothing from the ground.
GameObject* BuildLandscape(Engine& engine, LandscapeKind kind, const RoadQuery& road, glm::vec2 roadMin,
                           glm::vec2 roadMax, GameObject& parent, LandscapeOptions options = {});

}  // namespace sky
