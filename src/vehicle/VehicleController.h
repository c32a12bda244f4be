#pragma once
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "vehicle/VehicleInput.h"

class btRaycastVehicle;
class btVehicleRaycaster;

namespace sky {

class RigidBody;
class Source;

// One wheel of a bus as the scene describes it.
struct VehicleWheel {
    Ref<GameObject> visual;       // the wheel's model, turned and steered every frame
    glm::vec3 position{0.0f};     // wheel centre at rest, in the bus's local space
    bool hasPosition = false;     // else taken from where the visual sits
    float radius = 0.5f;
    bool steer = false;
    bool drive = false;
    bool handbrake = false;       // held by the handbrake (the rear wheels, usually)
};

// Drives a bus on Bullet's raycast vehicle: engine with a torque curve, gearbox, brakes, reverse,
// speed-sensitive steering and suspension. Needs a RigidBody on the same object (its mass is the
// bus's mass) and a collider for the body; the wheels are rays, not colliders.
//
// Gearbox: gear() is -1 reverse, 0 neutral, 1.. forward. With `semiAutomaticGear` the forward
// gears change by themselves with the RPM and holding the brake at a standstill selects reverse
// (then the brake pedal drives backwards and the throttle brakes); without it, ShiftUp/ShiftDown
// change gear. With `neutralGear` the gearbox drops to neutral whenever the bus stands still with
// no pedal pressed, so the engine idles.
class VehicleController : public Component {
public:
    VehicleController();
    ~VehicleController() override;

    std::vector<VehicleWheel> wheels;
    // Engine.
    float maxMotorTorque = 1500.0f;                        // N m at the peak of the curve
    std::vector<float> torqueCurve{0.55f, 0.8f, 0.95f, 1.0f, 0.95f, 0.8f};  // evenly from 0 to maxRpm
    float idleRpm = 700.0f;
    float maxRpm = 2600.0f;
    float maxSpeed = 110.0f;                               // km/h, the governor
    // Gearbox.
    std::vector<float> gearRatios{5.0f, 3.2f, 2.1f, 1.4f, 1.0f};
    float reverseGearRatio = 4.5f;
    float finalDrive = 4.0f;
    float shiftUpRpm = 2200.0f;
    float shiftDownRpm = 1100.0f;
    bool neutralGear = false;
    bool semiAutomaticGear = false;
    // Brakes (per wheel).
    float brakeTorque = 9000.0f;
    float handbrakeTorque = 15000.0f;
    float rollingResistance = 0.015f;                      // share of the weight, always braking
    // Steering, in degrees; the angle shrinks linearly up to highSpeedSteerAngleAtSpeed (km/h).
    float maxSteerAngle = 35.0f;
    float highSpeedSteerAngle = 8.0f;
    float highSpeedSteerAngleAtSpeed = 80.0f;
    float steerSpeed = 90.0f;                              // degrees per second at the wheels
    // Keys, arrows and the stick: how fast the asked-for steer builds up (share of full lock per
    // second) at a standstill and from highSpeedSteerAngleAtSpeed on, and how fast it goes back to
    // the centre when let go. A tap at speed nudges the bus; holding the key still reaches full lock.
    float steerRampRate = 2.2f;
    float steerRampRateAtSpeed = 0.45f;
    float steerReturnRate = 4.0f;
    float steerReturnRateAtSpeed = 6.0f;
    // Suspension: stiffness and damping are per unit of the bus's mass (Bullet's convention).
    float suspensionStiffness = 20.0f;
    float suspensionCompression = 2.5f;
    float suspensionDamping = 3.5f;
    float suspensionRestLength = 0.4f;
    float suspensionTravel = 0.3f;
    float maxSuspensionForce = 200000.0f;                  // N per wheel; a 10 t bus needs far above 6 kN
    float frictionSlip = 1.6f;
    float rollInfluence = 0.1f;                            // 0: side grip never rolls the bus
    float antiRoll = 40000.0f;                             // N per metre of left/right compression difference
    float downforce = 5.0f;                                // N per (m/s)^2
    // Sound: pitch of the engine loop from idle to maxRpm.
    std::string engineClip = "engine";
    float minEnginePitch = 0.6f;
    float maxEnginePitch = 1.8f;
    // Keyboard and game controller drive too, on top of SetInput.
    bool readDevices = true;

