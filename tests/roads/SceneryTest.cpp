/*
 * Checks scenery from single meshes up to objects in a scene. PlaceScenery turns a terrain, a road
 * query, rules and an area into a list of placements, and SpawnScenery turns that list into
 * children of one root object that share meshes. The placement checks ask the terrain and the road
 * query again at each position, so they test the result and not the placer's own bookkeeping.
 * Three tests build their own Land, which holds the common terrain, road and rules. The last steps
 * cover the lighter meshes used at a distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "roads/DistanceLod.h"
#include "roads/Scenery.h"
#include "roads/TerrainRoadQuery.h"

namespace sky {
namespace {

TEST(SceneryMeshes, EveryVariantIsASmallValidMeshWoundClockwiseFromOutside) {
    MeshLibrary lib;
    for (int k = 0; k < static_cast<int>(SceneryKind::Count); ++k) {
        for (int v = 0; v < SceneryMeshes::kVariants; ++v) {
            auto kind = static_cast<SceneryKind>(k);
            SCOPED_TRACE(SceneryMeshes::MeshName(kind, v));
            MeshData m = SceneryMeshes::Make(kind, v);
            ASSERT_FALSE(m.indices.empty());
            EXPECT_TRUE(lib.Add(SceneryMeshes::MeshName(kind, v), m));
            // Three indices make a triangle; city blocks get a larger budget than the other kinds.
            EXPECT_LT(m.indices.size() / 3, kind == SceneryKind::CityBlock ? 2500u : 800u) << "too many triangles";
            int against = 0;
            for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
                const auto &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]], &c = m.vertices[m.indices[t + 2]];
                glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
                // The cross product is the right-hand normal, which points inward when a triangle
                // is wound clockwise from outside. It must therefore oppose the summed vertex
                // normals, and a positive dot product marks a triangle wound the wrong way. A
                // triangle with no area gives zero and isn't counted.
                if (glm::dot(face, a.normal + b.normal + c.normal) > 0.0f) ++against;
            }
            EXPECT_EQ(against, 0);
            SceneryShape shape = SceneryMeshes::Shape(kind, v);
            EXPECT_GT(shape.radius, 0.2f);
            EXPECT_GT(shape.height, 0.5f);
        }
    }
}

// Steep hills with a lake and a road across; the rules below ask for what the checks then verify.
struct Land {
    // Declared before terrain because members are built in order and terrain is handed a reference
    // to this one. A copied Land would have a terrain still tied to the first one's road.
    TerrainRoadQuery road{{{-150, 30, -150}, {150, 30, 150}}, 5.0f};
    Terrain terrain{[] {
                        TerrainParams p;
                        p.seed = 4;
                        p.size = 700;
                        p.hillAmplitude = 40;
                        p.hillWavelength = 200;
                        p.baseHeight = 5;
                        p.water = true;
                        p.waterLevel = 0;
                        p.basins = {{{-120, 100}, {70, 70}, 25}};
                        p.focusMin = {-200, -200};
                        p.focusMax = {200, 200};
                        return p;
                    }(),
                    std::cref(road)};
    SceneryArea area{{-250, -250}, {250, 250}, 11, 4.0f};
    // One rule for each kind: the placement test finds the rule for an object by its kind alone,
    // so a second rule for the same kind would never be looked up.
    std::vector<PlacementRule> rules = [] {
        PlacementRule trees;
        trees.kind = SceneryKind::Conifer;
        trees.density = 30;
        trees.minRoadDistance = 10;
        trees.maxRoadDistance = 120;
        trees.maxSlopeDegrees = 20;
        trees.clumping = 0.5f;
        PlacementRule rocks;
        rocks.kind = SceneryKind::Rock;
        rocks.density = 10;
        rocks.minRoadDistance = 2;
        rocks.maxSlopeDegrees = 45;
        PlacementRule boats;
        boats.kind = SceneryKind::Boat;
        boats.density = 5;
        boats.onWater = true;
        return std::vector<PlacementRule>{trees, rocks, boats};
    }();
};

TEST(Scenery, PlacementKeepsToTheRulesDistanceFromTheRoadSlopeWaterAndNoOverlap) {
    Land f;
    auto placed = PlaceScenery(f.terrain, std::cref(f.road), f.rules, f.area);
    std::map<SceneryKind, int> count;
    for (size_t i = 0; i < placed.size(); ++i) {
        const SceneryPlacement& p = placed[i];
        // The result is used without a check for end, which holds as long as each placed kind has
        // a rule in the list.
        const PlacementRule& rule = *std::find_if(f.rules.begin(), f.rules.end(), [&](auto& r) { return r.kind == p.kind; });
        ++count[p.kind];
        glm::vec2 xz(p.position.x, p.position.z);
        RoadNearest r = f.road(xz);
        // Measured from the road's edge, not its centre line, so it is negative over the road
        // itself. The lower limit holds for the object's whole circle, the upper one only for its
        // centre: a tree of radius 2 with a minimum of 10 needs an edge distance of at least 12.
        float edge = r.distance - r.halfWidth;
        EXPECT_GE(edge - p.radius, rule.minRoadDistance - 1e-3f);
        EXPECT_LE(edge, rule.maxRoadDistance + 1e-3f);
        if (p.kind == SceneryKind::Boat) {
            EXPECT_FLOAT_EQ(p.position.y, 0.0f);
            EXPECT_TRUE(f.terrain.IsUnderWater(xz.x, xz.y));
        } else {
            EXPECT_FALSE(f.terrain.IsUnderWater(xz.x, xz.y));
            // The upward part of a unit normal is the cosine of the slope, so a gentler slope
            // gives a larger value. The trees' 20 degrees ask for at least 0.94, the rocks' 45 for
            // 0.71.
            EXPECT_GE(f.terrain.Normal(xz.x, xz.y).y, std::cos(glm::radians(rule.maxSlopeDegrees)) - 1e-4f);
            // Only an upper bound: an object may be sunk into the ground but not hang above it.
            EXPECT_LE(p.position.y, f.terrain.Height(xz.x, xz.y) + 1e-3f) << "floating";
        }
        // Looking only at earlier placements tests each pair once. Objects are treated as circles
        // seen from above, across all kinds.
        for (size_t j = 0; j < i; ++j)
            EXPECT_GE(glm::distance(xz, glm::vec2(placed[j].position.x, placed[j].position.z)),
                      p.radius + placed[j].radius - 1e-3f)
                << "overlap";
    }
    // Without these minimum counts an empty or sparse result would pass the loop above.
    EXPECT_GT(count[SceneryKind::Conifer], 50);
    EXPECT_GT(count[SceneryKind::Rock], 20);
    EXPECT_GT(count[SceneryKind::Boat], 3);
}

TEST(Scenery, TheSameSeedPlacesTheSameAndAnotherSeedElsewhere) {
    Land f;
    auto a = PlaceScenery(f.terrain, std::cref(f.road), f.rules, f.area);
    auto b = PlaceScenery(f.terrain, std::cref(f.road), f.rules, f.area);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].position, b[i].position);
        EXPECT_EQ(a[i].variant, b[i].variant);
        EXPECT_EQ(a[i].yawDegrees, b[i].yawDegrees);
    }
    // The seed was 11; nothing else in the area changes, so a different first position comes from
    // the seed alone.
    f.area.seed = 12;
    auto c = PlaceScenery(f.terrain, std::cref(f.road), f.rules, f.area);
    ASSERT_FALSE(c.empty());
    EXPECT_NE(a.front().position, c.front().position);
}

TEST(Scenery, BuildingsTheRoadPassesOverKeepTheirRoofsBelowIt) {
    TerrainRoadQuery road({{-200, 28, 0}, {200, 28, 0}}, 5.0f);
    TerrainParams p;
    p.size = 600;
    p.hillAmplitude = 2;
    p.roadClearance = 6;
    Terrain terrain(p, std::cref(road));
    PlacementRule blocks;
    blocks.kind = SceneryKind::CityBlock;
    blocks.density = 10;
    blocks.gridSpacing = 48;
    // A negative minimum lets blocks reach under the road: one of radius 20 centred on the line
    // has an edge distance less radius of about -25, still above -60.
    blocks.minRoadDistance = -60;
    SceneryArea area{{-200, -150}, {200, 150}, 3, 4.0f};
    auto placed = PlaceScenery(terrain, std::cref(road), {blocks}, area);
    int under = 0;
    std::set<int> variants;
    for (const SceneryPlacement& s : placed) {
        EXPECT_FLOAT_EQ(std::fmod(s.yawDegrees, 90.0f), 0.0f);
        // Centres sit in the middle of 48 m cells. fmod keeps the sign of its first argument, so
        // 960, which is 20 cells, is added to make it positive: x = -24 becomes 936, which leaves
        // 24.
        EXPECT_NEAR(std::fmod(s.position.x + 960.0f, 48.0f), 24.0f, 1e-3f);
        RoadNearest r = road({s.position.x, s.position.z});
        // The block's circle reaches beneath the road. Its roof is the base plus the shape's
        // height times the placement's scale, and must stay 4 m under the road's 28, at 24 or
        // lower.
        if (r.distance - r.halfWidth - s.radius < 0) {
            ++under;
            EXPECT_LE(s.position.y + SceneryMeshes::Shape(s.kind, s.variant).height * s.scale, 28.0f - 4.0f + 1e-3f);
        }
        variants.insert(s.variant);
    }
    // Makes sure the roof check above ran on several blocks.
    EXPECT_GT(under, 4);
    EXPECT_GT(variants.size(), 1u);
}

TEST(Scenery, SpawnedObjectsShareOneMeshPerVariant) {
    Land f;
    auto placed = PlaceScenery(f.terrain, std::cref(f.road), f.rules, f.area);
    Engine engine{EngineOptions{}};
    GameObject* root = engine.CreateObject("Level");
    EXPECT_EQ(SpawnScenery(engine, *root, placed), static_cast<int>(placed.size()));
    std::set<std::string> names;
    for (const auto& child : root->children()) {
        auto* mr = child->GetComponent<MeshRenderer>();
        ASSERT_NE(mr, nullptr);
        ASSERT_NE(engine.meshes().Find(mr->mesh), nullptr);
        names.insert(mr->mesh);
    }
    // Three rules give three kinds, so however many objects are spawned they use at most this many
    // meshes.
    EXPECT_LE(names.size(), 3u * SceneryMeshes::kVariants);
    EXPECT_EQ(root->child(0)->transform().position(), placed[0].position);

    // Seen from far away the trees and rocks take their light look; boats, flat-sided already, keep theirs.
    auto* lod = root->GetComponent<DistanceLod>();
    ASSERT_NE(lod, nullptr);
    // Several kilometres outside the 500 m area, so every object is far from the viewpoint. Apply
    // changes the mesh name in the renderers, which is why the names are read afresh below.
    lod->Apply({5000, 0, 5000});
    int light = 0;
    for (const auto& child : root->children()) {
        const std::string& mesh = child->GetComponent<MeshRenderer>()->mesh;
        ASSERT_NE(engine.meshes().Find(mesh), nullptr) << mesh;
        const bool far = mesh.ends_with("/far");
        light += far;
        // Checks both directions: a boat must not have the far mesh, and everything else must.
        EXPECT_EQ(far, child->name != "Boat") << mesh;
    }
    EXPECT_GT(light, 10);
}

// The far look is the same thing with fewer faces: as tall and as wide, far fewer triangles.
TEST(SceneryMeshes, TheLightLookKeepsTheOutlineWithFewerTriangles) {
    for (SceneryKind kind : {SceneryKind::Broadleaf, SceneryKind::Conifer, SceneryKind::Bush, SceneryKind::Rock}) {
        SCOPED_TRACE(SceneryMeshes::KindName(kind));
        const MeshData full = SceneryMeshes::Make(kind, 1), light = SceneryMeshes::Make(kind, 1, true);
        // Under 60 percent of the triangles, in whole numbers to avoid division: 300 indices in
        // the full mesh allow at most 177 in the light one.
        EXPECT_LT(light.indices.size() * 10, full.indices.size() * 6);
        glm::vec3 lo, hi, llo, lhi;
        full.Bounds(lo, hi);
        light.Bounds(llo, lhi);
        // The tolerances scale with the full mesh, so bushes and tall trees are held to the same
        // proportion: 20 percent of the height and 25 percent of the width along x.
        EXPECT_NEAR(lhi.y, hi.y, 0.2f * hi.y);
        EXPECT_NEAR(lhi.x - llo.x, hi.x - lo.x, 0.25f * (hi.x - lo.x));
    }
}

}  // namespace
}  // namespace sky
