#include "roads/Landscape.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/TextureLibrary.h"
#include "roads/DistanceLod.h"
#include "roads/ProceduralTextures.h"

namespace sky {

namespace {

Color Mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

PlacementRule Rule(SceneryKind kind, float density) {
    PlacementRule r;
    r.kind = kind;
    r.density = density;
    return r;
}

LandscapePreset GreenHills() {
    LandscapePreset p;
    p.name = "hills";
    TerrainParams& t = p.terrain;
    t.baseHeight = 4.0f;
    t.hillAmplitude = 38.0f;
    t.hillWavelength = 420.0f;
    t.ridgeAmplitude = 18.0f;
    t.ridgeWavelength = 600.0f;
    t.horizonRise = 90.0f;
    t.horizonStart = 380.0f;
    t.water = true;
    t.waterLevel = -6.0f;
    t.palette.low = {0.22f, 0.36f, 0.14f};
    t.palette.high = {0.34f, 0.46f, 0.19f};
    t.palette.rock = {0.50f, 0.47f, 0.42f};
    t.palette.shore = {0.55f, 0.54f, 0.40f};  // a muddy bank, not a beach
    t.palette.shoreBand = 1.2f;
    t.palette.patch = {0.52f, 0.50f, 0.27f};  // hay meadows
    t.palette.patchAmount = 0.7f;
    t.palette.variation = 0.2f;
    p.lake = true;
    p.waterColor = {0.20f, 0.36f, 0.38f, 0.84f};
    // Woods on the hills with meadows between, and a few trees standing alone.
    PlacementRule broadleaf = Rule(SceneryKind::Broadleaf, 9.0f);
    broadleaf.clumping = 0.9f;
    broadleaf.scale = {1.0f, 1.5f};
    PlacementRule conifer = Rule(SceneryKind::Conifer, 4.0f);
    conifer.clumping = 0.85f;
    conifer.scale = {1.0f, 1.6f};
    PlacementRule lone = Rule(SceneryKind::Broadleaf, 0.6f);
    lone.scale = {1.1f, 1.6f};
    PlacementRule bush = Rule(SceneryKind::Bush, 4.0f);
    bush.castShadows = false;
    PlacementRule rock = Rule(SceneryKind::Rock, 0.8f);
    rock.maxSlopeDegrees = 40.0f;
    PlacementRule house = Rule(SceneryKind::House, 0.35f);
    house.minRoadDistance = 18.0f;
    house.maxSlopeDegrees = 12.0f;
    house.spacing = 2.0f;
    PlacementRule sign = Rule(SceneryKind::Sign, 0.08f);
    sign.minRoadDistance = 6.0f;
    sign.maxRoadDistance = 40.0f;
    sign.faceRoad = true;
    p.scenery = {house, sign, broadleaf, conifer, lone, rock, bush};
    p.fogColor = {0.74f, 0.83f, 0.90f, 1};
    p.fogDensity = 0.0022f;
    p.skyHorizon = {0.74f, 0.85f, 0.95f, 1};
    p.skyGround = {0.34f, 0.42f, 0.28f, 1};
    return p;
}

LandscapePreset MountainPass() {
    LandscapePreset p;
    p.name = "mountains";
    TerrainParams& t = p.terrain;
    t.baseHeight = 0.0f;
    t.hillAmplitude = 22.0f;
    t.hillWavelength = 380.0f;
    t.ridgeAmplitude = 95.0f;
    t.ridgeWavelength = 430.0f;
    t.ridgeOctaves = 5;
    t.horizonRise = 260.0f;
    t.horizonStart = 140.0f;
    t.palette.low = {0.36f, 0.46f, 0.26f};
    t.palette.high = {0.46f, 0.47f, 0.33f};
    t.palette.rock = {0.46f, 0.45f, 0.45f};
    t.palette.rockSlope = 0.78f;
    t.palette.snowLine = 42.0f;
    t.palette.patch = {0.42f, 0.42f, 0.36f};  // scree
    t.palette.patchAmount = 0.5f;
    PlacementRule conifer = Rule(SceneryKind::Conifer, 8.0f);
    conifer.clumping = 0.6f;
    conifer.maxHeight = 34.0f;
    conifer.maxSlopeDegrees = 35.0f;
    PlacementRule snowy = Rule(SceneryKind::SnowyConifer, 6.0f);
    snowy.clumping = 0.5f;
    snowy.minHeight = 28.0f;
    snowy.maxSlopeDegrees = 35.0f;
    PlacementRule rock = Rule(SceneryKind::Rock, 2.5f);
    rock.maxSlopeDegrees = 50.0f;
    rock.scale = {0.8f, 2.2f};
    PlacementRule dead = Rule(SceneryKind::DeadTree, 0.4f);
    PlacementRule chalet = Rule(SceneryKind::House, 0.12f);
    chalet.minRoadDistance = 20.0f;
    chalet.maxSlopeDegrees = 10.0f;
    chalet.spacing = 2.0f;
    PlacementRule sign = Rule(SceneryKind::Sign, 0.06f);
    sign.maxRoadDistance = 35.0f;
    sign.faceRoad = true;
    p.scenery = {chalet, sign, rock, conifer, snowy, dead};
    p.fogColor = {0.78f, 0.84f, 0.92f, 1};
    p.fogDensity = 0.0016f;
    p.skyHorizon = {0.78f, 0.86f, 0.96f, 1};
    p.skyGround = {0.45f, 0.47f, 0.50f, 1};
    return p;
}

LandscapePreset DesertCanyon() {
    LandscapePreset p;
    p.name = "canyon";
    TerrainParams& t = p.terrain;
    t.baseHeight = 0.0f;
    t.hillAmplitude = 30.0f;
    t.hillWavelength = 330.0f;
    t.ridgeAmplitude = 60.0f;
    t.ridgeWavelength = 480.0f;
    t.terraceStep = 11.0f;
    t.horizonRise = 70.0f;
    t.horizonStart = 380.0f;
    t.carveSlope = 0.9f;  // steep canyon walls beside the road
    t.palette.low = {0.80f, 0.62f, 0.42f};
    t.palette.high = {0.72f, 0.46f, 0.30f};
    t.palette.rock = {0.62f, 0.38f, 0.26f};
    t.palette.rockSlope = 0.82f;
    t.palette.variation = 0.16f;
    t.palette.patch = {0.86f, 0.72f, 0.50f};  // pale blown sand
    t.palette.patchAmount = 0.6f;
    PlacementRule cactus = Rule(SceneryKind::Cactus, 1.8f);
    cactus.maxSlopeDegrees = 15.0f;
    PlacementRule rock = Rule(SceneryKind::Rock, 3.0f);
    rock.maxSlopeDegrees = 55.0f;
    rock.scale = {0.7f, 2.0f};
    rock.tint = {1.0f, 0.74f, 0.56f, 1};  // the canyon's red sandstone
    PlacementRule dead = Rule(SceneryKind::DeadTree, 0.5f);
    PlacementRule bush = Rule(SceneryKind::Bush, 1.2f);
    bush.castShadows = false;
    bush.scale = {0.5f, 0.9f};
    PlacementRule sign = Rule(SceneryKind::Sign, 0.06f);
    sign.maxRoadDistance = 35.0f;
    sign.faceRoad = true;
    p.scenery = {sign, rock, cactus, dead, bush};
    p.fogColor = {0.90f, 0.80f, 0.66f, 1};
    p.fogDensity = 0.0018f;
    p.skyHorizon = {0.93f, 0.84f, 0.70f, 1};
    p.skyGround = {0.55f, 0.40f, 0.28f, 1};
    return p;
}

LandscapePreset Harbour() {
    LandscapePreset p;
    p.name = "harbour";
    TerrainParams& t = p.terrain;
    t.baseHeight = 3.0f;
    t.hillAmplitude = 16.0f;
    t.hillWavelength = 380.0f;
    t.ridgeAmplitude = 6.0f;
    t.horizonRise = 60.0f;
    t.horizonStart = 450.0f;
    t.tilt = 0.06f;  // the direction is set across the road, so the road crosses the coast
    t.water = true;
    t.waterLevel = 0.0f;
    t.palette.low = {0.36f, 0.50f, 0.24f};
    t.palette.high = {0.44f, 0.54f, 0.28f};
    t.palette.shore = {0.78f, 0.72f, 0.55f};
    t.palette.shoreBand = 4.0f;
    t.palette.patch = {0.48f, 0.52f, 0.27f};
    t.palette.patchAmount = 0.5f;
    p.waterColor = {0.15f, 0.33f, 0.45f, 0.86f};
    PlacementRule warehouse = Rule(SceneryKind::Warehouse, 0.8f);
    warehouse.maxHeight = 7.0f;
    warehouse.maxSlopeDegrees = 8.0f;
    warehouse.minRoadDistance = 3.0f;
    PlacementRule house = Rule(SceneryKind::House, 1.2f);
    house.minHeight = 3.0f;
    house.maxSlopeDegrees = 12.0f;
    house.minRoadDistance = 8.0f;
    house.spacing = 1.6f;
    PlacementRule palm = Rule(SceneryKind::Palm, 2.0f);
    palm.maxHeight = 6.0f;
    PlacementRule tree = Rule(SceneryKind::Broadleaf, 2.5f);
    tree.clumping = 0.6f;
    tree.minHeight = 5.0f;
    PlacementRule boat = Rule(SceneryKind::Boat, 0.5f);
    boat.onWater = true;
    boat.minRoadDistance = 2.0f;
    boat.spacing = 2.5f;
    boat.castShadows = false;
    PlacementRule lamp = Rule(SceneryKind::LampPost, 0.8f);
    lamp.maxRoadDistance = 80.0f;
    lamp.maxHeight = 8.0f;
    lamp.castShadows = false;
    PlacementRule sign = Rule(SceneryKind::Sign, 0.06f);
    sign.maxRoadDistance = 35.0f;
    sign.faceRoad = true;
    p.scenery = {warehouse, house, sign, boat, palm, lamp, tree};
    p.fogColor = {0.76f, 0.84f, 0.90f, 1};
    p.fogDensity = 0.0022f;
    p.skyHorizon = {0.76f, 0.86f, 0.95f, 1};
    p.skyGround = {0.30f, 0.42f, 0.50f, 1};
    return p;
}

LandscapePreset CityRooftops() {
    LandscapePreset p;
    p.name = "city";
    TerrainParams& t = p.terrain;
    t.baseHeight = -2.0f;
    t.hillAmplitude = 3.0f;
    t.hillWavelength = 600.0f;
    t.horizonRise = 0.0f;
    t.roadClearance = 6.0f;
    t.carveSlope = 0.2f;
    t.palette.low = {0.34f, 0.34f, 0.36f};
    t.palette.high = {0.38f, 0.38f, 0.40f};
    t.palette.variation = 0.05f;
    t.palette.patch = {0.27f, 0.27f, 0.29f};
    t.palette.patchAmount = 0.6f;
    PlacementRule block = Rule(SceneryKind::CityBlock, 5.0f);
    block.gridSpacing = 48.0f;
    block.minRoadDistance = -60.0f;  // the road runs over the rooftops
    block.maxSlopeDegrees = 20.0f;
    block.scale = {0.95f, 1.05f};
    block.spacing = 1.0f;
    PlacementRule lamp = Rule(SceneryKind::LampPost, 5.0f);
    lamp.gridSpacing = 48.0f;
    lamp.gridOffset = {0.11f, 0.11f};
    lamp.minRoadDistance = -60.0f;
    lamp.castShadows = false;
    PlacementRule tree = Rule(SceneryKind::Broadleaf, 3.0f);
    tree.gridSpacing = 16.0f;
    tree.minRoadDistance = -60.0f;
    tree.scale = {0.6f, 0.8f};
    p.scenery = {block, lamp, tree};
    p.sceneryMargin = 200.0f;
    p.fogColor = {0.70f, 0.74f, 0.80f, 1};
    p.fogDensity = 0.0026f;
    p.skyHorizon = {0.72f, 0.78f, 0.86f, 1};
    p.skyGround = {0.30f, 0.30f, 0.32f, 1};
    return p;
}

// Where a lake of that radius lies beside the road and partly under it, so the road runs along
// its shore: the candidate nearest the middle of the road's box whose distance to the road is
// between a third and two thirds of the radius. The box's middle when there is none.
glm::vec2 LakeBesideTheRoad(const RoadQuery& road, glm::vec2 lo, glm::vec2 hi, float radius) {
    const glm::vec2 middle = 0.5f * (lo + hi);
    glm::vec2 best = middle;
    float bestScore = 1e30f;
    const int n = 32;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            glm::vec2 p = lo + (hi - lo) * glm::vec2(static_cast<float>(i), static_cast<float>(j)) / static_cast<float>(n);
            RoadNearest r = road ? road(p) : RoadNearest{};
            if (!std::isfinite(r.distance) || r.distance < radius * 0.35f || r.distance > radius * 0.7f) continue;
            float score = glm::length(p - middle);
            if (score < bestScore) {
                bestScore = score;
                best = p;
            }
        }
    return best;
}

}  // namespace

