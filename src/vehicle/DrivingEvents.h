#pragma once
#include <glm/glm.hpp>

namespace sky {

class VehicleController;
class RigidBody;

// What happens to a bus that the player should hear and see: how hard the tyres slide, landings
// after a jump and the body hitting something. The sounds and the effects each keep one, so both
// react to the same moments by the same rules.
class DrivingEvents {
public:
    struct Rules {
        float slideSideSpeed = 2.5f;   // m/s sideways before the tyres slide
        float hardBrakeSpeed = 30.0f;  // km/h from which braking locks them up
        float landingAirTime = 0.25f;  // s with every wheel off the ground before a landing counts
        float impactSpeedLoss = 2.5f;  // m/s of level speed lost in one step that counts as a hit
    };
    struct Step {
        bool landed = false;
        float fallSpeed = 0.0f;  // m/s downwards at the fastest of the fall that ended
        bool impact = false;
        float speedLoss = 0.0f;  // m/s of level speed the impact took
    };

    // One fixed physics step. A speed set from outside (a respawn) is neither a crash nor a landing.
    Step FixedStep(const VehicleController& vc, const RigidBody& rb, const Rules& rules, float dt);
    // How hard the tyres slide now, 0..1: sideways speed beyond the rule, or braking hard at speed.
    static float Slide(const VehicleController& vc, const RigidBody& rb, const glm::vec3& right, const Rules& rules);
    static bool AnyWheelOnGround(const VehicleController& vc);
    // Whether this step started the tracking afresh (the first one, or after a set speed).
    bool restarted() const { return restarted_; }

private:
    bool started_ = false;
    bool restarted_ = false;
    int lastSpeedSets_ = -1;
    glm::vec3 lastVelocity_{0.0f};
    float airTime_ = 0.0f;
    float fallSpeed_ = 0.0f;
    float sinceImpact_ = 10.0f;
};

}  // namespace sky
