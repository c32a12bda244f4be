/*
 * Builds the ground and scenery around a level's driving line once, and fits the road onto it.
 * Awake turns the AutopilotPath's points into a road query, shapes the land from it, lets
 * LevelRoad lay its deck on that ground and only then builds the land. The path must therefore
 * hold its points before this component wakes.
 */
#include "gameplay/LevelLandscape.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/SkyMaterial.h"
#include "gameplay/AutopilotPath.h"
#include "gameplay/LevelManager.h"
#include "gameplay/LevelRoad.h"
#include "roads/Landscape.h"
#include "roads/TerrainRoadQuery.h"

namespace sky {

void LevelLandscape::Reflect(TypeBuilder<LevelLandscape>& t) {
    t.Field("kind", &LevelLandscape::kind).Field("seed", &LevelLandscape::seed).Field("roadWidth", &LevelLandscape::roadWidth);
}

namespace {
// Leaves *out alone when no name matches, so the caller's green hills stand.
bool KindNamed(const std::string& name, LandscapeKind* out) {
    for (int i = 0; i < static_cast<int>(LandscapeKind::Count); ++i)
        if (name == LandscapeName(static_cast<LandscapeKind>(i))) {
            *out = static_cast<LandscapeKind>(i);
            return true;
        }
    return false;
}
}  // namespace

void LevelLandscape::Awake() {
    if (built_) return;
    built_ = true;
    LandscapeKind k = LandscapeKind::GreenHills;
    if (!KindNamed(kind, &k)) Log("LevelLandscape: no landscape called \"" + kind + "\", laying green hills");
    const AutopilotPath* path = gameObject().GetComponent<AutopilotPath>();
    if (!path || path->points.size() < 2) {
        Log("LevelLandscape: " + gameObject().name + " has no driving line to lay the land around");
        return;
    }
    std::vector<glm::vec3> line;
    line.reserve(path->points.size());
    for (const AutopilotPath::Point& p : path->points) line.push_back(p.position);
    // The query takes half the width: a road 10 metres wide reaches 5 metres to each side of the
    // line.
    TerrainRoadQuery road(line, roadWidth * 0.5f);
    LandscapeOptions options;
    options.seed = static_cast<uint32_t>(seed);
    options.meshPrefix = kMeshPrefix;
    Engine& engine = gameObject().engine();
    // One level's land at a time: whatever an earlier level left is dropped before this one's.
    engine.meshes().RemoveWithPrefix(kMeshPrefix);
    Landscape land(k, road, road.boundsMin(), road.boundsMax(), options);
    // The road's supports stand on this ground: level it under their feet first.
    if (LevelRoad* deck = gameObject().GetComponent<LevelRoad>(); deck && deck->chain()) {
        for (const RoadStrip& s : deck->Strips()) land.Flatten(RoadMesh::SupportFeet(s));
        // The lambda borrows the local land, so it must not be kept after Lay returns.
        deck->Lay([&land](float x, float z) { return land.GroundHeight(x, z); });
    }
    land.Build(engine, gameObject());
    if (LevelManager* lm = LevelManager::Instance.get())
        for (SkyMaterial* sky : {lm->Sky1.get(), lm->Sky2.get(), lm->Sky3.get()})
            if (sky) land.ApplyLook(*sky);
}

void LevelLandscape::OnDestroy() {
    // A level that never woke must not clear the prefix, since it is shared and the meshes under
    // it may belong to the level being played.
    if (built_) gameObject().engine().meshes().RemoveWithPrefix(kMeshPrefix);
}

}  // namespace sky