const char* LandscapeName(LandscapeKind kind) {
    static const char* const kNames[] = {"hills", "mountains", "canyon", "harbour", "city"};
    auto i = static_cast<size_t>(kind);
    return i < std::size(kNames) ? kNames[i] : "hills";
}

LandscapePreset MakeLandscapePreset(LandscapeKind kind) {
    LandscapePreset p;
    switch (kind) {
        case LandscapeKind::MountainPass: p = MountainPass(); break;
        case LandscapeKind::DesertCanyon: p = DesertCanyon(); break;
        case LandscapeKind::Harbour: p = Harbour(); break;
        case LandscapeKind::CityRooftops: p = CityRooftops(); break;
        default: p = GreenHills(); break;
    }
    p.kind = kind;
    return p;
}

Landscape::Landscape(LandscapeKind kind, RoadQuery road, glm::vec2 roadMin, glm::vec2 roadMax, LandscapeOptions options)
    : Landscape(MakeLandscapePreset(kind), std::move(road), roadMin, roadMax, std::move(options)) {}

Landscape::Landscape(LandscapePreset preset, RoadQuery road, glm::vec2 roadMin, glm::vec2 roadMax,
                     LandscapeOptions options)
    : preset_(std::move(preset)), road_(std::move(road)), options_(std::move(options)), roadMin_(roadMin), roadMax_(roadMax) {
    TerrainParams& t = preset_.terrain;
    t.seed = options_.seed * 7919u + static_cast<uint32_t>(preset_.kind);
    t.focusMin = roadMin_;
    t.focusMax = roadMax_;
    t.center = 0.5f * (roadMin_ + roadMax_);
    glm::vec2 extent = roadMax_ - roadMin_;
    t.size = std::max(extent.x, extent.y) + 2.0f * options_.margin;
    if (t.tilt != 0.0f && glm::dot(t.tiltDirection, t.tiltDirection) == 0.0f)
        t.tiltDirection = extent.x >= extent.y ? glm::vec2(0, 1) : glm::vec2(1, 0);
    if (preset_.lake) {
        const float radius = 120.0f;
        glm::vec2 at = LakeBesideTheRoad(road_, roadMin_ - glm::vec2(radius), roadMax_ + glm::vec2(radius), radius);
        t.basins.push_back({at, {radius, radius * 0.7f}, 14.0f, t.waterLevel});
    }
    terrain_ = std::make_shared<Terrain>(t, road_);
}

