/*
 * Chooses where scenery stands, then builds the objects. PlaceScenery takes the rules in order and
 * tries random spots for each, dropping those that fail the tests for groves, height, water,
 * slope, road or spacing. What passes claims a footprint that later tries of all rules must
 * respect, so earlier rules get first pick of the ground. The result is plain data, which
 * SpawnScenery turns into child objects of one parent, sharing meshes by name and handing those
 * with a lighter far look to the parent's DistanceLod.
 */
#include "roads/Scenery.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "roads/DistanceLod.h"
#include "roads/Noise.h"

namespace sky {

namespace {

constexpr float kDegrees = 57.2957795f;
// From this far (metres from the eye to the thing) scenery shows its light look: a tree there is
// some fifty pixels tall, its crown's facets smaller than its shading.
constexpr float kFarLookFrom = 90.0f;

// Footprints already claimed, in buckets of a fixed size.
class Claims {
public:
    bool Free(glm::vec2 p, float r) const {
        // The search must reach the centre of the largest claim so far, not just the nearest
        // buckets: a radius of 4 against a largest claim of 20 gives ceil(24 / 16) = 2 buckets
        // each way.
        int reach = static_cast<int>(std::ceil((r + maxRadius_) / kBucket));
        glm::ivec2 c = Cell(p);
        for (int y = c.y - reach; y <= c.y + reach; ++y)
            for (int x = c.x - reach; x <= c.x + reach; ++x) {
                auto it = buckets_.find(Key(x, y));
                if (it == buckets_.end()) continue;
                for (const glm::vec3& o : it->second)
                    if (glm::length(glm::vec2(o.x, o.y) - p) < r + o.z) return false;
            }
        return true;
    }
    void Add(glm::vec2 p, float r) {
        glm::ivec2 c = Cell(p);
        buckets_[Key(c.x, c.y)].push_back({p.x, p.y, r});
        maxRadius_ = std::max(maxRadius_, r);
    }

private:
    static constexpr float kBucket = 16.0f;
    static glm::ivec2 Cell(glm::vec2 p) { return glm::ivec2(glm::floor(p / kBucket)); }
    // The cast to uint32_t stops a negative y from spreading its sign bits over x's half of the
    // key.
    static int64_t Key(int x, int y) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(y); }
    std::unordered_map<int64_t, std::vector<glm::vec3>> buckets_;
    float maxRadius_ = 0.0f;
};

const char* ObjectName(SceneryKind kind) {
    static const char* const kNames[] = {"Conifer", "SnowyConifer", "Broadleaf", "Palm", "DeadTree",
                                         "Bush", "Cactus", "Rock", "House", "Tower", "CityBlock",
                                         "Warehouse", "LampPost", "Sign", "Boat"};
    // The table is indexed by the enum's value, so its order has to follow SceneryKind.
    auto i = static_cast<size_t>(kind);
    return i < std::size(kNames) ? kNames[i] : "Scenery";
}

}  // namespace

