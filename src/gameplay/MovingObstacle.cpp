#include "gameplay/MovingObstacle.h"

#include <cmath>

#include "engine/core/Engine.h"

namespace sky {

void MovingObstacle::Reflect(TypeBuilder<MovingObstacle>& t) {
    t.Field("offset", &MovingObstacle::offset).Field("period", &MovingObstacle::period);
}

void MovingObstacle::Awake() { home_ = transform().localPosition; }

glm::vec3 MovingObstacle::PositionAt(double seconds) const {
    // A period of zero or less would divide by zero; such a block simply stands still.
    if (!(period > 0.0f)) return home_;
    double phase = std::sin(2.0 * M_PI * seconds / static_cast<double>(period));
    return home_ + offset * static_cast<float>(phase);
}

void MovingObstacle::FixedUpdate() {
    // Moved with the physics steps so the trigger volume and the drawn block never disagree.
    elapsed_ += Engine::kFixedStep;
    transform().localPosition = PositionAt(elapsed_);
}

}  // namespace sky
