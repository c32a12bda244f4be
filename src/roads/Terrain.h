#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace sky {

// What the ground needs to know of the road at a ground point (x, z): how far the road's centre
// line is, measured flat, the height of the road surface there and its half width. A point with no
// road near gives an infinite distance. Any road model can answer it (a spline's closest point,
// the polyline of TerrainRoadQuery.h).
struct RoadNearest {
    float distance = std::numeric_limits<float>::infinity();
    float height = 0.0f;
    float halfWidth = 0.0f;
};
using RoadQuery = std::function<RoadNearest(glm::vec2 xz)>;

// The ground's colours, blended per vertex by height and slope; the terrain's texture multiplies
// them, so it should be a light detail texture ("tex/ground").
struct TerrainPalette {
    glm::vec3 low{0.30f, 0.47f, 0.20f};    // the valleys' grass (or sand, gravel)
    glm::vec3 high{0.42f, 0.55f, 0.25f};   // the hill tops'
    glm::vec3 rock{0.45f, 0.42f, 0.38f};   // steep faces
    glm::vec3 snow{0.93f, 0.95f, 0.98f};
    glm::vec3 shore{0.76f, 0.70f, 0.52f};  // a band just above the water
    glm::vec3 patch{0.52f, 0.54f, 0.27f};  // broad patches across the low ground (dry meadow, scree)
    float patchAmount = 0.0f;
    float rockSlope = 0.72f;               // normal.y below which the ground turns to rock
    float snowLine = 1e9f;                 // heights above it are snow (less on steep faces)
    float shoreBand = 2.5f;                // metres above the water that are beach
    float variation = 0.12f;               // noise in the colour, so wide slopes are not flat paint
};

// An oval bowl dug into the ground (a lake, a harbour's basin): at its middle `depth` metres
// below `level`, rising to `level` near its rim, where it meets the ground around it.
struct TerrainBasin {
    glm::vec2 center{0.0f};
    glm::vec2 radii{100.0f, 100.0f};
    float depth = 12.0f;
    float level = 0.0f;  // the water's level, for a lake
};

// A disc where the ground is made level, at the height it had in the middle: a support's foot,
// a building plot.
struct FlatSpot {
    glm::vec2 center{0.0f};
    float radius = 4.0f;
};

struct TerrainParams {
    uint32_t seed = 1;
    glm::vec2 center{0.0f};
    float size = 2048.0f;  // side of the square the ground covers, metres
    float baseHeight = -2.0f;

    // Rolling hills: fractal noise.
    float hillAmplitude = 22.0f;
    float hillWavelength = 420.0f;
    int hillOctaves = 5;
    // Ridges and valleys: ridged noise added on top.
    float ridgeAmplitude = 0.0f;
    float ridgeWavelength = 700.0f;
    int ridgeOctaves = 4;
    // The ground rises toward the edges of the square, beyond `horizonStart` metres from the
    // focus: mountains closing the view instead of a flat edge in the fog.
    float horizonRise = 0.0f;
    float horizonStart = 500.0f;
    // Level steps (desert mesas); 0 for none.
    float terraceStep = 0.0f;
    // A tilt down toward `tiltDirection` (metres per metre): a coast with the sea on one side.
    glm::vec2 tiltDirection{0.0f, 0.0f};
    float tilt = 0.0f;
    std::vector<TerrainBasin> basins;

    // Water: one plane over the whole square at `waterLevel` when `water` is set.
    bool water = false;
    float waterLevel = -4.0f;

    // Below the road the ground keeps at least `roadClearance` metres down, for `roadShoulder`
    // metres beyond the road's edge, then may rise `carveSlope` metres a metre: a valley follows the
    // road, so no hill pokes through the track and the supports have room.
    float roadClearance = 12.0f;
    float roadShoulder = 8.0f;
    float carveSlope = 0.55f;

    // Meshes: square chunks of `cellsPerChunk` cells a side. The finest cells (`cellSize` metres)
    // lie within `lodDistance` chunk sizes of the focus rectangle (the track's extent); further
    // away chunks grow by two and their cells with them, so the far ground costs little.
    float cellSize = 4.0f;
    int cellsPerChunk = 16;
    float lodDistance = 1.0f;
    glm::vec2 focusMin{-100.0f, -100.0f}, focusMax{100.0f, 100.0f};
    float textureMetres = 6.0f;  // one repeat of the ground's texture

