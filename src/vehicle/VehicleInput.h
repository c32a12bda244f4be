#pragma once

namespace sky {

// What whoever drives the bus asks for this frame (on-screen controls, autopilot, tests).
struct VehicleInput {
    float throttle = 0.0f;  // 0..1
    float brake = 0.0f;     // 0..1; held at a standstill it selects reverse (semi-automatic gearbox)
    float steer = 0.0f;     // -1 full left .. +1 full right
    bool handbrake = false; // brakes hard, never selects reverse
    // An all-or-nothing steer (on-screen arrows): built up and let go over time like a key, so a
    // short tap turns the bus a little and a held one a lot. Analog drivers leave it false.
    bool steerIsDigital = false;
};

}  // namespace sky