std::vector<SceneryPlacement> PlaceScenery(const Terrain& terrain, const RoadQuery& road,
                                           const std::vector<PlacementRule>& rules, const SceneryArea& area) {
    std::vector<SceneryPlacement> out;
    Claims claims;
    const TerrainParams& tp = terrain.params();
    // An area with max below min shrinks to nothing and gets no tries.
    glm::vec2 extent = glm::max(area.max - area.min, glm::vec2(0.0f));
    const float hectares = extent.x * extent.y / 10000.0f;
    for (size_t ri = 0; ri < rules.size(); ++ri) {
        const PlacementRule& rule = rules[ri];
        // Each rule has its own random stream, seeded by the area and the rule's index, so
        // changing one rule's density leaves the others' draws alone; reordering the rules does
        // not.
        noise::Random rng((static_cast<uint64_t>(area.seed) << 20) ^ (ri * 0x9E37u + 1u));
        // The steepest slope allowed, as the least upward part of the ground's normal: 30 degrees
        // gives 0.866.
        const float minNormalY = std::cos(rule.maxSlopeDegrees / kDegrees);
        // Groves leave about half the ground bare; try more often to keep the density asked for.
        const int tries = static_cast<int>(std::ceil(rule.density * hectares / (1.0f - 0.5f * rule.clumping)));
        // A failed try is not repeated, so the density is an upper aim. At 50 per hectare, 4
        // hectares and a clumping of 1 make 400 tries.
        for (int t = 0; t < tries; ++t) {
            // The draws come before the tests, so a rejected try uses up as many numbers as a kept
            // one and changing a limit does not reshuffle the tries after it.
            glm::vec2 p = area.min + glm::vec2(rng.Uniform(), rng.Uniform()) * extent;
            float scale = rng.Range(rule.scale.x, rule.scale.y);
            int variant = rng.Index(SceneryMeshes::kVariants);
            float yaw = rng.Range(0.0f, 360.0f);
            float clump = rng.Uniform();
            if (rule.gridSpacing > 0.0f) {
                // Snaps to the grid: with a spacing of 20 and an offset of 0.5, 47 goes to 50.
                // Several tries can land on the same spot.
                p = (glm::floor(p / rule.gridSpacing) + rule.gridOffset) * rule.gridSpacing;
                yaw = 90.0f * static_cast<float>(rng.Index(4));
            }
            if (rule.clumping > 0.0f) {
                float grove = noise::Fbm(p / 140.0f, 3, area.seed + 71u * static_cast<uint32_t>(ri)) * 0.5f + 0.5f;
                // Clumping blends from keeping every try (0) to following the groves alone (1),
                // where a grove value of 0.5 keeps about half.
                float keep = glm::mix(1.0f, glm::smoothstep(0.35f, 0.65f, grove), rule.clumping);
                if (clump > keep) continue;
            }
            float ground = terrain.Height(p.x, p.y);
            if (ground < rule.minHeight || ground > rule.maxHeight) continue;
            if (rule.onWater) {
                // Floating things need at least 1.5 m of water under them; the branch below keeps
                // the rest 0.3 m above the waterline.
                if (!tp.water || ground > tp.waterLevel - 1.5f) continue;
            } else {
                if (tp.water && ground < tp.waterLevel + 0.3f) continue;
                if (terrain.Normal(p.x, p.y).y < minNormalY) continue;
            }
            RoadNearest near = road ? road(p) : RoadNearest{};
            // Taller variants first are tried down to the lowest, so buildings the road passes over
            // still stand, just lower.
            bool placed = false;
            for (int v = variant; v >= 0 && !placed; --v) {
                SceneryShape shape = SceneryMeshes::Shape(rule.kind, v);
                float radius = shape.radius * scale;
                // The gap between the road's edge and the footprint's: 20 m from the centre line,
                // less a half width of 5 and a radius of 4, leaves 11. Below zero they overlap,
                // which takes a negative minRoadDistance to get past the next test.
                float edge = near.distance - near.halfWidth - radius;
                // The minimum is measured to the footprint's edge, the maximum to its centre.
                if (edge < rule.minRoadDistance || near.distance - near.halfWidth > rule.maxRoadDistance) break;
                float base = rule.onWater ? tp.waterLevel : ground;
                if (!rule.onWater && radius > 3.0f) {
                    // A big footprint on a slope: stand on its lowest corner, the rest sunk in.
                    for (glm::vec2 d : {glm::vec2(1, 1), glm::vec2(-1, 1), glm::vec2(1, -1), glm::vec2(-1, -1)}) {
                        glm::vec2 q = p + d * (radius * 0.6f);
                        base = std::min(base, terrain.Height(q.x, q.y));
                    }
                }
                // Being too tall for the road overhead is the one failure that goes on to a lower
                // variant; the other two end the try. With the base at 0, the road at 12 and a
                // clearance of 2, anything over 10 m is refused.
                if (edge < 0.0f && base + shape.height * scale > near.height - area.roadClearance) continue;
                if (!claims.Free(p, radius * rule.spacing)) break;
                float facing = yaw;
                if (rule.faceRoad && std::isfinite(near.distance) && road) {
                    // Step toward lower distance to find the road's side, and turn the front (+Z) to it.
                    glm::vec2 g(road(p + glm::vec2(1, 0)).distance - road(p - glm::vec2(1, 0)).distance,
                                road(p + glm::vec2(0, 1)).distance - road(p - glm::vec2(0, 1)).distance);
                    // Distance growing toward +X means the road lies toward -X, and the yaw comes
                    // out as -90. Where the distance is level in both directions there is no side
                    // to face, and the random yaw stays.
                    if (glm::dot(g, g) > 1e-6f) facing = std::atan2(-g.x, -g.y) * kDegrees;
                }
                claims.Add(p, radius * rule.spacing);
                out.push_back({rule.kind, v, {p.x, base, p.y}, facing, scale, radius, rule.castShadows, rule.tint});
                placed = true;
            }
        }
    }
    return out;
}

int SpawnScenery(Engine& engine, GameObject& parent, const std::vector<SceneryPlacement>& placements) {
    MeshLibrary& meshes = engine.meshes();
    auto* lod = parent.GetComponent<DistanceLod>();
    if (!lod) lod = parent.AddComponent<DistanceLod>();
    int made = 0;
    for (const SceneryPlacement& p : placements) {
        std::string name = SceneryMeshes::MeshName(p.kind, p.variant);
        std::string far = SceneryMeshes::MeshName(p.kind, p.variant, true);
        // The first placement of a kind and variant builds its mesh and settles whether a far look
        // exists; later ones just find both by name.
        if (!meshes.Find(name)) {
            meshes.Add(name, SceneryMeshes::Make(p.kind, p.variant));
            // Only a far look that saves much is worth the switch.
            MeshData light = SceneryMeshes::Make(p.kind, p.variant, true);
            // The far look is kept below 60% of the full index count: 900 indices need fewer than
            // 540.
            if (light.indices.size() * 10 < meshes.Find(name)->data.indices.size() * 6) meshes.Add(far, std::move(light));
        }
        GameObject* obj = engine.CreateObject(ObjectName(p.kind), &parent);
        Transform& t = obj->transform();
        t.localPosition = p.position;
        t.SetLocalEulerAngles({0.0f, p.yawDegrees, 0.0f});
        t.localScale = glm::vec3(p.scale);
        auto* mr = obj->AddComponent<MeshRenderer>();
        mr->mesh = name;
        mr->castShadows = p.castShadows;
        mr->color = p.tint;
        if (meshes.Find(far)) {
            // Distance is taken from halfway up, and the size is the larger of the radius and half
            // the height, so a 40 m tower with a 10 m radius counts as 20.
            const float height = SceneryMeshes::Shape(p.kind, p.variant).height * p.scale;
            lod->Add(*mr, p.position + glm::vec3(0.0f, 0.5f * height, 0.0f), std::max(p.radius, 0.5f * height),
                     {name, far}, {kFarLookFrom});
        }
        ++made;
    }
    return made;
}

}  // namespace sky
