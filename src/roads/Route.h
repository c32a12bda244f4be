#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "roads/Spline.h"

namespace sky {

// A line to drive or move along: a path, the speed to hold along it and a lane (sideways offset
// from the path) that can change on the way. The autopilot aims at points of a route and holds its
// speeds; a moving obstacle is carried along one by a RouteFollower.
//
// Speeds are a step profile: each mark gives the speed (m/s) from its distance on, until the next
// mark; before the first mark the first mark's speed holds. Lanes blend smoothly from one offset
// to the next over the mark's blend length, so a bus never has to jink.
class Route {
public:
    struct SpeedMark {
        float distance = 0.0f;
        float speed = 0.0f;
    };
    struct LaneMark {
        float distance = 0.0f;  // where the move to `offset` begins
        float offset = 0.0f;    // metres right of the path (+) or left (-)
        float blend = 16.0f;    // metres over which the move is made
    };

    Route() = default;
    // A looped route joins its end to its start (a closed path: end == start).
    explicit Route(Spline path, bool looped = false);

    const Spline& path() const { return path_; }
    float length() const { return path_.length(); }
    bool looped() const { return looped_; }

    // Marks may be added in any order; a mark at the distance of an earlier one replaces it.
    void SetSpeed(float fromDistance, float speed);
    void SetLane(float fromDistance, float offset, float blend = 16.0f);
    const std::vector<SpeedMark>& speeds() const { return speeds_; }
    const std::vector<LaneMark>& lanes() const { return lanes_; }

    // A distance brought onto the route: wrapped for a looped one, clamped otherwise.
    float Wrap(float distance) const;
    float SpeedAt(float distance) const;  // 0 when no speed was set
    float LaneAt(float distance) const;
    // The path's frame moved sideways onto the lane.
    Spline::Frame FrameAt(float distance) const;
    glm::vec3 PointAt(float distance) const { return FrameAt(distance).position; }
    // Lowers the speeds wherever the path bends so tightly (seen from above) that holding them would
    // take more than `lateral` m/s^2 of cornering: v = sqrt(lateral x radius), checked every `step`
    // metres. Climbs and crests are left alone, so a jump keeps its speed.
    void LimitToBends(float lateral, float step = 2.0f);
    // Points every `step` metres and at the end, each (x, y, z) on the lane with the speed to hold
    // from there: the form the autopilot's point list takes.
    std::vector<glm::vec4> Sample(float step) const;
    // The fastest speed at `distance` from which braking at `deceleration` (m/s^2) still meets
    // every slower stretch within `horizon` metres ahead.
    float PlannedSpeedAt(float distance, float deceleration, float horizon = 200.0f) const;

private:
    Spline path_;
    bool looped_ = false;
    std::vector<SpeedMark> speeds_;  // sorted by distance
    std::vector<LaneMark> lanes_;    // sorted by distance
};

}  // namespace sky
