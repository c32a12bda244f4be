/*
 * Makes a height field from layered noise, cuts it down beneath roads, levels chosen spots and
 * turns it into chunk meshes that are finer near a focus rectangle. Shape gives the bare ground at
 * a point, and Sample adds road cut and flat spots at a grid vertex. BuildChunks divides the
 * square and stores the samples per chunk; Height, Normal and the meshes read those stored
 * heights. Grid positions count finest cells from the low corner, and a chunk's step is how many
 * of them one of its own cells spans. Flatten rewrites stored heights, so meshes made earlier keep
 * the old ground.
 */
#include "roads/Terrain.h"

#include <algorithm>
#include <cmath>

#include "roads/Noise.h"

namespace sky {

namespace {

// A minimum with its corner rounded off wherever a and b are less than k apart; k must be above
// zero. With k = 4, equal inputs give 1 below either, inputs 2 apart give 0.25 below the lower,
// and from 4 apart it is the plain minimum.
float SmoothMin(float a, float b, float k) {
    float h = std::max(k - std::fabs(a - b), 0.0f) / k;
    return std::min(a, b) - h * h * k * 0.25f;
}

// Zero where the rectangles touch or overlap. A point is passed as a rectangle whose two corners
// are the same.
float RectDistance(glm::vec2 aMin, glm::vec2 aMax, glm::vec2 bMin, glm::vec2 bMax) {
    glm::vec2 gap = glm::max(glm::vec2(0.0f), glm::max(aMin - bMax, bMin - aMax));
    return glm::length(gap);
}

glm::u8vec4 ToColor(glm::vec3 c) {
    // The cast cuts off the fraction, so adding 0.5 rounds to the nearest: 0.5 becomes 128, and
    // 1.0 becomes 255.5, which still fits as 255.
    glm::vec3 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    return {static_cast<uint8_t>(v.x), static_cast<uint8_t>(v.y), static_cast<uint8_t>(v.z), 255};
}

}  // namespace

Terrain::Terrain(TerrainParams params, RoadQuery road) : params_(std::move(params)), road_(std::move(road)) {
    params_.cellSize = std::max(params_.cellSize, 0.5f);
    params_.cellsPerChunk = std::clamp(params_.cellsPerChunk / 2 * 2, 2, 256);  // even: see FillChunk
    // With 2 m cells, 64 to a chunk, a chunk is 128 m; a size of 1000 then doubles the side to 8
    // chunks.
    float chunkMetres = params_.cellSize * static_cast<float>(params_.cellsPerChunk);
    // The square grows to a power of two of the finest chunks, so chunks halve down evenly.
    gridSide_ = 1;
    while (static_cast<float>(gridSide_) * chunkMetres < params_.size && gridSide_ < 1024) gridSide_ *= 2;
    // The size becomes what the grid really covers, 1024 m in that example. WorldOf finds the
    // corner from it, so it has to be set before BuildChunks runs.
    params_.size = static_cast<float>(gridSide_) * chunkMetres;
    finestCells_ = gridSide_ * params_.cellsPerChunk;
    BuildChunks();
}

// Takes grid positions in finest cells, whatever the chunk's own step. The y of the result is
// world Z.
glm::vec2 Terrain::WorldOf(float i, float j) const {
    glm::vec2 corner = params_.center - glm::vec2(params_.size * 0.5f);
    return corner + glm::vec2(i, j) * params_.cellSize;
}

// The order of the layers matters: terraces cut steps into hills, ridges, horizon and tilt
// together, and the basins come last so that their bowls are not stepped.
float Terrain::Shape(glm::vec2 p) const {
    const TerrainParams& tp = params_;
    float h = tp.baseHeight;
    if (tp.hillAmplitude != 0.0f)
        h += tp.hillAmplitude * noise::Fbm(p / tp.hillWavelength, tp.hillOctaves, tp.seed);
    if (tp.ridgeAmplitude != 0.0f)
        h += tp.ridgeAmplitude * noise::Ridged(p / tp.ridgeWavelength, tp.ridgeOctaves, tp.seed + 7u);
    if (tp.horizonRise != 0.0f) {
        // The rise is measured from the focus rectangle, not from the centre, so the ground stays
        // free of it until horizonStart metres outside that rectangle. The floor of 1 on the reach
        // keeps the division valid when the rise starts beyond the half size.
        float d = RectDistance(p, p, tp.focusMin, tp.focusMax);
        float reach = std::max(tp.size * 0.5f - tp.horizonStart, 1.0f);
        float rise = glm::smoothstep(0.0f, 1.0f, (d - tp.horizonStart) / reach);
        // Uneven, so the far ring reads as separate peaks rather than a wall.
        float peaks = 0.55f + 0.45f * noise::Ridged(p / (tp.ridgeWavelength * 0.6f), 3, tp.seed + 13u);
        h += tp.horizonRise * rise * peaks;
    }
    // The ground falls by `tilt` metres per metre along the direction. A zero direction is passed
    // over, since it cannot be normalised.
    if (tp.tilt != 0.0f && glm::dot(tp.tiltDirection, tp.tiltDirection) > 0.0f)
        h -= tp.tilt * glm::dot(p - tp.center, glm::normalize(tp.tiltDirection));
    if (tp.terraceStep > 0.0f) {
        // Counts steps above the base height; floor keeps this right below the base too. With a
        // base of 0 and steps of 10, a height of 21 is 2.1 steps and is pulled flat to 20, while
        // 25 lies midway up the riser and stays 25.
        float t = (h - tp.baseHeight) / tp.terraceStep;
        float f = t - std::floor(t);
        h = tp.baseHeight + (std::floor(t) + glm::smoothstep(0.15f, 0.85f, f)) * tp.terraceStep;
    }
    for (const TerrainBasin& b : tp.basins) {
        // Scales the ellipse to a unit circle, so r2 is 0 in the middle and 1 at the rim, beyond
        // which the basin has no effect.
        glm::vec2 q = (p - b.center) / glm::max(b.radii, glm::vec2(1.0f));
        float r2 = glm::dot(q, q);
        if (r2 >= 1.0f) continue;
        // For a level of 10 and a depth of 4 the bowl is 6 in the middle and 10 at the rim. The
        // min below means a basin can lower the ground but not fill it up.
        float bowl = b.level - b.depth * (1.0f - r2);
        // Banks that slope gently from the rim down to the water, not a crater's walls.
        h = std::min(h, glm::mix(bowl, h, glm::smoothstep(0.35f, 1.0f, std::sqrt(r2))));
    }
    return h;
}

// The bare ground at the exact point, without road cut or flat spots, and so not necessarily the
// height that is drawn there.
float Terrain::NaturalHeight(float x, float z) const { return Shape({x, z}); }

float Terrain::Sample(int i, int j) const {
    // Indices outside the square repeat its edge, which gives the rows just beyond the outer
    // chunks a height to use.
    i = std::clamp(i, 0, finestCells_);
    j = std::clamp(j, 0, finestCells_);
    glm::vec2 p = WorldOf(static_cast<float>(i), static_cast<float>(j));
    float h = Shape(p);
    if (road_) {
        RoadNearest r = road_(p);
        // A distance that is not finite counts as no road near this point, and the ground is left
        // uncut.
        if (std::isfinite(r.distance)) {
            // Zero across the road and its shoulder, then growing outwards, so the allowed height
            // climbs as a bank. With a road at 20, clearance 0.5, 2 m cells and a carve slope of
            // 0.5, the limit is 19.2 under the road and 24.2 ten metres past the shoulder.
            float beyond = std::max(0.0f, r.distance - r.halfWidth - params_.roadShoulder);
            // A little lower still: the drawn ground is straight between vertices, and under a
            // climbing road a straight line between two cleared vertices rises above the line.
            float allowed = r.height - params_.roadClearance - 0.15f * params_.cellSize + beyond * params_.carveSlope;
            // Ground can be cut down to the limit but is not raised to it, so a road high above
            // the land leaves the land as it was. The 4 m blend rounds the top of the cutting.
            h = SmoothMin(h, allowed, 4.0f);
        }
    }
    // These come after the road cut and work on its result. Where two spots overlap, the later one
    // mixes over the earlier. flatHeights_ runs parallel to flats_.
    for (size_t k = 0; k < flats_.size(); ++k) {
        const FlatSpot& s = flats_[k];
        // Fully level over at least the cells around the middle, so the height asked for at the
        // middle is the height drawn there.
        float core = std::max(s.radius, 1.5f * params_.cellSize);
        float d = glm::length(p - s.center);
        if (d >= 2.0f * core) continue;
        float w = 1.0f - glm::smoothstep(core, 2.0f * core, d);
        h = glm::mix(h, flatHeights_[k], w);
    }
    return h;
}

void Terrain::BuildChunks() {
    struct Node {
        int x, y, size;  // in finest-chunk slots
    };
    const float slotMetres = params_.cellSize * static_cast<float>(params_.cellsPerChunk);
    // A square is split while it is nearer the focus than lodDistance times its own side. With a
    // factor of 1.5 and 128 m slots, a square of 4 slots splits within 768 m and one of 2 within
    // 384 m, so detail falls off in rings.
    auto wantsSplit = [&](const Node& n) {
        if (n.size <= 1) return false;
        glm::vec2 lo = WorldOf(static_cast<float>(n.x * params_.cellsPerChunk),
                               static_cast<float>(n.y * params_.cellsPerChunk));
        glm::vec2 hi = lo + glm::vec2(static_cast<float>(n.size) * slotMetres);
        float d = RectDistance(lo, hi, params_.focusMin, params_.focusMax);
        return d < params_.lodDistance * static_cast<float>(n.size) * slotMetres;
    };
    std::vector<Node> leaves;
    std::vector<Node> stack{{0, 0, gridSide_}};
    while (!stack.empty()) {
        Node n = stack.back();
        stack.pop_back();
        if (!wantsSplit(n)) {
            leaves.push_back(n);
            continue;
        }
        int h = n.size / 2;
        // The low bit of k picks the half in x and the high bit the half in y, giving the four
        // quarters.
        for (int k = 0; k < 4; ++k) stack.push_back({n.x + (k & 1) * h, n.y + (k >> 1) * h, h});
    }
    // Neighbours differ by one halving at most, so an edge meets at most two cells of the other
    // side and the stitching stays a gentle fold.
    std::vector<int> slot(static_cast<size_t>(gridSide_ * gridSide_));
    // Splitting one leaf can leave a larger one beside it two halvings away, so passes repeat
    // until one changes nothing. The slot table holds leaf numbers, which shift with a split, so
    // it is filled again at the start of a pass.
    for (bool changed = true; changed;) {
        for (size_t l = 0; l < leaves.size(); ++l)
            for (int y = 0; y < leaves[l].size; ++y)
                for (int x = 0; x < leaves[l].size; ++x)
                    slot[static_cast<size_t>((leaves[l].y + y) * gridSide_ + leaves[l].x + x)] = static_cast<int>(l);
        changed = false;
        std::vector<Node> next;
        for (const Node& n : leaves) {
            bool split = false;
            // Looks at the slots along all four sides, because one side can border several leaves
            // of different sizes. A leaf of 4 next to a leaf of 1 splits; a leaf of 2 next to it
            // may stay.
            for (int e = 0; e < n.size && !split; ++e) {
                const int probes[4][2] = {{n.x - 1, n.y + e}, {n.x + n.size, n.y + e}, {n.x + e, n.y - 1},
                                          {n.x + e, n.y + n.size}};
                for (const auto& pr : probes) {
                    if (pr[0] < 0 || pr[1] < 0 || pr[0] >= gridSide_ || pr[1] >= gridSide_) continue;
                    if (leaves[static_cast<size_t>(slot[static_cast<size_t>(pr[1] * gridSide_ + pr[0])])].size * 2 <
                        n.size) {
                        split = true;
                        break;
                    }
                }
            }
            if (split) {
                int h = n.size / 2;
                for (int k = 0; k < 4; ++k) next.push_back({n.x + (k & 1) * h, n.y + (k >> 1) * h, h});
                changed = true;
            } else {
                next.push_back(n);
            }
        }
        leaves = std::move(next);
    }
    // The last pass split nothing and kept the leaves in order, so the leaf numbers in the table
    // are also the indices of the chunks made below. Reordering the leaves here would break
    // ChunkAt.
    chunkIndex_ = std::move(slot);
    chunks_.clear();
    chunks_.reserve(leaves.size());
    for (const Node& n : leaves) {
        Chunk c;
        c.origin = {n.x * params_.cellsPerChunk, n.y * params_.cellsPerChunk};
        // Chunks have the same number of cells whatever their size, so a larger one simply takes
        // wider steps.
        c.step = n.size;
        c.cells = params_.cellsPerChunk;
        chunks_.push_back(std::move(c));
    }
    // FillChunk asks for the steps of neighbouring chunks, so the whole list must exist first.
    // FillBeyond reads neighbours' heights, so it waits until the chunks are filled.
    for (Chunk& c : chunks_) FillChunk(c);
    for (Chunk& c : chunks_) FillBeyond(c);
}

const Terrain::Chunk* Terrain::ChunkAt(int ci, int cj) const {
    ci = std::clamp(ci, 0, finestCells_ - 1);
    cj = std::clamp(cj, 0, finestCells_ - 1);
    int sx = ci / params_.cellsPerChunk, sy = cj / params_.cellsPerChunk;
    return &chunks_[static_cast<size_t>(chunkIndex_[static_cast<size_t>(sy * gridSide_ + sx)])];
}

int Terrain::LeafStepAt(int ci, int cj) const {
    // Outside the square the step is 0, which drops out of the max in FillChunk, so an outer edge
    // is sampled at the chunk's own step.
    if (ci < 0 || cj < 0 || ci >= finestCells_ || cj >= finestCells_) return 0;
    return ChunkAt(ci, cj)->step;
}

void Terrain::FillChunk(Chunk& c) const {
    const int n = c.cells;
    c.heights.assign(static_cast<size_t>((n + 1) * (n + 1)), 0.0f);
    c.minHeight = 1e30f;
    c.maxHeight = -1e30f;
    for (int b = 0; b <= n; ++b) {
        for (int a = 0; a <= n; ++a) {
            int i = c.origin.x + a * c.step, j = c.origin.y + b * c.step;
            // On an edge shared with a coarser chunk, follow that chunk's straight edge between its
            // own vertices instead of sampling the ground: the two meshes then share the edge.
            int coarse = c.step;
            bool alongZ = false;  // the edge runs along Z (a left or right edge)
            if (a == 0 || a == n) {
                // The column of cells on the far side of the edge. Both the cell at j and the one
                // at j - 1 are asked, since at a corner they may belong to different chunks.
                int across = a == 0 ? i - 1 : i;
                coarse = std::max({coarse, LeafStepAt(across, j), LeafStepAt(across, j - 1)});
                alongZ = true;
            }
            // A corner already matched to a coarser chunk by its side edge is left alone. Because
            // the cell count is even, a chunk's corners fall on the vertices of a neighbour twice
            // as coarse, so they get plain samples in either case.
            if ((b == 0 || b == n) && coarse == c.step) {
                int across = b == 0 ? j - 1 : j;
                coarse = std::max({coarse, LeafStepAt(i, across), LeafStepAt(i - 1, across)});
                alongZ = false;
            }
            float h;
            int along = alongZ ? j : i;
            // With a step of 1 beside a step of 2, the vertex at 5 has an offset of 1 and takes
            // the mean of the samples at 4 and 6, exactly on the neighbour's straight edge.
            int off = along % coarse;
            if (coarse == c.step || off == 0) {
                h = Sample(i, j);
            } else {
                float t = static_cast<float>(off) / static_cast<float>(coarse);
                h = alongZ ? glm::mix(Sample(i, j - off), Sample(i, j - off + coarse), t)
                           : glm::mix(Sample(i - off, j), Sample(i - off + coarse, j), t);
            }
            c.heights[static_cast<size_t>(b * (n + 1) + a)] = h;
            c.minHeight = std::min(c.minHeight, h);
            c.maxHeight = std::max(c.maxHeight, h);
        }
    }
}

float Terrain::SampleOrNeighbour(int i, int j) const {
    // Inside the square a chunk's inner vertices are Sample() itself (only its rim may follow a
    // coarser neighbour), so where the point is one of them the noise need not be asked again.
    if (i > 0 && j > 0 && i < finestCells_ && j < finestCells_) {
        // ChunkAt picks the chunk that starts at or before the point, so the point cannot be on
        // its far rim; the tests for a and b above zero rule out the near one. An unfilled chunk
        // or a point between its vertices falls back to Sample.
        const Chunk& o = *ChunkAt(i, j);
        const int a = i - o.origin.x, b = j - o.origin.y;
        if (!o.heights.empty() && a % o.step == 0 && b % o.step == 0 && a > 0 && b > 0)
            return o.heights[static_cast<size_t>(b / o.step * (o.cells + 1) + a / o.step)];
    }
    return Sample(i, j);
}

void Terrain::FillBeyond(Chunk& c) const {
    const int n = c.cells, row = n + 1;
    // Four rows of n + 1 heights, one chunk cell outside the rim: low x, high x, low z, high z.
    // ChunkVertices reads them in this same layout.
    c.beyond.resize(static_cast<size_t>(4 * row));
    for (int k = 0; k <= n; ++k) {
        c.beyond[static_cast<size_t>(k)] = SampleOrNeighbour(c.origin.x - c.step, c.origin.y + k * c.step);
        c.beyond[static_cast<size_t>(row + k)] = SampleOrNeighbour(c.origin.x + (n + 1) * c.step, c.origin.y + k * c.step);
        c.beyond[static_cast<size_t>(2 * row + k)] = SampleOrNeighbour(c.origin.x + k * c.step, c.origin.y - c.step);
        c.beyond[static_cast<size_t>(3 * row + k)] = SampleOrNeighbour(c.origin.x + k * c.step, c.origin.y + (n + 1) * c.step);
    }
}

// Interpolates the stored heights over the triangle that is drawn at full detail, so things placed
// with it stand on that mesh. Points outside the square take the height at its edge.
float Terrain::Height(float x, float z) const {
    glm::vec2 corner = params_.center - glm::vec2(params_.size * 0.5f);
    float fi = glm::clamp((x - corner.x) / params_.cellSize, 0.0f, static_cast<float>(finestCells_));
    float fj = glm::clamp((z - corner.y) / params_.cellSize, 0.0f, static_cast<float>(finestCells_));
    const Chunk& c = *ChunkAt(static_cast<int>(fi), static_cast<int>(fj));
    float li = (fi - static_cast<float>(c.origin.x)) / static_cast<float>(c.step);
    float lj = (fj - static_cast<float>(c.origin.y)) / static_cast<float>(c.step);
    // On the far edge li equals the cell count, so the last cell is used with u = 1.
    int a = std::clamp(static_cast<int>(li), 0, c.cells - 1);
    int b = std::clamp(static_cast<int>(lj), 0, c.cells - 1);
    float u = li - static_cast<float>(a), v = lj - static_cast<float>(b);
    const int row = c.cells + 1;
    // The choice of diagonal shows on a twisted cell: with h00 = h11 = 0 and h10 = h01 = 1, the
    // middle is 1 along this diagonal and would be 0 along the other.
    float h00 = c.heights[static_cast<size_t>(b * row + a)];
    float h10 = c.heights[static_cast<size_t>(b * row + a + 1)];
    float h01 = c.heights[static_cast<size_t>((b + 1) * row + a)];
    float h11 = c.heights[static_cast<size_t>((b + 1) * row + a + 1)];
    // The same diagonal as the mesh's cells: from (a+1, b) to (a, b+1).
    if (u + v <= 1.0f) return h00 + (h10 - h00) * u + (h01 - h00) * v;
    return h11 + (h01 - h11) * (1.0f - u) + (h10 - h11) * (1.0f - v);
}

glm::vec3 Terrain::Normal(float x, float z) const {
    // Half a cell to each side makes the two heights one finest cell apart; the y part is that
    // same distance, so the vector has the right slope before it is normalised.
    const float e = params_.cellSize * 0.5f;
    float dx = Height(x + e, z) - Height(x - e, z);
    float dz = Height(x, z + e) - Height(x, z - e);
    return glm::normalize(glm::vec3(-dx, 2.0f * e, -dz));
}

void Terrain::Flatten(const std::vector<FlatSpot>& spots) {
    if (spots.empty()) return;
    for (const FlatSpot& s : spots) {
        // The spot keeps the height drawn at its middle now. Stored heights change further down,
        // so spots in one call do not affect each other's level, while those of earlier calls are
        // already in it.
        flatHeights_.push_back(Height(s.center.x, s.center.y));
        flats_.push_back(s);
    }
    // The ground just beyond a chunk is read once every chunk around it has its new heights.
    std::vector<Chunk*> touched;
    for (Chunk& c : chunks_) {
        glm::vec2 lo = WorldOf(static_cast<float>(c.origin.x), static_cast<float>(c.origin.y));
        glm::vec2 hi = WorldOf(static_cast<float>(c.origin.x + c.cells * c.step),
                               static_cast<float>(c.origin.y + c.cells * c.step));
        // The rows beyond a chunk lie one of its own cells outside, so a chunk is also redone when
        // just those rows are reached. The rest of the reach must match the falloff in Sample,
        // twice the core.
        float margin = static_cast<float>(c.step) * params_.cellSize;
        for (const FlatSpot& s : spots) {
            float reach = 2.0f * std::max(s.radius, 1.5f * params_.cellSize) + margin;
            if (RectDistance(s.center, s.center, lo, hi) < reach) {
                FillChunk(c);
                touched.push_back(&c);
                break;
            }
        }
    }
    for (Chunk* c : touched) FillBeyond(*c);
}

std::vector<MeshData::Vertex> Terrain::ChunkVertices(const Chunk& c, int stride) const {
    // The stride must divide the cell count, or the last row and column would be missed; ChunkMesh
    // gets it from LodOf, which sees to that.
    const int n = c.cells, row = n + 1, crow = n / stride + 1;
    const TerrainPalette& pal = params_.palette;
    const float cell = params_.cellSize * static_cast<float>(c.step);
    std::vector<MeshData::Vertex> out(static_cast<size_t>(crow * crow));
    // The normals come from the finest neighbours whatever the level, so a coarser mesh is lit
    // as the full one is where they share vertices.
    auto heightAt = [&](int a, int b) {
        // Just one index may be outside at a time: the corners beyond the chunk are not stored,
        // and the normals do not need them.
        if (a < 0) return c.beyond[static_cast<size_t>(b)];
        if (a > n) return c.beyond[static_cast<size_t>(row + b)];
        if (b < 0) return c.beyond[static_cast<size_t>(2 * row + a)];
        if (b > n) return c.beyond[static_cast<size_t>(3 * row + a)];
        return c.heights[static_cast<size_t>(b * row + a)];
    };
    for (int b = 0; b <= n; b += stride) {
        for (int a = 0; a <= n; a += stride) {
            float h = c.heights[static_cast<size_t>(b * row + a)];
            glm::vec2 p = WorldOf(static_cast<float>(c.origin.x + a * c.step), static_cast<float>(c.origin.y + b * c.step));
            glm::vec3 nrm = glm::normalize(glm::vec3(heightAt(a - 1, b) - heightAt(a + 1, b), 2.0f * cell,
                                                     heightAt(a, b - 1) - heightAt(a, b + 1)));
            // Colour: grass from low to high, beach near the water, rock on steep faces, snow up high.
            float relief = glm::clamp((h - params_.baseHeight) / std::max(params_.hillAmplitude + params_.ridgeAmplitude, 1.0f),
                                      0.0f, 1.0f);
            float mottle = noise::Fbm(p / 23.0f, 3, params_.seed + 31u);
            // The colours are laid one over another, so later ones win: patches, shore, rock, then
            // snow. The same mottle shifts the height, rock and snow limits, which breaks up their
            // edges.
            glm::vec3 col = glm::mix(pal.low, pal.high, glm::clamp(relief + 0.5f * mottle, 0.0f, 1.0f));
            if (pal.patchAmount > 0.0f) {
                float patches = noise::Fbm(p / 110.0f, 3, params_.seed + 41u);
                col = glm::mix(col, pal.patch, glm::smoothstep(0.0f, 0.35f, patches) * pal.patchAmount);
            }
            if (params_.water) {
                float shore = 1.0f - glm::smoothstep(params_.waterLevel + pal.shoreBand * 0.5f,
                                                params_.waterLevel + pal.shoreBand, h);
                col = glm::mix(col, pal.shore, shore);
            }
            // The limits run from high to low, so the weight grows as the face gets steeper. With
            // a rockSlope of 0.8 and no mottle, a normal y of 0.86 shows no rock and 0.74 is all
            // rock.
            float rock = glm::smoothstep(pal.rockSlope + 0.06f, pal.rockSlope - 0.06f, nrm.y + 0.05f * mottle);
            col = glm::mix(col, pal.rock, rock);
            // Snow needs both height and a fairly level face; where the normal's y is 0.45 or less
            // there is none, and the rock stays bare.
            float snow = glm::smoothstep(pal.snowLine - 6.0f, pal.snowLine + 6.0f, h + 10.0f * mottle) *
                         glm::smoothstep(0.45f, 0.7f, nrm.y);
            col = glm::mix(col, pal.snow, snow);
            col *= 1.0f + pal.variation * mottle;
            MeshData::Vertex& v = out[static_cast<size_t>(b / stride * crow + a / stride)];
            v.position = {p.x, h, p.y};
            v.normal = nrm;
            // Taken from world position, so the texture runs on unbroken from one chunk to the
            // next.
            v.uv = p / params_.textureMetres;
            v.color = ToColor(col);
        }
    }
    return out;
}

MeshData Terrain::ChunkMesh(size_t index, int lod, float skirt) const {
    const Chunk& c = chunks_.at(index);
    const int stride = 1 << LodOf(index, lod);
    const int cn = c.cells / stride, crow = cn + 1;
    MeshData m;
    const size_t rimCount = skirt > 0.0f ? static_cast<size_t>(4 * cn) : 0;
    m.vertices = ChunkVertices(c, stride);
    m.vertices.reserve(m.vertices.size() + rimCount);
    m.indices.reserve(static_cast<size_t>(cn * cn * 6) + rimCount * 6);
    for (int b = 0; b < cn; ++b) {
        for (int a = 0; a < cn; ++a) {
            // Two triangles that share the edge from (a+1, b) to (a, b+1). Height splits its cells
            // the same way, and the two must change together.
            auto i00 = static_cast<uint32_t>(b * crow + a);
            uint32_t i10 = i00 + 1, i01 = i00 + static_cast<uint32_t>(crow), i11 = i01 + 1;
            for (uint32_t k : {i00, i10, i01, i10, i11, i01}) m.indices.push_back(k);
        }
    }
    if (rimCount == 0) return m;
    // Around the rim in order; each step's quad turned to face out of the chunk, the way the
    // ground's own triangles face up. The top of the skirt is the ground's own rim and each hanging
    // vertex serves the quads on both its sides: a copy of the rim vertex, only lower.
    std::vector<uint32_t> rim;
    rim.reserve(rimCount);
    // Each side leaves its last corner to the next, so no vertex comes twice. For 2 cells a side
    // the order is 0, 1, 2, 5, 8, 7, 6, 3.
    for (int a = 0; a < cn; ++a) rim.push_back(static_cast<uint32_t>(a));
    for (int b = 0; b < cn; ++b) rim.push_back(static_cast<uint32_t>(b * crow + cn));
    for (int a = cn; a > 0; --a) rim.push_back(static_cast<uint32_t>(cn * crow + a));
    for (int b = cn; b > 0; --b) rim.push_back(static_cast<uint32_t>(b * crow));
    const auto firstBottom = static_cast<uint32_t>(m.vertices.size());
    for (uint32_t top : rim) {
        MeshData::Vertex v = m.vertices[top];
        v.position.y -= skirt;
        m.vertices.push_back(v);
    }
    // The last ground vertex is found by its index because the hanging ones now follow it.
    const glm::vec3 middle = 0.5f * (m.vertices.front().position + m.vertices[static_cast<size_t>(crow * crow - 1)].position);
    for (size_t k = 0; k < rim.size(); ++k) {
        const size_t next = (k + 1) % rim.size();
        const uint32_t t0 = rim[k], t1 = rim[next];
        const auto b0 = firstBottom + static_cast<uint32_t>(k), b1 = firstBottom + static_cast<uint32_t>(next);
        const glm::vec3 p0 = m.vertices[t0].position, p1 = m.vertices[t1].position, q0 = m.vertices[b0].position;
        // Points from the chunk's middle to the middle of this rim step, level, as the direction
        // the quad has to face.
        glm::vec3 out = 0.5f * (p0 + p1) - middle;
        out.y = 0.0f;
        // The ground's (i00, i10, i01) has its cross product pointing down: front faces do so.
        if (glm::dot(glm::cross(p1 - p0, q0 - p0), out) < 0.0f)
            for (uint32_t i : {t0, t1, b0, t1, b1, b0}) m.indices.push_back(i);
        else
            for (uint32_t i : {t0, b0, t1, t1, b0, b1}) m.indices.push_back(i);
    }
    return m;
}

int Terrain::LodOf(size_t index, int lod) const {
    const int cells = chunks_.at(index).cells;
    // Lowers the level until its stride divides the cells evenly. A chunk of 6 cells cannot use a
    // stride of 4 and falls back to 2.
    int l = std::clamp(lod, 0, kDetailLevels - 1);
    while (l > 0 && cells % (1 << l) != 0) --l;
    return l;
}

// Finds how far a coarser rim can stray from the full one. Rim heights 0, 3, 0 at a stride of 2
// leave a straight line at 0, which is 3 off in the middle.
float Terrain::SkirtDepth() const {
    float most = 0.0f;
    for (size_t i = 0; i < chunks_.size(); ++i) {
        const Chunk& c = chunks_[i];
        const int n = c.cells, row = n + 1;
        // Along each edge, the finest edge's heights against the straight line between every
        // stride-th of them, for each coarser level.
        for (int stride = 2; stride <= (1 << LodOf(i, kDetailLevels - 1)); stride *= 2) {
            for (int edge = 0; edge < 4; ++edge) {
                auto at = [&](int k) {
                    const int a = edge == 0 ? k : edge == 1 ? n : edge == 2 ? k : 0;
                    const int b = edge == 0 ? 0 : edge == 1 ? k : edge == 2 ? n : k;
                    return c.heights[static_cast<size_t>(b * row + a)];
                };
                for (int k = 0; k <= n; ++k) {
                    // At k = n both ends are the same vertex, so t is 0 and the difference is
                    // nothing.
                    const int k0 = k / stride * stride, k1 = std::min(k0 + stride, n);
                    const float t = k1 > k0 ? static_cast<float>(k - k0) / static_cast<float>(k1 - k0) : 0.0f;
                    most = std::max(most, std::abs(at(k) - glm::mix(at(k0), at(k1), t)));
                }
            }
        }
    }
    // Two chunks at different levels can stray in opposite directions along their shared edge,
    // hence twice the largest error, with half a metre to spare.
    return 2.0f * most + 0.5f;
}

MeshData Terrain::WaterMesh(float textureMetres) const {
    MeshData m;
    if (!params_.water) return m;
    // The water is flat, so 8 by 8 cells over the whole square are enough. Without water the mesh
    // stays empty.
    const int n = 8;
    for (int b = 0; b <= n; ++b) {
        for (int a = 0; a <= n; ++a) {
            glm::vec2 p = WorldOf(static_cast<float>(finestCells_ * a) / n, static_cast<float>(finestCells_ * b) / n);
            MeshData::Vertex v;
            v.position = {p.x, params_.waterLevel, p.y};
            v.uv = p / textureMetres;
            m.vertices.push_back(v);
        }
    }
    for (int b = 0; b < n; ++b)
        for (int a = 0; a < n; ++a) {
            auto i00 = static_cast<uint32_t>(b * (n + 1) + a);
            uint32_t i10 = i00 + 1, i01 = i00 + n + 1, i11 = i01 + 1;
            for (uint32_t k : {i00, i10, i01, i10, i11, i01}) m.indices.push_back(k);
        }
    return m;
}

}  // namespace sky
