#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "roads/RouteFollower.h"

namespace sky {

// A hazard block that moves with game time, so it stops with the game when paused and slows down
// behind the level-complete panel. Two ways:
//  - swinging: from its placed position out to +offset and -offset and back once every `period`
//    seconds;
//  - shuttling (`along` > 0): up and down `along` metres of its level's road (the LevelRoad's
//    route on the level's root) at `speed` m/s, from `at` metres into piece `piece`, `lane` metres
//    right of the centre line, its bottom on the deck.
class MovingObstacle : public Component {
public:
    glm::vec3 offset{0.0f};
    float period = 3.0f;
    int piece = 0;
    float at = 0.0f;
    float along = 0.0f;
    float lane = 0.0f;
    float speed = 4.0f;

    static void Reflect(TypeBuilder<MovingObstacle>& t);

    void Awake() override;
    void FixedUpdate() override;

    // The local position at `seconds` of game time since the level started (a swinging block).
    glm::vec3 PositionAt(double seconds) const;
    // The route a shuttling block follows, once it has found its level's road (else null).
    const Route* route() const { return follower_.route(); }

private:
    bool FindRoute();

    glm::vec3 home_{0.0f};
    double elapsed_ = 0.0;
    RouteFollower follower_;
    bool looked_ = false;
};

}  // namespace sky
