#pragma once
#include <memory>

#include <glm/glm.hpp>

#include "roads/Route.h"

namespace sky {

// Goes along a route by distance. Two uses:
//  - carried: Advance(dt) moves it at the route's speed (a moving obstacle, a boat, a tram);
//  - tracking: Track(position) finds where something driving freely is (the autopilot's bus), and
//    LookAhead gives the point to steer at.
// At the end of a route that is not looped it stops, turns back, or (looped) goes round again.
class RouteFollower {
public:
    enum class AtEnd { Stop, Reverse, Loop };

    RouteFollower() = default;
    RouteFollower(std::shared_ptr<const Route> route, AtEnd atEnd = AtEnd::Stop, float startDistance = 0.0f);

    const Route* route() const { return route_.get(); }
    float distance() const { return distance_; }
    int direction() const { return direction_; }       // +1 along the route, -1 back
    bool finished() const { return finished_; }       // stopped at an end
    float speed() const;                              // the route's speed here, times speedScale
    float speedScale = 1.0f;

    // Moves on by the route's speed over dt seconds (game time), or by `metres`.
    void Advance(float dt);
    void MoveBy(float metres);
    void MoveTo(float distance);

    // Finds the closest point of the route to `position`, searching `window` metres either side of
    // where it was last; the first call, and one far off the route (a respawn), searches it all.
    void Track(glm::vec3 position, float window = 40.0f);

    glm::vec3 position() const;
    Spline::Frame frame() const;
    // The route's point `metres` ahead in the direction of travel (up to an end that stops).
    glm::vec3 LookAhead(float metres) const;

private:
    std::shared_ptr<const Route> route_;
    AtEnd atEnd_ = AtEnd::Stop;
    float distance_ = 0.0f;
    int direction_ = 1;
    bool finished_ = false;
    bool tracked_ = false;
};

}  // namespace sky