    TerrainPalette palette;
};

// A height field from noise, carved under the road, as meshes in chunks with coarser chunks far
// away. Neighbouring chunks of different sizes meet without cracks: the edge of the finer one
// follows the coarser one's edge exactly. Height() answers with the meshes' own surface, so what
// stands on the ground (supports, scenery) stands on what is drawn.
class Terrain {
public:
    struct Chunk {
        glm::ivec2 origin{0};  // in finest cells from the square's corner
        int step = 1;          // finest cells a cell of this chunk spans
        int cells = 16;        // a side
        std::vector<float> heights;  // (cells + 1)^2 vertex heights, rows along +Z
        // The ground one cell beyond each edge (left, right, front, back; cells + 1 each), which
        // the edge vertices' normals look at: kept, so a mesh is made from the chunk alone.
        std::vector<float> beyond;
        float minHeight = 0.0f, maxHeight = 0.0f;
    };

    explicit Terrain(TerrainParams params, RoadQuery road = {});

    const TerrainParams& params() const { return params_; }
    // The height of the drawn ground at (x, z); outside the square, the nearest edge point's.
    float Height(float x, float z) const;
    glm::vec3 Normal(float x, float z) const;
    // The ground before it was carved for the road or flattened (for tests and placement rules).
    float NaturalHeight(float x, float z) const;
    bool IsUnderWater(float x, float z) const { return params_.water && Height(x, z) < params_.waterLevel; }

    // Levels the ground in each disc at its present height in the middle; the chunks they touch
    // are made again.
    void Flatten(const std::vector<FlatSpot>& spots);

    const std::vector<Chunk>& chunks() const { return chunks_; }
    // The chunk's mesh in world coordinates, with vertex colours from the palette and uv in
    // texture repeats. A level of detail above 0 keeps every 2^lod-th vertex each way (clamped to
    // what the chunk's cells allow), for the far view; the vertices kept are those of level 0.
    // Chunks drawn at different levels side by side no longer share their edges: a `skirt` hangs a
    // strip that many metres down from each edge (SkirtDepth() is enough), behind which the gap
    // cannot show.
    static constexpr int kDetailLevels = 3;
    // It reads only what the chunks keep, never the road query, so it may be called after the
    // query is gone (meshes made while driving).
    MeshData ChunkMesh(size_t index, int lod = 0, float skirt = 0.0f) const;
    // Deep enough for any two neighbours at any levels: twice the most an edge of a coarser level
    // strays from the finest, and a little more.
    float SkirtDepth() const;
    int LodOf(size_t index, int lod) const;  // the level a chunk can really be drawn at
    // A plane at the water level over the whole square (a few cells, so fog and lights have
    // vertices to work with); empty without water.
    MeshData WaterMesh(float textureMetres = 24.0f) const;

private:
    float Sample(int i, int j) const;  // carved and flattened height at a finest-grid vertex
    float Shape(glm::vec2 p) const;    // the noise alone
    void BuildChunks();
    void FillChunk(Chunk& c) const;
    void FillBeyond(Chunk& c) const;  // after every chunk's heights
    float SampleOrNeighbour(int i, int j) const;
    // Every `stride`-th vertex each way, as level 0 has it; rows of cells / stride + 1.
    std::vector<MeshData::Vertex> ChunkVertices(const Chunk& c, int stride) const;
    int LeafStepAt(int ci, int cj) const;  // step of the chunk over finest cell (ci, cj)
    const Chunk* ChunkAt(int ci, int cj) const;
    glm::vec2 WorldOf(float i, float j) const;

    TerrainParams params_;
    RoadQuery road_;
    std::vector<FlatSpot> flats_;
    std::vector<float> flatHeights_;
    int finestCells_ = 0;          // a side of the whole square
    int gridSide_ = 0;             // chunks of the finest size a side
    std::vector<int> chunkIndex_;  // per finest-size chunk slot: the chunk covering it
    std::vector<Chunk> chunks_;
};

}  // namespace sky
