/*
 * Turns a level's track data into a route, an autopilot line and finally road meshes. Loading
 * checks the data, Awake builds the chain and route and fills the AutopilotPath, and Lay makes the
 * meshes once the ground height is known. Lay runs at most once, called either from outside with
 * real ground or by Start as a fallback. Without a chain the later steps do nothing.
 */
#include "gameplay/LevelRoad.h"

#include <algorithm>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshLibrary.h"
#include "gameplay/AutopilotPath.h"
#include "roads/RoadObjects.h"
#include "roads/TrackFile.h"

namespace sky {

namespace {

// Metres between the points handed to the autopilot: close enough that the line follows the
// tightest hairpin, far enough that the land's road query stays quick.
constexpr float kPathStep = 5.0f;
// The autopilot's line runs just above the surface, where the bus's middle is.
constexpr float kPathLift = 0.2f;

// Replaces the list rather than adding to it, and throws at the first malformed mark. The mark [3,
// 12.5] is stored as (3.0, 12.5), the piece number being cast back to an index in Awake.
void LoadMarks(std::vector<glm::vec2>& out, const Json& j) {
    if (!j.is_array()) detail::WrongType("list of [piece, value]", j);
    out.clear();
    for (size_t i = 0; i < j.size(); ++i) {
        const Json& e = j[i];
        if (!e.is_array() || e.size() != 2 || !e[0].is_number_integer() || !e[1].is_number() || e[0].get<int>() < 0)
            throw FieldError("mark " + std::to_string(i) + ": expected [piece, value], got " + e.dump());
        out.emplace_back(static_cast<float>(e[0].get<int>()), e[1].get<float>());
    }
}

}  // namespace

void LevelRoad::Reflect(TypeBuilder<LevelRoad>& t) {
    t.Custom(
         "track", "track of pieces",
         [](LevelRoad& r, const Json& j, LoadContext&) {
             std::string error;
             // This parse only checks the data, so a bad track is reported as an error of this
             // field. Awake parses the kept JSON again to get the chain.
             if (!ReadTrack(j, &error)) throw FieldError(error);
             r.track = j;
         },
         [](LevelRoad& d, const LevelRoad& s, const CloneMap&) { d.track = s.track; })
        .Custom(
            "speeds", "list of [piece, speed]", [](LevelRoad& r, const Json& j, LoadContext&) { LoadMarks(r.speeds, j); },
            [](LevelRoad& d, const LevelRoad& s, const CloneMap&) { d.speeds = s.speeds; })
        .Custom(
            "lanes", "list of [piece, offset]", [](LevelRoad& r, const Json& j, LoadContext&) { LoadMarks(r.lanes, j); },
            [](LevelRoad& d, const LevelRoad& s, const CloneMap&) { d.lanes = s.lanes; })
        .Field("driveFrom", &LevelRoad::driveFrom)
        .Field("drivable", &LevelRoad::drivable);
}

// Piece numbers come from the level file and may be too large, so they are capped at the piece
// count. Before the chain exists the answer is 0.
float LevelRoad::PieceStart(size_t i) const {
    if (!chain_) return 0.0f;
    return chain_->PieceStart(std::min(i, chain_->pieces().size()));
}

std::vector<RoadStrip> LevelRoad::Strips() const {
    if (!chain_) return {};
    std::vector<RoadStrip> roads = {chain_->road()};
    for (RoadStrip& side : chain_->sideRoads()) roads.push_back(std::move(side));
    return roads;
}

void LevelRoad::Awake() {
    if (chain_ || track.is_null()) return;
    std::string error;
    chain_ = ReadTrack(track, &error);
    if (!chain_) {
        gameObject().engine().ReportLoadError(gameObject().name + ": " + error);
        return;
    }
    // Speeds and lanes are set while the route can still be changed; route_ then shares it as
    // const.
    auto route = std::make_shared<Route>(chain_->road().path);
    for (const glm::vec2& m : speeds) route->SetSpeed(PieceStart(static_cast<size_t>(m.x)), m.y);
    for (const glm::vec2& m : lanes) route->SetLane(PieceStart(static_cast<size_t>(m.x)), m.y);
    route_ = route;

    AutopilotPath* path = gameObject().GetComponent<AutopilotPath>();
    if (!path) path = gameObject().AddComponent<AutopilotPath>();
    // The path may already hold points, and these are replaced, not extended.
    path->points.clear();
    // Sample's points lie every kPathStep metres from the route's start.
    const float from = PieceStart(static_cast<size_t>(std::max(driveFrom, 0)));
    // If driveFrom begins at 12 metres, the samples at 0, 5 and 10 are dropped and the line starts
    // at 15. The small tolerance keeps a sample lying right on the start despite rounding, and the
    // last sample is kept whatever driveFrom says.
    const std::vector<glm::vec4> line = route_->Sample(kPathStep);
    for (size_t i = 0; i < line.size(); ++i)
        if (static_cast<float>(i) * kPathStep >= from - 1e-3f || i + 1 == line.size())
            path->points.push_back({glm::vec3(line[i]) + glm::vec3(0.0f, kPathLift, 0.0f), line[i].w});
}

// This has an effect only if nobody called Lay before, so a landscape has to do so ahead of Start.
void LevelRoad::Start() {
    if (!laid_) Lay([](float, float) { return RoadLook{}.lowestGround; });
}

void LevelRoad::Lay(const GroundHeight& ground) {
    // Without a chain laid_ stays false, which also keeps OnDestroy from removing meshes this road
    // never made.
    if (laid_ || !chain_) return;
    laid_ = true;
    Engine& engine = gameObject().engine();
    // One level's road at a time, as with its land.
    engine.meshes().RemoveWithPrefix(std::string(kMeshPrefix) + "/");
    PlaceRoads(engine, kMeshPrefix, Strips(), ground, {}, 150.0f, "Road", &gameObject(), drivable);
}

void LevelRoad::OnDestroy() {
    // The added slash limits the removal to names below "level/road/", not others that merely
    // begin with "level/road".
    if (laid_) gameObject().engine().meshes().RemoveWithPrefix(std::string(kMeshPrefix) + "/");
}

}  // namespace sky
