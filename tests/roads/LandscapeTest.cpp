/*
 * Builds landscapes around a made-up road and checks their ground, water, scenery, level of
 * detail, repeatability and effect on the sky. Track() feeds a TerrainRoadQuery, which supplies
 * the bounds and is handed over with std::cref, not copied, so it is declared before the
 * landscapes that use it. Build hangs the objects under a level object, and an engine frame must
 * run before the ground meshes can be looked up. Heights and placements can be read from a
 * Landscape without building it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/TextureLibrary.h"
#include "roads/DistanceLod.h"
#include "roads/Landscape.h"
#include "roads/TerrainRoadQuery.h"

namespace sky {
namespace {

// A track's worth of road: 500 m of bends at 35 m, climbing to 45 m.
std::vector<glm::vec3> Track() {
    std::vector<glm::vec3> pts;
    // The 51 points lie 10 m apart in z, both ends included. The sine covers 6 of its 6.28
    // radians, so the road swings to both sides; at i = 25, t is 0.5 and the point is about (12.7,
    // 40, 250).
    for (int i = 0; i <= 50; ++i) {
        float t = static_cast<float>(i) / 50.0f;
        pts.push_back({90.0f * std::sin(t * 6.0f), 35.0f + 10.0f * t, 500.0f * t});
    }
    return pts;
}

TEST(Landscape, EachOfTheFiveBuildsGroundWaterAndSceneryAroundTheRoad) {
    TerrainRoadQuery road(Track(), 5.0f);
    // Running up to Count takes in a kind added before it without a change here.
    for (int k = 0; k < static_cast<int>(LandscapeKind::Count); ++k) {
        auto kind = static_cast<LandscapeKind>(k);
        SCOPED_TRACE(LandscapeName(kind));
        // A new engine for each kind, so meshes and textures left by the last one cannot satisfy
        // the lookups.
        Engine engine{EngineOptions{}};
        GameObject* level = engine.CreateObject("Level1");
        Landscape land(kind, std::cref(road), road.boundsMin(), road.boundsMax());
        GameObject* root = land.Build(engine, *level);
        ASSERT_NE(root, nullptr);
        engine.Frame(1.0 / 60.0);  // the ground's meshes are made for the first frame that draws them

        GameObject* ground = root->Find("Ground");
        ASSERT_NE(ground, nullptr);
        ASSERT_GT(ground->childCount(), 10);
        for (const auto& chunk : ground->children()) {
            auto* mr = chunk->GetComponent<MeshRenderer>();
            ASSERT_NE(engine.meshes().Find(mr->mesh), nullptr) << mr->mesh;
            // A chunk may go without a texture, but one that names a texture must find it in the
            // library.
            if (!mr->texture.empty()) {
                EXPECT_NE(engine.textures().Find(mr->texture), nullptr) << mr->texture;
            }
        }
        GameObject* water = root->Find("Water");
        EXPECT_EQ(water != nullptr, land.preset().terrain.water);
        if (water) {
            EXPECT_LT(water->GetComponent<MeshRenderer>()->color.a, 1.0f);
        }
        EXPECT_GT(root->Find("Scenery")->childCount(), 40);

        // The ground keeps clear of the road all along it, and the road's box is covered.
        for (const glm::vec3& p : Track())
            EXPECT_LE(land.GroundHeight(p.x, p.z), p.y - land.preset().terrain.roadClearance + 1e-3f);
        // The terrain is a square about its centre, so an edge lies half the size away. It must
        // reach at least 500 m past the road's box, checked at the low x edge and the high y edge.
        const TerrainParams& tp = land.terrain().params();
        EXPECT_LE(tp.center.x - tp.size / 2, road.boundsMin().x - 500.0f);
        EXPECT_GE(tp.center.y + tp.size / 2, road.boundsMax().y + 500.0f);

        // The level's meshes go with the level.
        engine.meshes().RemoveWithPrefix("level/");
        // Ground meshes are named level/land/ground/ and the chunk's index, so removing the level/
        // prefix takes them along.
        EXPECT_EQ(engine.meshes().Find("level/land/ground/0"), nullptr);
    }
}

// Seen from afar the ground near the track takes coarser chunks; the far ring, coarse already and
// the outline against the sky, keeps its own.
TEST(Landscape, TheGroundTakesCoarserChunksFromAfarButNotTheFarRing) {
    TerrainRoadQuery road(Track(), 5.0f);
    LandscapeOptions wide;
    wide.margin = 2500.0f;  // rings of every size out to the edge
    wide.scenery = false;
    Engine engine{EngineOptions{}};
    Landscape land(LandscapeKind::MountainPass, std::cref(road), road.boundsMin(), road.boundsMax(), wide);
    GameObject* ground = land.Build(engine, *engine.CreateObject("Level1"))->Find("Ground");
    engine.Frame(1.0 / 60.0);
    auto* lod = ground->GetComponent<DistanceLod>();
    ASSERT_NE(lod, nullptr);
    // 100 km off along both x and z is far beyond the switching distances, so a chunk that has a
    // coarser mesh must now show it.
    lod->Apply({1e5f, 0, 1e5f});
    int coarser = 0, kept = 0;
    const auto& chunks = land.terrain().chunks();
    // The loop pairs child i with chunk i, which holds only while there is one child per chunk.
    ASSERT_EQ(ground->childCount(), static_cast<int>(chunks.size()));
    for (size_t i = 0; i < chunks.size(); ++i) {
        const std::string& mesh = ground->child(static_cast<int>(i))->GetComponent<MeshRenderer>()->mesh;
        ASSERT_NE(engine.meshes().Find(mesh), nullptr) << mesh;
        // The full mesh has the bare index as the end of its name; a different name therefore
        // means a coarser version.
        const bool whole = mesh == "level/land/ground/" + std::to_string(i);
        if (chunks[i].step >= 8) EXPECT_TRUE(whole) << mesh;
        coarser += !whole;
        kept += chunks[i].step >= 8;
    }
    // Both counts are needed: with no coarser chunks, or none of step 8 or more, the loop would
    // pass without proving anything.
    EXPECT_GT(coarser, 10);
    EXPECT_GT(kept, 10);
}

TEST(Landscape, TheSameSeedBuildsTheSameLand) {
    TerrainRoadQuery road(Track(), 5.0f);
    Landscape a(LandscapeKind::GreenHills, std::cref(road), road.boundsMin(), road.boundsMax());
    Landscape b(LandscapeKind::GreenHills, std::cref(road), road.boundsMin(), road.boundsMax());
    LandscapeOptions other;
    other.seed = 2;
    Landscape c(LandscapeKind::GreenHills, std::cref(road), road.boundsMin(), road.boundsMax(), other);
    // Exact equality is meant, as the same inputs go through the same arithmetic. The third land
    // differs in nothing but its seed.
    EXPECT_EQ(a.GroundHeight(120, 80), b.GroundHeight(120, 80));
    EXPECT_NE(a.GroundHeight(120, 80), c.GroundHeight(120, 80));
    ASSERT_EQ(a.Placements().size(), b.Placements().size());
    // The last placement is compared along with the count, as a sequence that drifted apart on the
    // way is likely to show at its end.
    EXPECT_EQ(a.Placements().back().position, b.Placements().back().position);
}

TEST(Landscape, EachLandscapeTintsTheSkyFromItsOwnLookNotTheLastLevels) {
    TerrainRoadQuery road(Track(), 5.0f);
    Engine engine{EngineOptions{}};
    auto* storm = engine.CreateObject("Sky3")->AddComponent<SkyMaterial>();
    storm->storm = true;
    storm->fogDensity = 0.009f;
    storm->fogColor = {0.37f, 0.40f, 0.45f, 1};
    Landscape canyon(LandscapeKind::DesertCanyon, std::cref(road), road.boundsMin(), road.boundsMax());
    Landscape city(LandscapeKind::CityRooftops, std::cref(road), road.boundsMin(), road.boundsMax());
    canyon.ApplyLook(*storm);
    // Saved by value after the first canyon pass, as the reference for the later ones.
    const SkyLook first = storm->Look();
    EXPECT_GT(first.fogDensity, canyon.preset().fogDensity) << "rain keeps its thicker air";
    // Another landscape in between and then the canyon twice: if a pass worked from the current
    // look and not the sky's own, the fog would move further from its 0.009 with each call and
    // miss the saved value.
    city.ApplyLook(*storm);
    canyon.ApplyLook(*storm);
    canyon.ApplyLook(*storm);
    EXPECT_FLOAT_EQ(storm->fogDensity, first.fogDensity);
    EXPECT_EQ(storm->fogColor, first.fogColor);
    EXPECT_EQ(storm->horizon, first.horizon);
}

}  // namespace
}  // namespace sky
