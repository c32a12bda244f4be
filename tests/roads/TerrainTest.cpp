/*
 * Builds terrains around small roads and checks the ground they produce against answers worked out
 * another way: a search through the mesh's triangles, the terrain's own natural height, or a plain
 * loop over all road segments. Most terrain cases share one fixture, whose road the terrain takes
 * by reference and calls to learn how near the road is, how high and how wide. Chunk meshes are
 * then compared with Height(), with their neighbours' meshes and with other detail levels of
 * themselves. The last cases test the road query alone. Loops that could pass by visiting nothing
 * mostly count what they checked and assert on the count.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <set>

#include "roads/Noise.h"
#include "roads/Terrain.h"
#include "roads/TerrainRoadQuery.h"

namespace sky {
namespace {

// The height of a mesh's surface at (x, z), found by looking through its triangles: independent of
// how the terrain answers Height().
std::optional<float> SurfaceOf(const MeshData& m, float x, float z) {
    // Lets a point exactly on a triangle's side, or a rounding error outside it, still count as
    // inside. The edge checks below sample right on chunk borders, where a strict test could miss
    // the triangles on both sides.
    const float eps = 1e-4f;
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        glm::vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                  c = m.vertices[m.indices[t + 2]].position;
        // Twice the triangle's signed area seen from above. The weights l1 to l3 are divided by
        // it, so they come out the same for either winding.
        float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        // A triangle that is vertical or has no area in plan covers no (x, z) point, and dividing
        // by its det would give infinities or NaN.
        if (std::fabs(det) < 1e-9f) continue;
        float l1 = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / det;
        float l2 = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / det;
        float l3 = 1.0f - l1 - l2;
        // The first hit wins; a point on a side shared by two triangles gets the same height from
        // either, up to rounding.
        if (l1 >= -eps && l2 >= -eps && l3 >= -eps) return l1 * a.y + l2 * b.y + l3 * c.y;
    }
    return std::nullopt;
}

// Hills much taller than the road, and a straight road across them at 20 m, 5 m half width.
struct RoadOverHills {
    // Level at 20 m as far as the origin, then climbing to 26 m. Tests pass it with std::cref,
    // which makes no copy, so the fixture has to outlive the terrain's use of it.
    TerrainRoadQuery road{{{-200, 20, -150}, {0, 20, 0}, {200, 26, 150}}, 5.0f};
    TerrainParams params = [] {
        TerrainParams p;
        p.seed = 3;
        p.size = 1024;
        p.hillAmplitude = 60;
        p.hillWavelength = 250;
        p.ridgeAmplitude = 30;
        p.baseHeight = 15;
        // The focus rectangle is the road's own extent in x and z, well inside the 1024 m square,
        // which leaves far ground on all sides for coarser chunks.
        p.focusMin = {-200, -150};
        p.focusMax = {200, 150};
        p.cellsPerChunk = 8;
        return p;
    }();
};

// Compares mesh heights inside each chunk with Height(), then walks the borders between chunks of
// different step and asks both meshes for the height at the same points.
TEST(Terrain, HeightIsTheDrawnSurfaceAndChunksOfEveryLevelOfDetailMeetWithoutCracks) {
    RoadOverHills f;
    Terrain terrain(f.params, std::cref(f.road));
    std::set<int> steps;
    for (const auto& c : terrain.chunks()) steps.insert(c.step);
    ASSERT_GE(steps.size(), 3u) << "the far ground should come in coarser rings";

    const float cell = terrain.params().cellSize;
    const glm::vec2 corner = terrain.params().center - glm::vec2(terrain.params().size * 0.5f);
    std::vector<MeshData> meshes;
    for (size_t i = 0; i < terrain.chunks().size(); ++i) meshes.push_back(terrain.ChunkMesh(i));
    auto chunkRect = [&](const Terrain::Chunk& c) {
        // A chunk's origin counts base cells from the square's low corner, and its side is cells *
        // step of them: 8 cells at step 2 cover 16 base cells.
        glm::vec2 lo = corner + glm::vec2(c.origin) * cell;
        return std::pair{lo, lo + glm::vec2(static_cast<float>(c.cells * c.step) * cell)};
    };

    noise::Random rng(5);
    int edgesChecked = 0;
    for (size_t i = 0; i < terrain.chunks().size(); ++i) {
        const auto& c = terrain.chunks()[i];
        auto [lo, hi] = chunkRect(c);
        // Inside: Height() is the mesh's surface, also between vertices.
        for (int k = 0; k < 6; ++k) {
            // Staying 2% away from the borders keeps each sample inside this chunk alone.
            glm::vec2 p = lo + (hi - lo) * glm::vec2(rng.Range(0.02f, 0.98f), rng.Range(0.02f, 0.98f));
            auto s = SurfaceOf(meshes[i], p.x, p.y);
            ASSERT_TRUE(s);
            EXPECT_NEAR(terrain.Height(p.x, p.y), *s, 1e-3f) << "chunk " << i;
        }
        // On the right and top edges: the neighbour's mesh gives the same height all along.
        for (size_t j = 0; j < terrain.chunks().size(); ++j) {
            // Only neighbours of different step are compared here; the next test takes equal steps
            // too.
            if (j == i || terrain.chunks()[j].step == c.step) continue;
            auto [lo2, hi2] = chunkRect(terrain.chunks()[j]);
            for (int axis = 0; axis < 2; ++axis) {
                // Chunk i must end where chunk j begins. As all ordered pairs are visited, each
                // shared border is found once, from its low side.
                if (std::fabs(hi[axis] - lo2[axis]) > 1e-3f) continue;
                int other = 1 - axis;
                float from = std::max(lo[other], lo2[other]), to = std::min(hi[other], hi2[other]);
                // Chunks that line up on this axis but meet only at a corner, or not at all, share
                // no stretch of border.
                if (to <= from) continue;
                ++edgesChecked;
                // Both ends and 19 points between: the finer side may have vertices where the
                // coarser one has only a straight edge, and a crack would show there.
                for (int k = 0; k <= 20; ++k) {
                    glm::vec2 p;
                    p[axis] = hi[axis];
                    p[other] = from + (to - from) * static_cast<float>(k) / 20.0f;
                    auto a = SurfaceOf(meshes[i], p.x, p.y), b = SurfaceOf(meshes[j], p.x, p.y);
                    ASSERT_TRUE(a && b);
                    EXPECT_NEAR(*a, *b, 1e-3f) << "crack between chunks " << i << " and " << j;
                }
            }
        }
    }
    EXPECT_GT(edgesChecked, 8);
}

// The far view draws chunks with fewer vertices; next to a chunk at another level a gap opens
// along their edge, and the skirts must reach across the widest one.
TEST(Terrain, CoarserLevelsStayOnTheGroundAndTheirSkirtsCloseEveryGapBetweenNeighbours) {
    RoadOverHills f;
    Terrain terrain(f.params, std::cref(f.road));
    const float skirt = terrain.SkirtDepth();
    const float cell = terrain.params().cellSize;
    const glm::vec2 corner = terrain.params().center - glm::vec2(terrain.params().size * 0.5f);
    const size_t n = terrain.chunks().size();
    std::vector<std::array<MeshData, Terrain::kDetailLevels>> meshes(n);
    for (size_t i = 0; i < n; ++i)
        for (int l = 0; l < Terrain::kDetailLevels; ++l) {
            // Each chunk must really offer every level. If a level were replaced by another, the
            // comparisons below would miss some pairings.
            ASSERT_EQ(terrain.LodOf(i, l), l);
            meshes[i][static_cast<size_t>(l)] = terrain.ChunkMesh(i, l);
            const int cells = terrain.chunks()[i].cells >> l;
            // Two triangles a cell, so 8 cells a side give 384 indices at level 0 and 96 at level
            // 1. The exact count also shows that no skirt is added unless asked for.
            EXPECT_EQ(meshes[i][static_cast<size_t>(l)].indices.size(), static_cast<size_t>(cells * cells * 6));
            for (const auto& v : meshes[i][static_cast<size_t>(l)].vertices)
                EXPECT_NEAR(v.position.y, terrain.Height(v.position.x, v.position.z), 1e-3f);
        }
    auto rect = [&](size_t i) {
        const auto& c = terrain.chunks()[i];
        glm::vec2 lo = corner + glm::vec2(c.origin) * cell;
        return std::pair{lo, lo + glm::vec2(static_cast<float>(c.cells * c.step) * cell)};
    };
    float widest = 0.0f;
    for (size_t i = 0; i < n; ++i)
        for (size_t j = 0; j < n; ++j) {
            auto [lo, hi] = rect(i);
            auto [lo2, hi2] = rect(j);
            for (int axis = 0; axis < 2; ++axis) {
                if (std::fabs(hi[axis] - lo2[axis]) > 1e-3f) continue;
                const int other = 1 - axis;
                const float from = std::max(lo[other], lo2[other]), to = std::min(hi[other], hi2[other]);
                // The overlap test sits in the loop condition, so chunks without a common stretch
                // of border run no iterations.
                for (int k = 0; to > from && k <= 32; ++k) {
                    glm::vec2 p;
                    p[axis] = hi[axis];
                    p[other] = from + (to - from) * static_cast<float>(k) / 32.0f;
                    // Every level of one chunk is set against every level of the other, since the
                    // skirt has to cover whichever pairing is drawn.
                    for (const MeshData& a : meshes[i])
                        for (const MeshData& b : meshes[j]) {
                            auto ha = SurfaceOf(a, p.x, p.y), hb = SurfaceOf(b, p.x, p.y);
                            ASSERT_TRUE(ha && hb);
                            widest = std::max(widest, std::fabs(*ha - *hb));
                        }
                }
            }
        }
    EXPECT_GT(widest, 0.05f) << "the levels should differ somewhere, or there is nothing to close";
    EXPECT_LE(widest, skirt);

    // Every edge vertex has one the skirt's depth below it, and the skirt faces out of the chunk,
    // wound as the ground is for its top side.
    const MeshData plain = terrain.ChunkMesh(0, 1), skirted = terrain.ChunkMesh(0, 1, skirt);
    ASSERT_GT(skirted.indices.size(), plain.indices.size());
    auto [lo, hi] = rect(0);
    const glm::vec2 middle = 0.5f * (lo + hi);
    auto crossOf = [](const MeshData& m, size_t t) {
        // Left unnormalised, because only the signs of the result are used.
        const glm::vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                        c = m.vertices[m.indices[t + 2]].position;
        return glm::cross(b - a, c - a);
    };
    // The sign tells which way the ground is wound. Multiplying by it below makes the check hold
    // for either winding, as long as skirt and ground agree.
    const float groundFacing = crossOf(plain, 0).y;
    // Relies on the skirt's triangles being appended after the ground's own.
    for (size_t t = plain.indices.size(); t < skirted.indices.size(); t += 3) {
        const glm::vec3 c = crossOf(skirted, t);
        const glm::vec3 at = skirted.vertices[skirted.indices[t]].position;
        // From the chunk's middle to a rim vertex. It need not be square to the side, but its part
        // along the side's outward direction is half the chunk's width, so the dot product's sign
        // is reliable even at corners.
        const glm::vec2 out = glm::vec2(at.x, at.z) - middle;
        EXPECT_GT(glm::dot(glm::vec2(c.x, c.z), out) * groundFacing, 0.0f) << "skirt triangle " << t / 3;
    }
    int hanging = 0;
    for (size_t k = plain.vertices.size(); k < skirted.vertices.size(); ++k) {
        const glm::vec3 v = skirted.vertices[k].position;
        const float ground = terrain.Height(v.x, v.z);
        EXPECT_TRUE(std::fabs(v.y - ground) < 1e-3f || std::fabs(v.y - (ground - skirt)) < 1e-3f) << v.x << "," << v.z;
        // The comparison adds 0 or 1, counting the vertices that hang at the full depth.
        hanging += std::fabs(v.y - (ground - skirt)) < 1e-3f;
    }
    // The skirt's top is the ground's own rim, so it adds only the hanging vertices, one a rim vertex.
    const int rimVertices = 4 * (terrain.chunks()[0].cells >> 1);
    // With 8 cells, level 1 has 4 a side: 5 x 5 vertices, 16 of them on the rim, so 16 hanging
    // ones.
    EXPECT_EQ(hanging, rimVertices);
    EXPECT_EQ(static_cast<int>(skirted.vertices.size() - plain.vertices.size()), rimVertices);
}

// A coarser level keeps some of level 0's vertices and must keep them as they are, lit and
// coloured alike, or the ground would change shade where a chunk switches.
TEST(Terrain, CoarserLevelsKeepLevelZerosVerticesAsTheyAre) {
    RoadOverHills f;
    Terrain terrain(f.params, std::cref(f.road));
    for (size_t i = 0; i < terrain.chunks().size(); i += 5) {
        const int n = terrain.chunks()[i].cells;
        const MeshData full = terrain.ChunkMesh(i, 0);
        for (int l = 1; l < Terrain::kDetailLevels; ++l) {
            // For 8 cells at level 1 the stride is 2 and crow, the vertices in a coarse row, is 5.
            const int stride = 1 << l, crow = n / stride + 1;
            const MeshData coarse = terrain.ChunkMesh(i, l, 2.0f);
            // Grid vertices first, then one hanging vertex for each rim vertex: 25 + 16 = 41 when
            // crow is 5.
            ASSERT_EQ(coarse.vertices.size(), static_cast<size_t>(crow * crow + 4 * (crow - 1)));
            for (int b = 0; b < crow; ++b)
                for (int a = 0; a < crow; ++a) {
                    const auto& kept = coarse.vertices[static_cast<size_t>(b * crow + a)];
                    // Rows are n + 1 long in the full mesh. With n = 8 and stride 2, coarse vertex
                    // a = 1, b = 2 is number 11 and matches number 2 * 2 * 9 + 2 = 38.
                    const auto& was = full.vertices[static_cast<size_t>(b * stride * (n + 1) + a * stride)];
                    // Compared exactly, without tolerance: normals worked out afresh from the
                    // wider cells would in general differ and shift the shading.
                    EXPECT_EQ(kept.position, was.position);
                    EXPECT_EQ(kept.normal, was.normal);
                    EXPECT_EQ(kept.color, was.color);
                }
        }
    }
}

// The edge vertices' normals look at the ground one cell beyond the chunk, which each chunk keeps
// (much of it read from its neighbours' own vertices): it must be the ground there, clamped to
// the square at its edge.
TEST(Terrain, TheGroundBeyondEachChunkIsTheGroundThere) {
    RoadOverHills f;
    Terrain terrain(f.params);  // no road: the ground is its natural height everywhere
    const float cell = terrain.params().cellSize, size = terrain.params().size;
    const glm::vec2 corner = terrain.params().center - glm::vec2(size * 0.5f);
    // Takes base cell coordinates, which may lie outside the square; clamping moves those to its
    // border.
    auto at = [&](int i, int j) {
        const glm::vec2 p = glm::clamp(corner + glm::vec2(i, j) * cell, corner, corner + glm::vec2(size));
        return terrain.NaturalHeight(p.x, p.y);
    };
    for (const Terrain::Chunk& c : terrain.chunks()) {
        const int n = c.cells, row = n + 1;
        // Four runs of n + 1 heights, in the order low x, high x, low z, high z. With n = 8 they
        // start at 0, 9, 18 and 27.
        ASSERT_EQ(c.beyond.size(), static_cast<size_t>(4 * row));
        for (int k = 0; k <= n; ++k) {
            const int along = k * c.step;
            EXPECT_NEAR(c.beyond[static_cast<size_t>(k)], at(c.origin.x - c.step, c.origin.y + along), 1e-4f);
            // The chunk's last vertex is at n * step, so row * step is one of its own cells
            // further out, not one base cell.
            EXPECT_NEAR(c.beyond[static_cast<size_t>(row + k)], at(c.origin.x + row * c.step, c.origin.y + along), 1e-4f);
            EXPECT_NEAR(c.beyond[static_cast<size_t>(2 * row + k)], at(c.origin.x + along, c.origin.y - c.step), 1e-4f);
            EXPECT_NEAR(c.beyond[static_cast<size_t>(3 * row + k)], at(c.origin.x + along, c.origin.y + row * c.step), 1e-4f);
        }
    }
}

// Sorts every mesh vertex by its distance from the road: close ones must lie below the deck by the
// clearance, remote ones must keep their natural height.
TEST(Terrain, GroundStaysClearBelowTheRoadAndKeepsItsHillsAwayFromIt) {
    RoadOverHills f;
    Terrain terrain(f.params, std::cref(f.road));
    const float clearance = terrain.params().roadClearance;
    int near = 0, far = 0;
    for (size_t i = 0; i < terrain.chunks().size(); ++i) {
        const int row = terrain.chunks()[i].cells + 1;
        const MeshData mesh = terrain.ChunkMesh(i);
        for (size_t k = 0; k < mesh.vertices.size(); ++k) {
            const glm::vec3 p = mesh.vertices[k].position;
            RoadNearest r = f.road({p.x, p.z});
            // Vertices are stored row by row, so with 9 in a row, number 20 is column 2 of row 2.
            int a = static_cast<int>(k) % row, b = static_cast<int>(k) / row;
            bool edge = a == 0 || b == 0 || a == row - 1 || b == row - 1;  // may follow a coarser neighbour
            // Border vertices are not exempt here: following a coarser neighbour must not lift the
            // ground into the road. A query that finds no road gives an infinite distance, which
            // counts as far.
            if (r.distance < r.halfWidth + terrain.params().roadShoulder) {
                EXPECT_LE(p.y, r.height - clearance + 1e-3f) << p.x << "," << p.z;
                ++near;
            } else if (r.distance > 300.0f && !edge) {
                EXPECT_NEAR(p.y, terrain.NaturalHeight(p.x, p.z), 1e-3f);
                ++far;
            }
        }
    }
    EXPECT_GT(near, 100);
    EXPECT_GT(far, 100);
    // The hills really were in the way.
    EXPECT_GT(terrain.NaturalHeight(0, 0), 20.0f - clearance);
}

// The height is read before flattening, since the foot should be levelled to the ground at its
// centre and not to some other height.
TEST(Terrain, FlattenLevelsTheGroundUnderAFootAtItsHeight) {
    RoadOverHills f;
    Terrain terrain(f.params, std::cref(f.road));
    const glm::vec2 foot{60, 40};
    float before = terrain.Height(foot.x, foot.y);
    terrain.Flatten({{foot, 4.0f}});
    EXPECT_NEAR(terrain.Height(foot.x, foot.y), before, 1e-3f);
    // Nine points on a ring of 3.5 m, just inside the 4 m radius asked for.
    for (float a = 0; a < 6.28f; a += 0.7f) {
        glm::vec2 p = foot + 3.5f * glm::vec2(std::cos(a), std::sin(a));
        EXPECT_NEAR(terrain.Height(p.x, p.y), before, 1e-3f);
    }
    // An up component above 0.999 means a slope of less than about 2.6 degrees.
    EXPECT_GT(terrain.Normal(foot.x, foot.y).y, 0.999f);
}

// The base height is 5 m above the water level, so the basin at x = 100 is what brings the ground
// under water.
TEST(Terrain, WaterCoversWhatLiesBelowItsLevel) {
    TerrainParams p;
    p.size = 512;
    p.water = true;
    p.waterLevel = 0;
    p.baseHeight = 5;
    p.basins = {{{100, 0}, {80, 60}, 30}};
    Terrain terrain(p);
    EXPECT_TRUE(terrain.IsUnderWater(100, 0));
    EXPECT_FALSE(terrain.IsUnderWater(-150, 0));
    MeshData water = terrain.WaterMesh();
    glm::vec3 lo, hi;
    water.Bounds(lo, hi);
    EXPECT_FLOAT_EQ(lo.y, 0.0f);
    EXPECT_FLOAT_EQ(hi.y, 0.0f);
    // The 512 m square reaches 256 m from its centre, and the water has to extend at least that
    // far.
    EXPECT_LE(lo.x, -256.0f);
    EXPECT_GE(hi.z, 256.0f);
    p.water = false;
    EXPECT_TRUE(Terrain(p).WaterMesh().vertices.empty());
}

// Repeats the query as a loop over all segments of a winding, climbing, widening road, and
// compares distance, height and half width at 300 random points.
TEST(TerrainRoadQuery, FindsTheNearestSegmentLikeASearchOfAllOfThem) {
    std::vector<glm::vec3> pts;
    std::vector<float> widths;
    for (int i = 0; i <= 60; ++i) {
        float t = static_cast<float>(i) * 0.1f;
        pts.push_back({std::sin(t) * 120.0f, 20.0f + t, t * 50.0f});
        widths.push_back(4.0f + t);
    }
    // The last argument is the search reach: beyond 250 m the query reports no road. The random
    // points spread wide enough for some to fall outside it.
    TerrainRoadQuery road(pts, widths, 250.0f);
    noise::Random rng(9);
    for (int k = 0; k < 300; ++k) {
        glm::vec2 p(rng.Range(-400, 400), rng.Range(-250, 550));
        float best = 1e9f, height = 0, width = 0;
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            glm::vec2 a(pts[i].x, pts[i].z), b(pts[i + 1].x, pts[i + 1].z);
            // Position along the segment, held to 0..1 so that points past an end measure to that
            // end. The same t then blends height and half width.
            float t = glm::clamp(glm::dot(p - a, b - a) / glm::dot(b - a, b - a), 0.0f, 1.0f);
            float d = glm::length(p - (a + (b - a) * t));
            if (d < best) {
                best = d;
                height = glm::mix(pts[i].y, pts[i + 1].y, t);
                width = glm::mix(widths[i], widths[i + 1], t);
            }
        }
        RoadNearest r = road(p);
        if (best > 250.0f) {
            // Out of reach, only the distance has a meaning to compare, so height and width are
            // skipped.
            EXPECT_TRUE(std::isinf(r.distance)) << p.x << "," << p.y;
            continue;
        }
        EXPECT_NEAR(r.distance, best, 1e-3f);
        EXPECT_NEAR(r.height, height, 1e-3f);
        EXPECT_NEAR(r.halfWidth, width, 1e-3f);
    }
    // A road without points is allowed and answers as if none were in reach.
    EXPECT_TRUE(std::isinf(TerrainRoadQuery({}, 3.0f)({0, 0}).distance));
}

// Sections give full widths and the query half widths, so 12 m must come back as 6.
TEST(TerrainRoadQuery, TakesEveryRoadOfALevelWithItsWidths) {
    // A climbing main road that narrows, and a crossing arm over it at 40 m.
    RoadStrip main;
    main.path = Spline({0, 30, 0});
    main.path.LineTo({0, 40, 200});
    main.sections = {{0, 100, 12, 12}, {100, 200, 12, 6}};
    RoadStrip arm;
    arm.path = Spline({-100, 40, 150});
    arm.path.LineTo({100, 40, 150});
    arm.sections = {{0, 200, 8, 8}};
    TerrainRoadQuery road = TerrainRoadQuery::FromStrips({main, arm});
    struct Case {
        glm::vec2 at;
        float distance, height, halfWidth;
    } cases[] = {
        {{20, 50}, 20, 32.5f, 6},       // beside the wide start
        {{-3, 200}, 3, 40, 3},          // the narrow end
        {{-60, 160}, 10, 40, 4},        // beside the arm
        {{-20, 100}, 20, 35, 6},
    };
    for (const Case& c : cases) {
        RoadNearest r = road(c.at);
        EXPECT_NEAR(r.distance, c.distance, 0.05f) << c.at.x << "," << c.at.y;
        EXPECT_NEAR(r.height, c.height, 0.05f);
        EXPECT_NEAR(r.halfWidth, c.halfWidth, 0.15f);
    }
    // The low x comes from the arm and the high z, held in y, from the main road, so the bounds
    // have to span both strips. They follow the centre lines, with no width added.
    EXPECT_FLOAT_EQ(road.boundsMin().x, -100.0f);
    EXPECT_FLOAT_EQ(road.boundsMax().y, 200.0f);
}

}  // namespace
}  // namespace sky
