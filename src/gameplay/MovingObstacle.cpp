#include "gameplay/MovingObstacle.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "gameplay/LevelRoad.h"

namespace sky {

void MovingObstacle::Reflect(TypeBuilder<MovingObstacle>& t) {
    t.Field("offset", &MovingObstacle::offset)
        .Field("period", &MovingObstacle::period)
        .Field("piece", &MovingObstacle::piece)
        .Field("at", &MovingObstacle::at)
        .Field("along", &MovingObstacle::along)
        .Field("lane", &MovingObstacle::lane)
        .Field("speed", &MovingObstacle::speed);
}

void MovingObstacle::Awake() { home_ = transform().localPosition; }

glm::vec3 MovingObstacle::PositionAt(double seconds) const {
    // A period of zero or less would divide by zero; such a block simply stands still.
    if (!(period > 0.0f)) return home_;
    double phase = std::sin(2.0 * M_PI * seconds / static_cast<double>(period));
    return home_ + offset * static_cast<float>(phase);
}

bool MovingObstacle::FindRoute() {
    looked_ = true;
    const LevelRoad* road = nullptr;
    for (GameObject* o = gameObject().parent(); o && !road; o = o->parent()) road = o->GetComponent<LevelRoad>();
    if (!road || !road->route()) {
        Log("MovingObstacle: " + gameObject().name + " has no level road to move along");
        return false;
    }
    // Its own stretch of the level's centre line, so it turns back at the ends of that stretch.
    const Spline& line = road->route()->path();
    const float from = std::clamp(road->PieceStart(static_cast<size_t>(std::max(piece, 0))) + at, 0.0f, line.length());
    const float to = std::min(from + along, line.length());
    Spline stretch(line.PositionAt(from));
    const int steps = std::max(1, static_cast<int>(std::ceil((to - from) / 2.0f)));
    for (int i = 1; i <= steps; ++i) stretch.LineTo(line.PositionAt(from + (to - from) * static_cast<float>(i) / steps));
    auto route = std::make_shared<Route>(stretch);
    route->SetSpeed(0.0f, speed);
    route->SetLane(0.0f, lane, 0.0f);  // in its lane from the first metre
    follower_ = RouteFollower(route, RouteFollower::AtEnd::Reverse);
    return true;
}

void MovingObstacle::FixedUpdate() {
    // Moved with the physics steps so the trigger volume and the drawn block never disagree.
    elapsed_ += Engine::kFixedStep;
    if (!(along > 0.0f)) {
        transform().localPosition = PositionAt(elapsed_);
        return;
    }
    // The level's road is read when the level is switched on, after its blocks wake.
    if (!looked_ && !FindRoute()) return;
    if (!follower_.route()) return;
    follower_.Advance(Engine::kFixedStep);
    Spline::Frame f = follower_.frame();
    transform().SetPosition(f.position + glm::vec3(0.0f, 0.5f * transform().lossyScale().y, 0.0f));
}

}  // namespace sky