const std::vector<SceneryPlacement>& Landscape::Placements() {
    if (!placed_) {
        SceneryArea area;
        area.min = roadMin_ - glm::vec2(preset_.sceneryMargin);
        area.max = roadMax_ + glm::vec2(preset_.sceneryMargin);
        area.seed = options_.seed * 31u + 5u;
        placements_ = PlaceScenery(*terrain_, road_, preset_.scenery, area);
        placed_ = true;
    }
    return placements_;
}

void Landscape::LayGround(Engine& engine, GameObject& ground) const {
    // Each chunk in its levels of detail, the coarser ones from these distances (metres from the
    // eye to the chunk): the ground near the road keeps its finest cells, the far hills need few.
    // No chunk is drawn coarser than the far ring around the track already is, so the mountains'
    // outline against the sky stays as it was made. A chunk's meshes are made as the eye comes
    // near enough to need them and dropped once it is well away: most of the finest ground is
    // seen from afar at any moment, and its full meshes would be most of the level's memory.
    static const float kFrom[Terrain::kDetailLevels - 1] = {140.0f, 360.0f};
    constexpr int kCoarsestStep = 4;
    auto* lod = ground.AddComponent<DistanceLod>();
    const float skirt = terrain_->SkirtDepth();
    const auto& chunks = terrain_->chunks();
    const float cell = terrain_->params().cellSize;
    const glm::vec2 corner = terrain_->params().center - glm::vec2(terrain_->params().size * 0.5f);
    // ChunkMesh needs nothing but the terrain, which the makers keep: not the road query, which
    // goes with the level's set-up.
    std::shared_ptr<const Terrain> terrain = terrain_;
    for (size_t i = 0; i < chunks.size(); ++i) {
        const Terrain::Chunk& c = chunks[i];
        std::vector<std::string> names;
        for (int l = 0; l < Terrain::kDetailLevels; ++l) {
            if (l > 0 && (terrain_->LodOf(i, l) != l || (c.step << l) > kCoarsestStep)) break;
            names.push_back(options_.meshPrefix + "ground/" + std::to_string(i) + (l ? "/" + std::to_string(l) : ""));
        }
        GameObject* obj = engine.CreateObject("Chunk" + std::to_string(i), &ground);
        auto* mr = obj->AddComponent<MeshRenderer>();
        mr->texture = preset_.groundTexture;
        mr->castShadows = false;
        const float side = static_cast<float>(c.cells * c.step) * cell;
        const glm::vec2 middle = corner + glm::vec2(c.origin) * cell + glm::vec2(side * 0.5f);
        const float rise = 0.5f * (c.maxHeight - c.minHeight);
        lod->Add(*mr, {middle.x, 0.5f * (c.minHeight + c.maxHeight), middle.y},
                 std::sqrt(0.5f * side * side + rise * rise), names,
                 std::vector<float>(std::begin(kFrom), std::begin(kFrom) + static_cast<long>(names.size()) - 1),
                 [terrain, i, skirt](size_t level) { return terrain->ChunkMesh(i, static_cast<int>(level), skirt); });
    }
    // Nothing is made yet: the level is often built before its camera stands where it will look
    // from, and the component's first LateUpdate, before anything is drawn, makes what it sees.
}

