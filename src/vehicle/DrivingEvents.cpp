/*
 * Compares a bus's velocity and wheel contact from one physics step to the next to report landings
 * and impacts, and rates tyre slide from the current state alone. FixedStep needs calling once per
 * step on the same object, since air time, fall speed and the last velocity carry over.
 */
#include "vehicle/DrivingEvents.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/RigidBody.h"
#include "vehicle/VehicleController.h"

namespace sky {
namespace {
constexpr float kImpactQuiet = 0.3f;  // s between two impacts, so one crash is one event
}

bool DrivingEvents::AnyWheelOnGround(const VehicleController& vc) {
    for (int i = 0; i < vc.wheelCount(); ++i)
        if (vc.WheelOnGround(i)) return true;
    return false;
}

DrivingEvents::Step DrivingEvents::FixedStep(const VehicleController& vc, const RigidBody& rb, const Rules& rules,
                                             float dt) {
    Step out;
    const glm::vec3 v = rb.velocity();
    const bool onGround = AnyWheelOnGround(vc);
    // A changed speedSets count means the velocity jump was set by code, so this step only takes
    // new starting values.
    restarted_ = !started_ || vc.speedSets() != lastSpeedSets_;
    if (restarted_) {
        started_ = true;
        lastSpeedSets_ = vc.speedSets();
        lastVelocity_ = v;
        airTime_ = onGround ? 0.0f : rules.landingAirTime;  // a bus dropped into the scene lands
        fallSpeed_ = 0.0f;
        return out;
    }
    if (!onGround) {
        airTime_ += dt;
        fallSpeed_ = std::max(fallSpeed_, -v.y);
    } else {
        if (airTime_ >= rules.landingAirTime) {
            out.landed = true;
            out.fallSpeed = fallSpeed_;
        }
        airTime_ = 0.0f;
        fallSpeed_ = 0.0f;
    }
    // Level speed lost faster than any brake can: the body hit something.
    sinceImpact_ += dt;
    const glm::vec2 before(lastVelocity_.x, lastVelocity_.z), now(v.x, v.z);
    // This is the length of the velocity change, so a sudden turn counts too: 10 m/s forward to 7
    // gives 3, over the default 2.5.
    const float loss = glm::length(before - now);
    if (loss >= rules.impactSpeedLoss && sinceImpact_ >= kImpactQuiet) {
        out.impact = true;
        out.speedLoss = loss;
        sinceImpact_ = 0.0f;
    }
    lastVelocity_ = v;
    return out;
}

float DrivingEvents::Slide(const VehicleController& vc, const RigidBody& rb, const glm::vec3& right,
                           const Rules& rules) {
    if (!AnyWheelOnGround(vc)) return 0.0f;
    const float side = std::fabs(glm::dot(rb.velocity(), right));
    // At the default 2.5 threshold, 4 m/s sideways gives 0.5 and 5.5 m/s gives the full 1.
    float slide = std::clamp((side - rules.slideSideSpeed) / 3.0f, 0.0f, 1.0f);
    if (vc.braking() && std::fabs(vc.speedKmh()) >= rules.hardBrakeSpeed) slide = std::max(slide, 0.6f);
    return slide;
}

}  // namespace sky
