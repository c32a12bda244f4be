#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// A hazard block that swings back and forth across the road: from its placed position out to
// +offset and -offset and back once every `period` seconds of game time, so it stops with the
// game when paused and slows down behind the level-complete panel.
class MovingObstacle : public Component {
public:
    glm::vec3 offset{0.0f};
    float period = 3.0f;

    static void Reflect(TypeBuilder<MovingObstacle>& t);

    void Awake() override;
    void FixedUpdate() override;

    // The local position at `seconds` of game time since the level started.
    glm::vec3 PositionAt(double seconds) const;

private:
    glm::vec3 home_{0.0f};
    double elapsed_ = 0.0;
};

}  // namespace sky
