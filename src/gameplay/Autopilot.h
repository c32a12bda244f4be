#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class AutopilotPath;
class VehicleController;

// Drives the bus it sits on along a level's path through the same pedals and steering a player
// uses (VehicleController::SetInput): pure-pursuit steering towards a point some way ahead on the
// path, and a speed controller that holds each stretch's target speed and brakes early enough
// for the slower stretches ahead.
//
// The path is a list of points [x, y, z, target speed in m/s]; the bus may be anywhere along it
// when switched on (or put back on a respawn marker). The last point is the end of the road: the
// bus stops a bus length short of it and stays there on the handbrake.
class Autopilot : public Component {
public:
    // Pure pursuit: the aim point lies lookAheadMin + lookAheadTime x speed ahead of the rear
    // axle, at most lookAheadMax. Short enough to hold a narrow beam, long enough not to weave.
    float lookAheadMin = 7.0f;       // m
    float lookAheadTime = 0.5f;      // s
    float lookAheadMax = 20.0f;      // m
    float deceleration = 3.5f;       // m/s^2 planned when braking for a slower stretch ahead
    float throttleGain = 0.5f;       // pedal per m/s below the target
    float brakeGain = 0.35f;         // pedal per m/s above the target
    float speedScale = 1.0f;         // all target speeds times this
    Ref<AutopilotPath> path;         // read when the autopilot is enabled, unless SetPath gave one

    static void Reflect(TypeBuilder<Autopilot>& t);

    // Points [x, y, z, speed]; replaces what `path` would give.
    void SetPath(std::vector<glm::vec4> points);
    void SetPath(const AutopilotPath& from);
    const std::vector<glm::vec4>& points() const { return points_; }
    // Distance driven along the path (metres from its first point) and its whole length.
    float progress() const { return s_; }
    float pathLength() const { return length_.empty() ? 0.0f : length_.back(); }
    float targetSpeed() const { return target_; }

    void OnEnable() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    static std::vector<glm::vec4> PointsOf(const AutopilotPath& from);
    void Load(std::vector<glm::vec4> points);
    VehicleController* Vehicle();
    void Locate(const glm::vec3& at);
    float NearestOn(size_t first, size_t last, const glm::vec3& at);
    glm::vec3 PointAt(float s) const;
    float SpeedAt(float s) const;
    float PlannedSpeed(float v) const;
    void MeasureBus(const VehicleController& vc);

    std::vector<glm::vec4> points_;
    std::vector<float> length_;  // arc length at each point
    size_t segment_ = 0;         // the segment the bus was last found on
    float s_ = 0.0f;
    float target_ = 0.0f;
    bool located_ = false;
    bool given_ = false;         // SetPath was called: `path` is not read
    float wheelbase_ = 7.0f;
    float rearAxle_ = -3.5f;     // local Z of the rear axle, pure pursuit's pivot
    Ref<VehicleController> vehicle_;
};

}  // namespace sky
