#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "engine/render/MeshLibrary.h"
#include "roads/ProfileSweep.h"
#include "roads/RoadMesh.h"
#include "roads/TrackChain.h"

namespace sky {
namespace {

// Where a vertical line through (x, z) meets the mesh, highest hit first; only triangles that
// face up count (the deck's top, not its underside).
std::optional<float> HeightOnMesh(const MeshData& m, float x, float z) {
    std::optional<float> best;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                  c = m.vertices[m.indices[i + 2]].position;
        glm::vec3 n = glm::cross(b - a, c - a);
        if (std::abs(n.y) < 1e-9f) continue;
        // Barycentric in the XZ plane.
        float d = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        float u = ((b.z - c.z) * (x - c.x) + (c.x - b.x) * (z - c.z)) / d;
        float v = ((c.z - a.z) * (x - c.x) + (a.x - c.x) * (z - c.z)) / d;
        if (u < -1e-6f || v < -1e-6f || u + v > 1 + 1e-6f) continue;
        float y = u * a.y + v * b.y + (1 - u - v) * c.y;
        if (!best || y > *best) best = y;
    }
    return best;
}

// The engine draws a triangle whose right-hand normal points away from the viewer: that normal
// must point down into the road for the top to be seen from above.
bool FacesAlong(const MeshData& m, size_t tri, glm::vec3 dir) {
    glm::vec3 a = m.vertices[m.indices[tri]].position, b = m.vertices[m.indices[tri + 1]].position,
              c = m.vertices[m.indices[tri + 2]].position;
    return glm::dot(glm::cross(b - a, c - a), dir) < 0.0f;
}

class RoadMeshTest : public ::testing::Test {
protected:
    TrackChain chain{Connector{{0, 20, 0}, 30.0f, 10.0f, 0.0f}};
    void SetUp() override {
        chain.Add(RoadPiece::Straight(20));
        chain.Add(RoadPiece::BankedTurn(90, 30, 12).Rise(3));
        chain.Add(RoadPiece::Ramp(20, -2).Width(6));
        chain.Add(RoadPiece::Jump(8, 10, -1));
        chain.Add(RoadPiece::SBend(30, 4));
        chain.Add(RoadPiece::Beam(12, 3));
    }
};

TEST_F(RoadMeshTest, CollisionMeshLiesOnTheDrawnSurfaceAndNotOverTheGap) {
    const RoadStrip& road = chain.road();
    // What is drawn of the deck: the textured asphalt and the painted cells beside it.
    MeshData surface = RoadMesh::Surface(road), collision = RoadMesh::Collision(road);
    AppendMesh(surface, RoadMesh::Markings(road));
    MeshLibrary lib;
    ASSERT_TRUE(lib.Add("test/road", surface));
    ASSERT_TRUE(lib.Add("test/road-collision", collision));
    int checked = 0;
    for (float s = 0.3f; s < road.path.length(); s += 3.7f) {
        Spline::Frame f = road.path.FrameAt(s);
        float half = road.WidthAt(s) * 0.5f;
        for (float across : {-0.93f, -0.4f, 0.0f, 0.55f, 0.97f}) {
            glm::vec3 p = f.position + f.right * (across * half);
            std::optional<float> hit = HeightOnMesh(collision, p.x, p.z);
            std::optional<float> seen = HeightOnMesh(surface, p.x, p.z);
            if (!road.HasDeckAt(s)) {
                EXPECT_FALSE(hit && *hit > p.y - 3.0f) << "collision over the gap at " << s;
                continue;
            }
            ASSERT_TRUE(hit && seen) << s << " " << across;
            EXPECT_NEAR(*hit, p.y, 0.01f) << s << " " << across;  // on the road's own surface
            EXPECT_NEAR(*hit, *seen, 1e-4f) << s << " " << across;  // exactly what is drawn
            ++checked;
        }
    }
    EXPECT_GT(checked, 50);
    // Nothing strays from the road: every vertex lies within the deck's width and depth of it.
    for (const MeshData* m : {&surface, &collision})
        for (size_t i = 0; i < m->vertices.size(); i += 5)
            ASSERT_LT(road.path.Closest(m->vertices[i].position).gap, 5.0f + 0.6f + 0.01f) << i;
}

TEST_F(RoadMeshTest, PiecesMeetOnSharedCrossSectionsAndTheTopFacesUp) {
    const RoadStrip& road = chain.road();
    std::vector<std::vector<float>> runs = RoadMesh::Rows(road);
    ASSERT_EQ(runs.size(), 2u);  // broken once, by the jump
    // Every join between pieces on the deck is a cross-section of the mesh.
    for (size_t i = 1; i < chain.pieces().size(); ++i) {
        float join = chain.PieceStart(i);
        if (!road.HasDeckAt(join - 0.01f) || !road.HasDeckAt(join + 0.01f)) continue;
        bool found = false;
        for (const auto& run : runs)
            for (float s : run) found |= std::abs(s - join) < 1e-4f;
        EXPECT_TRUE(found) << "piece " << i;
    }
    // The collision grid shares its vertices: a deck run of R rows and C columns has R*C top vertices
    // (and two under the edges) and no more, so neighbouring cells have the same edge, not two copies.
    // Its columns are those of the widest row, though the road narrows from 10 m to 6.
    MeshData collision = RoadMesh::Collision(road);
    EXPECT_EQ(collision.vertices.size(),
              runs[0].size() * (RoadMesh::Columns(10).size() + 2) + runs[1].size() * (RoadMesh::Columns(6).size() + 2));
    EXPECT_LT(RoadMesh::Columns(6).size(), RoadMesh::Columns(10).size());
    for (float w : {2.5f, 3.0f, 4.5f, 6.0f, 8.0f, 11.0f})
        EXPECT_EQ(RoadMesh::Columns(w, {}, true, 12.0f).size(), RoadMesh::Columns(12.0f).size()) << w;
    // The deck's top faces the sky through banks and slopes.
    MeshData surface = RoadMesh::Surface(road);
    AppendMesh(surface, RoadMesh::Markings(road));
    int up = 0, total = 0;
    for (size_t t = 0; t < surface.indices.size(); t += 3) {
        glm::vec3 n = surface.vertices[surface.indices[t]].normal;
        if (n.y < 0.9f) continue;  // sides, underside and ends
        ++total;
        up += FacesAlong(surface, t, n) ? 1 : 0;
    }
    EXPECT_GT(total, 100);
    EXPECT_EQ(up, total);
}

TEST(RoadMesh, PaintsKerbsLinesAndDashesWhereMarked) {
    RoadStrip road;
    road.path = Spline({0, 0, 0});
    road.path.LineTo({0, 0, 16});
    RoadSection plain;
    plain.to = 8;
    RoadSection bare = plain;
    bare.from = 8;
    bare.to = 16;
    bare.markings = false;
    road.sections = {plain, bare};
    RoadLook look;
    MeshData asphalt = RoadMesh::Surface(road, look), m = RoadMesh::Markings(road, look);
    // Plain asphalt goes to the textured mesh, white so the texture shows as it is; paint does not.
    for (const auto& v : asphalt.vertices) ASSERT_EQ(v.color, look.asphaltTint);
    AppendMesh(m, asphalt);
    auto colourAt = [&](float x, float z) {
        for (size_t t = 0; t < m.indices.size(); t += 3) {
            const auto& a = m.vertices[m.indices[t]];
            if (a.normal.y < 0.9f) continue;
            glm::vec3 lo = glm::min(a.position, glm::min(m.vertices[m.indices[t + 1]].position,
                                                         m.vertices[m.indices[t + 2]].position));
            glm::vec3 hi = glm::max(a.position, glm::max(m.vertices[m.indices[t + 1]].position,
                                                         m.vertices[m.indices[t + 2]].position));
            if (x > lo.x && x < hi.x && z > lo.z && z < hi.z) return a.color;
        }
        return glm::u8vec4(0);
    };
    struct Case { float x, z; glm::u8vec4 colour; };
    for (Case c : std::vector<Case>{{-4.9f, 0.5f, look.kerbRed}, {-4.9f, 1.5f, look.kerbWhite},
                                    {-4.45f, 0.5f, look.line}, {0.0f, 1.5f, look.line}, {0.0f, 4.5f, look.asphaltTint},
                                    {2.0f, 2.0f, look.asphaltTint}, {-4.9f, 9.5f, look.asphaltTint},
                                    {0.0f, 9.5f, look.asphaltTint}}) {
        EXPECT_EQ(colourAt(c.x, c.z), c.colour) << c.x << "," << c.z;
    }
}


// Distance along a ray to the nearest triangle of the mesh, either side facing.
std::optional<float> RayHit(const MeshData& m, glm::vec3 from, glm::vec3 dir) {
    std::optional<float> best;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                  c = m.vertices[m.indices[i + 2]].position;
        glm::vec3 e1 = b - a, e2 = c - a, p = glm::cross(dir, e2);
        float det = glm::dot(e1, p);
        if (std::abs(det) < 1e-9f) continue;
        glm::vec3 t0 = from - a;
        float u = glm::dot(t0, p) / det;
        glm::vec3 q = glm::cross(t0, e1);
        float v = glm::dot(dir, q) / det;
        float t = glm::dot(e2, q) / det;
        if (u < 0 || v < 0 || u + v > 1 || t < 0) continue;
        if (!best || t < *best) best = t;
    }
    return best;
}

