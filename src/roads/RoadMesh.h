#pragma once
#include <functional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"
#include "roads/RoadStrip.h"
#include "roads/Terrain.h"

namespace sky {

// Ground height at a world (x, z): supports stand on it. Return a very low value where there is no
// ground to stand on (open sea: the supports then go down to `RoadLook::lowestGround`).
using GroundHeight = std::function<float(float x, float z)>;

// How a road is drawn. The asphalt is drawn textured ("tex/asphalt", a light grain of about 0.8)
// and tinted by `asphaltTint`, which gives it its dark; lines, kerbs, steel beams and the deck's concrete sides are a
// separate untextured mesh coloured by the colours below, so white paint stays white. uv is in
// metres / uvMetres along and across.
struct RoadLook {
    float rowSpacing = 1.0f;       // metres between cross-sections along the road
    float thickness = 0.6f;        // of the deck slab, under the surface
    float uvMetres = 12.0f;        // one texture repeat
    float kerbWidth = 0.45f;       // painted kerb stripes inside each edge
    float lineWidth = 0.15f;       // edge lines and centre dashes
    float dashLength = 3.0f, dashGap = 5.0f;
    float kerbStripe = 1.0f;       // length of one red or white kerb block
    float pillarSpacing = 24.0f;
    float lowestGround = -60.0f;   // where supports end when the ground is lower still
    glm::u8vec4 asphalt{64, 67, 72, 255};       // plain road where nothing is painted (untextured)
    glm::u8vec4 asphaltTint{82, 86, 92, 255};   // the same drawn with "tex/asphalt"
    glm::u8vec4 line{236, 236, 228, 255};
    glm::u8vec4 kerbRed{196, 44, 38, 255};
    glm::u8vec4 kerbWhite{232, 232, 232, 255};
    glm::u8vec4 beam{150, 156, 164, 255};
    glm::u8vec4 beamEdge{236, 178, 40, 255};
    glm::u8vec4 slab{128, 128, 124, 255};       // deck sides and underside
    glm::u8vec4 concrete{235, 232, 225, 255};   // walls, pillars, arches, tunnel (times "tex/concrete")
    glm::u8vec4 steel{215, 222, 230, 255};      // guard rails, cables, pylons (the same)
};

// The meshes of one or more roads: draw `surface` with "tex/asphalt", `markings` untextured, the
// rest with "tex/concrete" or plain; `collision` is what a MeshCollider should be given (deck top
// and sides, barriers, tunnel walls), built from the very same cross-sections as the deck.
struct RoadMeshes {
    MeshData surface, markings, barriers, supports, tunnel, collision;
};

// Builders from a road's centre line and sections. Cross-sections are laid at every whole metre and
// at every section boundary, so two sections (two pieces) meet on one shared cross-section: no step
// and no crack between them for a wheel to catch.
class RoadMesh {
public:
    // The deck's top where it is plain asphalt, and (Markings) its painted and steel cells, its sides,
    // underside and ends: together they close the deck, meeting on shared edges.
    static MeshData Surface(const RoadStrip& road, const RoadLook& look = {});
    static MeshData Markings(const RoadStrip& road, const RoadLook& look = {});
    static MeshData Collision(const RoadStrip& road, const RoadLook& look = {});
    static MeshData Barriers(const RoadStrip& road, const RoadLook& look = {});
    static MeshData Supports(const RoadStrip& road, const GroundHeight& ground, const RoadLook& look = {});
    // Where Supports puts its feet (pillars, bridge piers, pylons), whatever the ground: flatten the
    // ground there (Landscape::Flatten) before asking it for heights.
    static std::vector<FlatSpot> SupportFeet(const RoadStrip& road, const RoadLook& look = {});
    static MeshData Tunnel(const RoadStrip& road, const RoadLook& look = {});
    // All of them for several roads (a chain's main road and its side roads) in one set of meshes.
    static RoadMeshes Build(const std::vector<RoadStrip>& roads, const GroundHeight& ground,
                            const RoadLook& look = {});
    // The drawn meshes only (collision left empty), cut into chunks of about `chunkMetres` of road,
    // so the renderer leaves out the chunks the camera does not see instead of drawing the whole
    // level's road every frame.
    static std::vector<RoadMeshes> BuildChunks(const std::vector<RoadStrip>& roads, const GroundHeight& ground,
                                               const RoadLook& look = {}, float chunkMetres = 150.0f);
    // A road cut into consecutive roads of whole sections each, as many as fit in `chunkMetres` (a
    // section longer than that, a long bridge, stays whole so its arches and stays are drawn as one).
    static std::vector<RoadStrip> Split(const RoadStrip& road, float chunkMetres);

    // Cross-section distances of the stretches with a deck: each inner vector is one unbroken run.
    static std::vector<std::vector<float>> Rows(const RoadStrip& road, const RoadLook& look = {});
    // Lateral offsets of the surface's columns for a road of width `width`, left edge first: the
    // edges of the kerbs, lines and centre dash, and (split) the lanes cut into narrow strips, as
    // many as a road `splitWidth` wide needs (0: this one).
    static std::vector<float> Columns(float width, const RoadLook& look = {}, bool split = true,
                                      float splitWidth = 0.0f);

private:
    static void DeckMeshes(const RoadStrip& road, const RoadLook& look, MeshData& surface, MeshData& markings);
};

// Appends `from` to `to`, offsetting its indices.
void AppendMesh(MeshData& to, const MeshData& from);

}  // namespace sky