GameObject* Landscape::Build(Engine& engine, GameObject& parent) {
    std::vector<std::string> textures;
    for (const std::string& t : {preset_.groundTexture, preset_.waterTexture})
        if (!t.empty()) textures.push_back(t);
    ProceduralTextures::Add(engine.textures(), textures);
    GameObject* root = engine.CreateObject("Landscape", &parent);
    GameObject* ground = engine.CreateObject("Ground", root);
    LayGround(engine, *ground);
    if (terrain_->params().water) {
        std::string name = options_.meshPrefix + "water";
        engine.meshes().Add(name, terrain_->WaterMesh());
        GameObject* water = engine.CreateObject("Water", root);
        auto* mr = water->AddComponent<MeshRenderer>();
        mr->mesh = name;
        mr->texture = preset_.waterTexture;
        mr->color = preset_.waterColor;
        mr->castShadows = false;
    }
    if (options_.scenery) SpawnScenery(engine, *engine.CreateObject("Scenery", root), Placements());
    return root;
}

namespace {

// Each sky's look before any landscape tinted it, so that the next level's landscape starts again
// from the sky the scene gave and not from the last level's tint.
SkyLook UntintedLook(SkyMaterial& sky) {
    static std::vector<std::pair<Ref<SkyMaterial>, SkyLook>> seen;
    std::erase_if(seen, [](const auto& e) { return !e.first; });
    for (const auto& [ref, look] : seen)
        if (ref.get() == &sky) return look;
    seen.emplace_back(&sky, sky.Look());
    return sky.Look();
}

}  // namespace

void Landscape::ApplyLook(SkyMaterial& sky) const {
    const SkyLook base = UntintedLook(sky);
    const float share = base.storm ? 0.3f : 0.6f;
    // The sky's own fog density says how thick the weather is; the landscape's says how far one
    // sees on a clear day there.
    const float weather = base.fogDensity / SkyLook{}.fogDensity;
    sky.fogColor = Mix(base.fogColor, preset_.fogColor, share);
    sky.fogDensity = preset_.fogDensity * std::max(weather, 1.0f);
    sky.horizon = Mix(base.horizon, preset_.skyHorizon, share * 0.7f);
    sky.ground = Mix(base.ground, preset_.skyGround, share);
}

GameObject* BuildLandscape(Engine& engine, LandscapeKind kind, const RoadQuery& road, glm::vec2 roadMin,
                           glm::vec2 roadMax, GameObject& parent, LandscapeOptions options) {
    Landscape land(kind, road, roadMin, roadMax, std::move(options));
    return land.Build(engine, parent);
}

}  // namespace sky