RoadStrip StraightRoad(float length, RoadSection look) {
    RoadStrip road;
    road.path = Spline({0, 10, 0});
    road.path.LineTo({0, 10, length});
    look.from = 0;
    look.to = road.path.length();
    road.sections = {look};
    return road;
}

TEST(RoadMesh, BarriersStandAtTheEdgeAndAreSolidToTheBus) {
    struct Case { Barrier kind; float height; float from, to; };  // where the ray meets it, past the edge
    for (Case c : std::vector<Case>{{Barrier::ConcreteWall, 0.6f, 0.0f, 0.2f}, {Barrier::GuardRail, 0.6f, 0.0f, 0.05f},
                                    {Barrier::LowKerb, 0.1f, -0.01f, 0.01f}}) {
        RoadSection sec;
        sec.widthFrom = sec.widthTo = 8;
        sec.right = c.kind;
        RoadStrip road = StraightRoad(30, sec);
        MeshData barriers = RoadMesh::Barriers(road), collision = RoadMesh::Collision(road);
        for (const MeshData* m : {&barriers, &collision}) {
            std::optional<float> right = RayHit(*m, {0, 10 + c.height, 15}, {1, 0, 0});
            ASSERT_TRUE(right) << static_cast<int>(c.kind);
            EXPECT_GE(*right - 4.0f, c.from) << static_cast<int>(c.kind);
            EXPECT_LE(*right - 4.0f, c.to) << static_cast<int>(c.kind);
            // Only where asked: the left side is open.
            EXPECT_FALSE(RayHit(*m, {0, 10 + c.height, 15}, {-1, 0, 0})) << static_cast<int>(c.kind);
        }
    }
}