    // ---- operations -------------------------------------------------------------------------
    // What the keyboard and the game controller ask of the bus now (read whatever readDevices is).
    VehicleInput ReadDevices() const;
    // Pedals and steering from on-screen controls or the autopilot; kept until the next call.
    void SetInput(const VehicleInput& in) { input_ = in; }
    const VehicleInput& input() const { return input_; }
    // Sets the speed along the bus's forward axis at once; 0 also stops any spin and settles the
    // gearbox, so a respawned bus stands still.
    void SetSpeed(float kmh);
    float speedKmh() const;  // signed: negative when rolling backwards
    float rpm() const { return rpm_; }
    int gear() const { return gear_; }
    // The brakes (or the hand brake) hold the bus this step; in reverse that is the throttle pedal.
    bool braking() const { return braking_; }
    void ShiftUp();
    void ShiftDown();
    // Steering angle the front wheels have now, degrees (positive to the right).
    float steerAngle() const { return steerAngle_; }
    bool WheelOnGround(int i) const;
    // How far wheel i's spring is pressed in from its rest length now, metres (0 in the air, and
    // before the vehicle is built).
    float SuspensionCompression(int i) const;
    // Where wheel i touched the ground in the last physics step and what it stood on (the object
    // of the collider its ray hit); nullptr for a wheel that does not exist or is in the air.
    struct WheelContact {
        glm::vec3 point{0.0f};
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        Ref<GameObject> ground;
    };
    const WheelContact* WheelContactOf(int i) const;
    int wheelCount() const { return static_cast<int>(wheels.size()); }
    // The engine loop's object under "All Audio Sources" (an AudioSource), made at creation.
    GameObject* engineSoundObject() const { return engineSound_.get(); }
    Source* engineSource() const { return engineSource_.get(); }
    float enginePitch() const;
    // How hard the engine works now, 0..1: the pedal that drives the bus, whichever it is in reverse.
    float drivePedal() const { return drivePedal_; }
    // Share of its own volume the engine loop keeps, for when other layers take over at high RPM.
    void SetEngineLoopGain(float gain) { engineLoopGain_ = gain; }
    // Counts the calls of SetSpeed, so whoever watches the speed can tell a set speed from a crash.
    int speedSets() const { return speedSets_; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<VehicleController>& t);

private:
    bool EnsureVehicle();
    void DestroyVehicle();
    void UpdateGearbox(const VehicleInput& in, float forwardSpeed, float dt);
    float WheelForce(float drivePedal) const;
    float TorqueAt(float rpm) const;
    float SteerLimit(float speedKmh) const;
    float RampSteer(float target, float speedKmh, float dt);
    void ApplyAntiRollAndDownforce();
    void CreateEngineSound();
    void UpdateEngineSound();

    VehicleInput input_;
    Ref<RigidBody> body_;
    std::unique_ptr<btVehicleRaycaster> raycaster_;
    std::unique_ptr<btRaycastVehicle> vehicle_;
    int bodyGeneration_ = -1;
    glm::vec3 builtFrameOffset_{0.0f};
    std::vector<glm::quat> wheelRestRotation_;  // each visual's rotation relative to the bus
    std::vector<bool> onGround_;
    std::vector<WheelContact> contacts_;
    int gear_ = 1;
    float rpm_ = 0.0f;
    float steerAngle_ = 0.0f;
    float rampedSteer_ = 0.0f;
    bool braking_ = false;  // the keys', arrows' and stick's steer after its build-up
    float stoppedFor_ = 0.0f;   // seconds standing still with the brake held
    float sinceShift_ = 10.0f;
    float drivePedal_ = 0.0f;   // after pedal swapping in reverse, for the engine model
    Ref<GameObject> engineSound_;
    Ref<Source> engineSource_;
    float engineLoopGain_ = 1.0f;
    int speedSets_ = 0;
};

}  // namespace sky
