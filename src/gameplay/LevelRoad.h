#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "roads/RoadMesh.h"
#include "roads/Route.h"
#include "roads/TrackChain.h"

namespace sky {

// A level's road, laid from the chain of pieces its level file gives (`track`, as TrackFile reads
// it), and the driving line along it: the chain's centre line as a Route, with the speed to hold
// from the start of a piece on (`speeds`: [piece, m/s]) and the lane to move to there (`lanes`:
// [piece, metres right of the centre]), from piece `driveFrom` on. On Awake it reads the chain and makes the route, and fills
// the AutopilotPath on the same object from it, so the autopilot and the land (LevelLandscape) see
// the same line. The meshes and the collision are laid by Lay: LevelLandscape calls it once its
// ground is made, so the supports stand on that ground; without a landscape the road lays itself
// in Start with its supports going down to the lowest ground.
class LevelRoad : public Component {
public:
    nlohmann::json track;
    std::vector<glm::vec2> speeds;
    std::vector<glm::vec2> lanes;
    // The piece where the autopilot's line begins: the road before it is only there to be backed
    // onto, and a line that began there would count it as progress.
    int driveFrom = 0;
    // False for a road that is only looked at (the main menu's backdrop): nothing drives on it, so
    // it gets no collision mesh.
    bool drivable = true;

    static constexpr const char* kMeshPrefix = "level/road";

    static void Reflect(TypeBuilder<LevelRoad>& t);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Builds the meshes (drawn in chunks) and the collision mesh of the road and its side roads
    // under a child "Road". Once only.
    void Lay(const GroundHeight& ground);
    bool laid() const { return laid_; }

    const TrackChain* chain() const { return chain_ ? &*chain_ : nullptr; }
    std::shared_ptr<const Route> route() const { return route_; }
    // The main road and the crossroads' side roads, as the meshes are built from them.
    std::vector<RoadStrip> Strips() const;
    // Distance along the route where piece `i` begins.
    float PieceStart(size_t i) const;

private:
    std::optional<TrackChain> chain_;
    std::shared_ptr<const Route> route_;
    bool laid_ = false;
};

}  // namespace sky