TEST(RoadMesh, SupportsReachTheGroundAndTunnelsCloseOverTheRoad) {
    RoadSection sec;
    sec.widthFrom = sec.widthTo = 6;
    RoadStrip road = StraightRoad(100, sec);
    // Ground at 2 m, rising over the last stretch above the deck: no pillar stands there.
    GroundHeight ground = [](float, float z) { return z > 75 ? 12.0f : 2.0f; };
    MeshData pillars = RoadMesh::Supports(road, ground);
    glm::vec3 lo, hi;
    pillars.Bounds(lo, hi);
    EXPECT_NEAR(lo.y, 2.0f - 0.5f, 1e-3f);         // sunk into the ground
    EXPECT_NEAR(hi.y, 10.0f - 0.6f + 0.05f, 1e-3f);  // up into the deck's underside
    EXPECT_LT(hi.z, 75.0f);
    EXPECT_TRUE(RayHit(pillars, {-5, 5, 12.5f}, {1, 0, 0}));  // the first of four, 25 m apart

    // The feet the ground is told to flatten are where the pillars stand, and chunks put them there too.
    std::vector<FlatSpot> feet = RoadMesh::SupportFeet(road);
    ASSERT_EQ(feet.size(), 4u);  // at 12, 36, 60 and 84 m
    for (size_t i = 0; i < feet.size(); ++i) EXPECT_NEAR(feet[i].center.y, 12.0f + 24.0f * i, 1e-3f);
    std::vector<RoadStrip> parts = RoadMesh::Split(road, 30.0f);
    EXPECT_EQ(parts.size(), 1u) << "a section is never cut";
    TrackChain chain({{0, 10, 0}, 0, 6});
    for (int i = 0; i < 5; ++i) chain.Add(RoadPiece::Straight(20));
    std::vector<glm::vec2> whole, chunked;
    for (const FlatSpot& f : RoadMesh::SupportFeet(chain.road())) whole.push_back(f.center);
    std::vector<RoadStrip> chunks = RoadMesh::Split(chain.road(), 45.0f);
    EXPECT_EQ(chunks.size(), 3u);  // two pieces, two pieces, one
    for (const RoadStrip& part : chunks)
        for (const FlatSpot& f : RoadMesh::SupportFeet(part)) chunked.push_back(f.center);
    EXPECT_EQ(chunked, whole);
    // The centre line for the ground: every 5 m and the end, with the half width.
    std::vector<glm::vec3> points;
    std::vector<float> halves;
    road.Centreline(5.0f, points, halves);
    ASSERT_EQ(points.size(), 21u);
    EXPECT_NEAR(points.back().z, 100.0f, 1e-3f);
    EXPECT_FLOAT_EQ(halves[7], 3.0f);

    sec.tunnel = true;
    sec.supports = Supports::None;
    RoadStrip tunnel = StraightRoad(40, sec);
    EXPECT_TRUE(RoadMesh::Supports(tunnel, ground).vertices.empty());
    MeshData shell = RoadMesh::Tunnel(tunnel), collision = RoadMesh::Collision(tunnel);
    for (const MeshData* m : {&shell, &collision}) {
        std::optional<float> roof = RayHit(*m, {0, 10.5f, 20}, {0, 1, 0});
        ASSERT_TRUE(roof);
        EXPECT_GT(*roof, 5.0f);  // room for a bus
        std::optional<float> wall = RayHit(*m, {0, 11, 20}, {1, 0, 0});
        ASSERT_TRUE(wall);
        EXPECT_NEAR(*wall, 3.3f, 0.01f);  // just outside the road's edge
    }
}


