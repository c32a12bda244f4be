#pragma once
#include <cstdint>
#include <string>

#include "engine/render/MeshData.h"

namespace sky {

// The things that stand about the land, as small meshes with their paint in vertex colours (draw
// them with a white material and no texture). Each kind has a few variants made from a seed; the
// objects of one variant share one mesh, so the renderer draws them together. Every mesh stands
// on its origin (y = 0 is the ground, a little of it sunk below to sit on slopes) and faces +Z.
enum class SceneryKind {
    Conifer,
    SnowyConifer,
    Broadleaf,
    Palm,
    DeadTree,
    Bush,
    Cactus,
    Rock,
    House,
    Tower,      // an office or flat block with ribbon windows and a roof with plant on it
    CityBlock,  // a street block: several towers of different heights on one plinth
    Warehouse,
    LampPost,
    Sign,
    Boat,       // floats: its origin is the waterline
    Count
};

struct SceneryShape {
    // Half the widest footprint, metres (for spacing), and the height of the top.
    float radius = 1.0f;
    float height = 1.0f;
};

class SceneryMeshes {
public:
    static constexpr int kVariants = 3;
    static const char* KindName(SceneryKind kind);  // "conifer", "city-block", ...
    // "scenery/conifer/0": the name a variant is kept under in the mesh library; its light look
    // for the far view under "scenery/conifer/0/far".
    static std::string MeshName(SceneryKind kind, int variant, bool light = false);
    // `light`: the same shape from the same seed with fewer faces to its round parts, for things
    // far enough away that their outline is a few dozen pixels.
    static MeshData Make(SceneryKind kind, int variant, bool light = false);
    static SceneryShape Shape(SceneryKind kind, int variant);
};

}  // namespace sky
