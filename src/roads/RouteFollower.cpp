/*
 * Moves a follower along a route as one distance and a direction. Advance turns the speed at the
 * current distance into metres for MoveBy, which applies the rule for the ends; Track instead
 * overwrites the distance from a world position. LookAhead runs MoveBy on a copy, so it meets the
 * ends the same way without moving the follower itself.
 */
#include "roads/RouteFollower.h"

#include <cmath>
#include <utility>

namespace sky {

// A looped route overrides the end rule passed in.
RouteFollower::RouteFollower(std::shared_ptr<const Route> route, AtEnd atEnd, float startDistance)
    : route_(std::move(route)), atEnd_(route_ && route_->looped() ? AtEnd::Loop : atEnd) {
    MoveTo(startDistance);
}

float RouteFollower::speed() const { return route_ ? route_->SpeedAt(distance_) * speedScale : 0.0f; }

void RouteFollower::Advance(float dt) { MoveBy(speed() * dt); }

void RouteFollower::MoveTo(float distance) {
    finished_ = false;
    distance_ = 0.0f;
    direction_ = 1;
    MoveBy(distance);
    // Being placed on an end is not an arrival, so the flag MoveBy may have set is cleared.
    finished_ = false;
}

void RouteFollower::MoveBy(float metres) {
    if (!route_) return;
    float total = route_->length();
    if (total <= 0.0f || finished_) return;
    float d = distance_ + metres * static_cast<float>(direction_);
    switch (atEnd_) {
    case AtEnd::Loop:
        d = std::fmod(d, total);
        if (d < 0.0f) d += total;
        break;
    case AtEnd::Reverse:
        // Bounce off either end as often as the step covers the route.
        for (int i = 0; i < 64 && (d < 0.0f || d > total); ++i) {
            // Mirrors the overshoot at the end it crossed: on a 100 m route, 230 becomes -30 and
            // then 30, and two flips leave the direction as it was.
            d = d > total ? 2.0f * total - d : -d;
            direction_ = -direction_;
        }
        break;
    case AtEnd::Stop:
        // A move of zero metres never finishes, so a follower waiting at the start is not stopped
        // before it sets off.
        if (d >= total || d <= 0.0f) finished_ = metres != 0.0f;
        d = std::fmax(0.0f, std::fmin(d, total));
        break;
    }
    distance_ = d;
}

void RouteFollower::Track(glm::vec3 position, float window) {
    if (!route_ || route_->length() <= 0.0f) return;
    const Spline& path = route_->path();
    Spline::Nearest near = tracked_ ? path.Closest(position, distance_ - window, distance_ + window)
                                    : path.Closest(position);
    // Lost (put back somewhere else, or the window ran past a loop's seam): look everywhere.
    if (tracked_ && near.gap > window * 0.5f) near = path.Closest(position);
    distance_ = near.distance;
    tracked_ = true;
    finished_ = atEnd_ == AtEnd::Stop && distance_ >= route_->length() - 1e-3f;
}

glm::vec3 RouteFollower::position() const { return route_ ? route_->PointAt(distance_) : glm::vec3(0.0f); }

Spline::Frame RouteFollower::frame() const { return route_ ? route_->FrameAt(distance_) : Spline::Frame{}; }

glm::vec3 RouteFollower::LookAhead(float metres) const {
    if (!route_) return glm::vec3(0.0f);
    RouteFollower ahead = *this;
    ahead.finished_ = false;
    ahead.MoveBy(metres);
    return ahead.position();
}

}  // namespace sky