TEST(ProfileSweep, ThinningDropsStationsOnlyWhereTheShapeStaysPut) {
    // 40 m straight, then a quarter circle of radius 30, a station every metre.
    std::vector<SweepStation> st;
    for (int i = 0; i <= 40; ++i) st.push_back({{0, 0, float(i)}, {1, 0, 0}, {0, 1, 0}, float(i)});
    for (int i = 1; i <= 47; ++i) {
        float a = i / 30.0f;
        st.push_back({{30 - 30 * std::cos(a), 0, 40 + 30 * std::sin(a)}, {std::cos(a), 0, -std::sin(a)}, {0, 1, 0},
                      40.0f + i});
    }
    std::vector<SweepStation> thin = ThinStations(st, 1.0f);
    // The straight keeps one station every 8 m at most; the bend keeps every one of its own.
    size_t onStraight = 0;
    for (const SweepStation& s : thin) onStraight += s.distance < 40.0f ? 1 : 0;
    EXPECT_LE(onStraight, 6u);
    EXPECT_EQ(thin.size() - onStraight, 48u);
    // Between kept stations every dropped one lies within the tolerance of the straight between.
    size_t k = 0;
    for (const SweepStation& s : st) {
        while (k + 1 < thin.size() && thin[k + 1].distance < s.distance) ++k;
        const SweepStation& a = thin[k];
        const SweepStation& b = thin[std::min(k + 1, thin.size() - 1)];
        float u = b.distance > a.distance ? (s.distance - a.distance) / (b.distance - a.distance) : 0.0f;
        EXPECT_LT(glm::length(a.base + (b.base - a.base) * u - s.base), 0.0031f) << s.distance;
    }
    EXPECT_EQ(thin.front().distance, 0.0f);
    EXPECT_EQ(thin.back().distance, 87.0f);
}

}  // namespace
}  // namespace sky
