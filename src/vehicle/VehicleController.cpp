/*
 * Simulates a bus on Bullet's raycast vehicle: pedals and steering go in, wheel forces come out,
 * and the wheel models and engine sound follow. FixedUpdate makes sure the Bullet vehicle matches
 * the rigid body, merges the input set from outside with keys and controller, picks the gear,
 * works out engine speed, force and steering, steps the vehicle and copies its wheel contacts for
 * other code to read. LateUpdate then places the wheel models and updates the sound. gear_ is -1
 * in reverse, 0 in neutral and 1 upwards for the entries of gearRatios.
 */
#include "vehicle/VehicleController.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Source.h"
#include "engine/audio/SynthClips.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/ui/Input.h"
#include "vehicle/VehicleParts.h"

namespace sky {

using namespace bt;

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kStandstill = 0.5f;        // m/s: slower than this counts as standing still
constexpr float kReverseHold = 0.3f;       // s of brake at a standstill before reverse engages
constexpr float kMaxReverseSpeed = 20.0f;  // km/h
// Pedals at or below this count as released when choosing a gear or deciding between drive and
// brake, so a trigger resting slightly off zero does not select anything.
constexpr float kPedalOn = 0.1f;
constexpr float kStickDeadZone = 0.15f;
constexpr float kIdleVolume = 0.5f;

// Wheel rays must not see the bus they hang from.
class BusRaycaster : public btVehicleRaycaster {
public:
    BusRaycaster(btDynamicsWorld& world, const btCollisionObject* chassis) : world_(world), chassis_(chassis) {}

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        struct Closest : btCollisionWorld::ClosestRayResultCallback {
            Closest(const btVector3& a, const btVector3& b, const btCollisionObject* skip)
                : ClosestRayResultCallback(a, b), skip_(skip) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                return proxy->m_clientObject != skip_ && ClosestRayResultCallback::needsCollision(proxy);
            }
            const btCollisionObject* skip_;
        } cb(from, to, chassis_);
        world_.rayTest(from, to, cb);
        // One entry per ray is added before any early return, so a miss still fills its slot and
        // hits[i] stays the entry of wheel i.
        hits.push_back(nullptr);
        if (!cb.hasHit()) return nullptr;
        const btRigidBody* body = btRigidBody::upcast(cb.m_collisionObject);
        if (!body || !body->hasContactResponse()) return nullptr;
        hits.back() = cb.m_collisionObject;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btRigidBody*>(body);
    }

    // What each ray of the current step hit, in the order the vehicle casts them (one a wheel).
    std::vector<const btCollisionObject*> hits;

private:
    btDynamicsWorld& world_;
    const btCollisionObject* chassis_;
};

// The scene object behind a Bullet object: a static collider's, or a body's.
GameObject* ObjectOf(const btCollisionObject* o) {
    if (!o) return nullptr;
    if (o->getUserIndex() == bt::kStaticCollider) return &static_cast<Collider*>(o->getUserPointer())->gameObject();
    if (o->getUserIndex() == bt::kRigidBody) return &static_cast<RigidBody*>(o->getUserPointer())->gameObject();
    return nullptr;
}

float Approach(float from, float to, float maxStep) {
    if (from < to) return std::min(from + maxStep, to);
    return std::max(from - maxStep, to);
}

}  // namespace

VehicleController::VehicleController() = default;

VehicleController::~VehicleController() { DestroyVehicle(); }

// The sound objects exist from creation, so whoever routes the bus's sources at its first frame
// finds them.
void VehicleController::Awake() { CreateEngineSound(); }

void VehicleController::Start() {
    gear_ = neutralGear ? 0 : 1;
    rpm_ = idleRpm;
    wheelRestRotation_.clear();
    glm::quat busRot = transform().rotation();
    for (auto& w : wheels) {
        glm::quat rest(1.0f, 0.0f, 0.0f, 0.0f);
        if (GameObject* v = w.visual.get()) {
            // The model's rotation relative to the bus is kept so LateUpdate can put it back under
            // the steering and rolling turns.
            rest = glm::inverse(busRot) * v->transform().rotation();
            if (!w.hasPosition) w.position = transform().InverseTransformPoint(v->transform().position());
        }
        // Pushed for a wheel without a model too, so the list keeps the same indices as wheels.
        wheelRestRotation_.push_back(rest);
    }
}

void VehicleController::OnDisable() { DestroyVehicle(); }

void VehicleController::DestroyVehicle() {
    // The vehicle holds a raw pointer to the raycaster, so it goes first. Clearing the contact
    // lists makes WheelOnGround answer false until the next step.
    vehicle_.reset();
    raycaster_.reset();
    onGround_.clear();
    contacts_.clear();
    bodyGeneration_ = -1;
}

// Returns whether a Bullet vehicle matching the current body exists, building one if needed. With
// no Bullet body the old vehicle is dropped, because it still points at the former chassis. The
// recorded generation and frame offset tell whether the body has changed since the build.
bool VehicleController::EnsureVehicle() {
    if (!body_) body_ = Ref<RigidBody>(gameObject().GetComponent<RigidBody>());
    RigidBody* rb = body_.get();
    if (!rb || !rb->bulletBody()) {
        DestroyVehicle();
        return false;
    }
    if (vehicle_ && bodyGeneration_ == rb->bulletGeneration() && builtFrameOffset_ == rb->bulletFrameOffset())
        return true;

    // Built anew whenever Bullet's body or its centre of mass changed: the wheels hang from it.
    DestroyVehicle();
    btRigidBody* chassis = rb->bulletBody();
    raycaster_ = std::make_unique<BusRaycaster>(engine().physics().bulletWorld(), chassis);
    // The tuning is copied into each wheel by addWheel, so changing these suspension fields later
    // has no effect until the vehicle is rebuilt.
    btRaycastVehicle::btVehicleTuning tuning;
    tuning.m_suspensionStiffness = suspensionStiffness;
    tuning.m_suspensionCompression = suspensionCompression;
    tuning.m_suspensionDamping = suspensionDamping;
    tuning.m_maxSuspensionTravelCm = suspensionTravel * 100.0f;
    tuning.m_frictionSlip = frictionSlip;
    tuning.m_maxSuspensionForce = maxSuspensionForce;
    vehicle_ = std::make_unique<btRaycastVehicle>(tuning, chassis, raycaster_.get());
    vehicle_->setCoordinateSystem(0, 1, 2);  // right X, up Y, forward Z
    builtFrameOffset_ = rb->bulletFrameOffset();
    bodyGeneration_ = rb->bulletGeneration();
    for (auto& w : wheels) {
        // Bullet wants the top of the spring, relative to the centre of mass. Raising the wheel
        // position by the rest length puts the wheel centre back at w.position when the spring is
        // at that length: 0.5 m up with a 0.4 m spring gives a mount at 0.9 m, before the frame
        // offset is taken off.
        glm::vec3 connection = w.position + glm::vec3(0.0f, suspensionRestLength, 0.0f) - builtFrameOffset_;
        btWheelInfo& info = vehicle_->addWheel(ToBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                               suspensionRestLength, std::max(w.radius, 0.05f), tuning, w.steer);
        info.m_rollInfluence = rollInfluence;
    }
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) vehicle_->updateWheelTransform(i, false);
    return true;
}

// Signed speed along the bus's nose: 10 m/s forwards is 36, reversing is negative and sideways
// sliding adds nothing. Falls back to looking up the body when none is cached yet.
float VehicleController::speedKmh() const {
    RigidBody* rb = body_.get();
    if (!rb) rb = gameObject().GetComponent<RigidBody>();
    if (!rb) return 0.0f;
    return glm::dot(rb->velocity(), transform().forward()) * 3.6f;
}

// A speed of zero also resets engine speed, drive pedal, steering ramp and wheel spin; any other
// speed only changes the body's velocity. The counter goes up even when there is no body;
// DrivingEvents watches it to tell a set speed from a crash.
void VehicleController::SetSpeed(float kmh) {
    ++speedSets_;
    if (!body_) body_ = Ref<RigidBody>(gameObject().GetComponent<RigidBody>());
    RigidBody* rb = body_.get();
    if (!rb) return;
    rb->SetVelocity(transform().forward() * (kmh / 3.6f));
    if (kmh != 0.0f) return;
    rb->SetAngularVelocity(glm::vec3(0.0f));
    rpm_ = idleRpm;
    stoppedFor_ = 0.0f;
    drivePedal_ = 0.0f;
    rampedSteer_ = 0.0f;
    // A manual box without neutral keeps the gear its driver chose.
    if (semiAutomaticGear || neutralGear) gear_ = neutralGear ? 0 : 1;
    if (vehicle_)
        for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
            btWheelInfo& w = vehicle_->getWheelInfo(i);
            w.m_deltaRotation = 0.0f;
            w.m_engineForce = 0.0f;
        }
}

// Stops at the highest gear. Restarting sinceShift_ keeps the automatic box from overriding a
// manual shift for the next second.
void VehicleController::ShiftUp() {
    gear_ = std::min(gear_ + 1, static_cast<int>(gearRatios.size()));
    sinceShift_ = 0.0f;
}

void VehicleController::ShiftDown() {
    gear_ = std::max(gear_ - 1, -1);
    sinceShift_ = 0.0f;
}

// Metres the spring is shorter than its rest length: 0.4 at rest and 0.3 now gives 0.1. A wheel in
// the air, an index out of range or a vehicle not built yet gives 0.
float VehicleController::SuspensionCompression(int i) const {
    if (!vehicle_ || i < 0 || i >= vehicle_->getNumWheels()) return 0.0f;
    const btWheelInfo& w = vehicle_->getWheelInfo(i);
    if (!WheelOnGround(i)) return 0.0f;
    return static_cast<float>(w.getSuspensionRestLength() - w.m_raycastInfo.m_suspensionLength);
}

bool VehicleController::WheelOnGround(int i) const {
    if (!vehicle_ || i < 0 || i >= static_cast<int>(onGround_.size())) return false;
    return onGround_[static_cast<size_t>(i)];
}

// The pointer leads into contacts_, which FixedUpdate refills and DestroyVehicle empties, so
// callers must not keep it beyond the current step.
const VehicleController::WheelContact* VehicleController::WheelContactOf(int i) const {
    if (!WheelOnGround(i) || i >= static_cast<int>(contacts_.size())) return nullptr;
    return &contacts_[static_cast<size_t>(i)];
}

VehicleInput VehicleController::ReadDevices() const {
    VehicleInput in;
    Input& dev = engine().input();
    if (dev.GetKey("Up") || dev.GetKey("W")) in.throttle = 1.0f;
    if (dev.GetKey("Down") || dev.GetKey("S")) in.brake = 1.0f;
    if (dev.GetKey("Left") || dev.GetKey("A")) in.steer -= 1.0f;
    if (dev.GetKey("Right") || dev.GetKey("D")) in.steer += 1.0f;
    in.handbrake = dev.GetKey("Space") || dev.controllerButton("X");
    in.throttle = std::max(in.throttle, std::clamp(dev.controllerAxis("RightTrigger"), 0.0f, 1.0f));
    in.brake = std::max(in.brake, std::clamp(dev.controllerAxis("LeftTrigger"), 0.0f, 1.0f));
    float stick = dev.controllerAxis("LeftX");
    // The stick replaces the keys only outside its dead zone and when it asks for more: 0.1 is
    // ignored, 0.5 counts with no key held, and a held key's 1 beats it.
    if (std::abs(stick) > kStickDeadZone && std::abs(stick) > std::abs(in.steer)) in.steer = std::clamp(stick, -1.0f, 1.0f);
    return in;
}

// Reads torqueCurve as points spread evenly from 0 to maxRpm and interpolates: with 5 points and
// maxRpm 2400, 900 rpm gives x = 1.5, halfway between points 1 and 2. The points scale
// maxMotorTorque; an empty curve means full torque everywhere below maxRpm.
float VehicleController::TorqueAt(float r) const {
    if (r >= maxRpm || maxRpm <= 0.0f) return 0.0f;  // rev limiter
    if (torqueCurve.empty()) return maxMotorTorque;
    if (torqueCurve.size() == 1) return maxMotorTorque * torqueCurve[0];
    float x = std::clamp(r / maxRpm, 0.0f, 1.0f) * static_cast<float>(torqueCurve.size() - 1);
    // Capped so that i + 1 stays inside the curve even when rounding lifts x to the last point.
    size_t i = std::min(static_cast<size_t>(x), torqueCurve.size() - 2);
    float f = x - static_cast<float>(i);
    return maxMotorTorque * (torqueCurve[i] * (1.0f - f) + torqueCurve[i + 1] * f);
}

// Narrows the largest steering angle in a straight line as speed grows: from 40 degrees at rest to
// 10 at 80 km/h, 40 km/h allows 25. Above that speed the limit stays; a threshold of zero or less
// uses the high-speed angle throughout.
float VehicleController::SteerLimit(float kmh) const {
    float t = highSpeedSteerAngleAtSpeed > 0.0f ? std::clamp(std::abs(kmh) / highSpeedSteerAngleAtSpeed, 0.0f, 1.0f) : 1.0f;
    return maxSteerAngle + (highSpeedSteerAngle - maxSteerAngle) * t;
}

// Moves the built-up steer, in -1..1, towards the target at a rate per second that blends with
// speed, and returns it. It has to run each step, with target 0 when nothing is held, or the steer
// would stay where it was. At a rate of 2, a 0.02 s step moves it by 0.04.
float VehicleController::RampSteer(float target, float kmh, float dt) {
    float t = highSpeedSteerAngleAtSpeed > 0.0f ? std::clamp(std::abs(kmh) / highSpeedSteerAngleAtSpeed, 0.0f, 1.0f) : 1.0f;
    // Letting go, or turning the other way, first comes back through the centre at the quicker rate.
    bool back = std::abs(target) < std::abs(rampedSteer_) || target * rampedSteer_ < 0.0f;
    float rate = back ? steerReturnRate + (steerReturnRateAtSpeed - steerReturnRate) * t
                      : steerRampRate + (steerRampRateAtSpeed - steerRampRate) * t;
    rampedSteer_ = Approach(rampedSteer_, target, std::max(rate, 0.0f) * dt);
    return rampedSteer_;
}

// Chooses the gear from the pedals as pressed, before any swap for reverse, then lets the
// automatic box shift by speed. v is in m/s and signed.
void VehicleController::UpdateGearbox(const VehicleInput& in, float v, float dt) {
    sinceShift_ += dt;
    bool still = std::abs(v) < kStandstill;
    bool throttle = in.throttle > kPedalOn, brake = in.brake > kPedalOn;
    int top = static_cast<int>(gearRatios.size());
    // Without forward ratios the box stays in neutral, which also keeps the gearRatios lookups
    // from indexing an empty list.
    if (top == 0) {
        gear_ = 0;
        return;
    }
    if (semiAutomaticGear && !in.handbrake) {
        // Any throttle, movement or released brake restarts the count, so a normal stop does not
        // run on into reverse until the brake has been held at a standstill for kReverseHold.
        stoppedFor_ = (still && brake && !throttle) ? stoppedFor_ + dt : 0.0f;
        if (gear_ >= 0 && stoppedFor_ >= kReverseHold) gear_ = -1;
        else if (gear_ <= 0 && still && throttle && !brake) gear_ = 1;
        else if (gear_ == 0 && throttle) gear_ = 1;
    }
    if (neutralGear && still && !throttle && !brake) gear_ = 0;
    if (!semiAutomaticGear && gear_ == 0 && throttle && !neutralGear) gear_ = 1;
    gear_ = std::clamp(gear_, -1, top);

    // The one-second wait lets the speed settle after a shift, so the box does not hunt between
    // two gears.
    if (semiAutomaticGear && gear_ >= 1 && sinceShift_ > 1.0f) {
        float radius = wheels.empty() ? 0.5f : wheels.front().radius;
        float wheelRpm = std::abs(v) / (2.0f * kPi * radius) * 60.0f;
        // The engine speed this gear would give, straight from wheel speed, without the lag of
        // rpm_: 10 m/s on a 0.5 m wheel is about 191 rpm, and ratios 3 and 4 make it about 2292.
        float inGear = wheelRpm * gearRatios[static_cast<size_t>(gear_ - 1)] * finalDrive;
        if (inGear > shiftUpRpm && gear_ < top) {
            ++gear_;
            sinceShift_ = 0.0f;
        } else if (inGear < shiftDownRpm && gear_ > 1) {
            --gear_;
            sinceShift_ = 0.0f;
        }
    }
}

float VehicleController::WheelForce(float pedal) const {
    if (gear_ == 0 || pedal <= 0.0f || wheels.empty()) return 0.0f;
    float ratio = gear_ > 0 ? gearRatios[static_cast<size_t>(gear_ - 1)] : reverseGearRatio;
    float kmh = speedKmh();
    if (gear_ > 0 && kmh >= maxSpeed) return 0.0f;
    if (gear_ < 0 && -kmh >= kMaxReverseSpeed) return 0.0f;
    int driven = 0;
    float radius = 0.0f;
    for (auto& w : wheels)
        if (w.drive) {
            ++driven;
            radius += w.radius;
        }
    if (driven == 0) return 0.0f;
    radius = std::max(radius / static_cast<float>(driven), 0.05f);
    float total = TorqueAt(rpm_) * pedal * ratio * finalDrive / radius;
    return (gear_ > 0 ? total : -total) / static_cast<float>(driven);
}

void VehicleController::FixedUpdate() {
    const float dt = static_cast<float>(Engine::kFixedStep);
    PhysicsWorld& physics = engine().physics();
    physics.Sync();  // the rays must see the world (and the bus) where game code left them
    if (!EnsureVehicle()) return;
    RigidBody& rb = *body_;
    if (rb.isKinematic) return;
    // A body Bullet has put to sleep would ignore the throttle, so this one is kept awake.
    rb.bulletBody()->forceActivationState(DISABLE_DEACTIVATION);

    // A copy: input_ is left as it was last set and applies again next step, which is why a sender
    // has to send an idle input to let go.
    VehicleInput in = input_;
    float v = speedKmh() / 3.6f;
    // Keys, arrows and the stick build their steer up over time; the autopilot's and the
    // on-screen wheel's steer is taken as it comes.
    float ramped = in.steerIsDigital ? in.steer : 0.0f;
    // The digital steer now lives in ramped; leaving it here too would let it skip the ramp.
    if (in.steerIsDigital) in.steer = 0.0f;
    // Keys held when a full-screen advert comes up must not drive the bus on under it.
    if (readDevices && !engine().OverlayHoldsGame()) {
        VehicleInput dev = ReadDevices();
        in.throttle = std::max(in.throttle, dev.throttle);
        in.brake = std::max(in.brake, dev.brake);
        if (std::abs(dev.steer) > std::abs(ramped)) ramped = dev.steer;
        in.handbrake = in.handbrake || dev.handbrake;
    }
    ramped = RampSteer(std::clamp(ramped, -1.0f, 1.0f), v * 3.6f, dt);
    if (std::abs(ramped) > std::abs(in.steer)) in.steer = ramped;
    in.throttle = std::clamp(in.throttle, 0.0f, 1.0f);
    in.brake = std::clamp(in.brake, 0.0f, 1.0f);
    in.steer = std::clamp(in.steer, -1.0f, 1.0f);

    // Runs before the pedal swap below, which depends on the gear chosen here.
    UpdateGearbox(in, v, dt);

    // Semi-automatic reverse swaps the pedals: the brake drives backwards, the throttle brakes.
    float drive = in.throttle, brake = in.brake;
    if (semiAutomaticGear && gear_ < 0) std::swap(drive, brake);
    if (in.handbrake || brake > kPedalOn) drive = 0.0f;
    braking_ = in.handbrake || brake > kPedalOn;
    drivePedal_ = drive;

    // Engine speed: locked to the wheels in gear, with a slipping clutch below idle.
    float radius = wheels.empty() ? 0.5f : wheels.front().radius;
    float wheelRpm = std::abs(v) / (2.0f * kPi * radius) * 60.0f;
    float target;
    if (gear_ == 0) {
        target = idleRpm + in.throttle * (maxRpm - idleRpm);
    } else {
        float ratio = gear_ > 0 ? gearRatios[static_cast<size_t>(gear_ - 1)] : reverseGearRatio;
        // The slipping clutch lets the engine rise up to 45% of maxRpm while the bus is still
        // slow, so it is not held at idle when pulling away: 1080 for a maximum of 2400 at full
        // pedal.
        float launch = idleRpm + drive * std::max(0.45f * maxRpm - idleRpm, 0.0f);
        target = std::max(wheelRpm * ratio * finalDrive, launch);
    }
    // Closes part of the gap each step, 16% for a step of 0.02 s, and cannot overshoot. The target
    // may go 2% above maxRpm so that the engine can reach the limiter in TorqueAt.
    rpm_ += (std::min(target, maxRpm * 1.02f) - rpm_) * std::min(1.0f, dt * 8.0f);

    float force = WheelForce(drive);
    float maxSteer = SteerLimit(v * 3.6f);
    steerAngle_ = Approach(steerAngle_, in.steer * maxSteer, steerSpeed * dt);
    // The limit can shrink faster than steerSpeed turns the wheels back when the bus gains speed,
    // so the angle is cut to it here.
    steerAngle_ = std::clamp(steerAngle_, -maxSteer, maxSteer);

    // Standing with no pedal pressed, the brakes hold the bus: rolling resistance alone lets the
    // knock of a landing (a respawned bus drops onto its marker) or a slight slope roll it on.
    const bool hold = std::abs(v) < kStandstill && drive <= kPedalOn && brake <= kPedalOn && !in.handbrake;
    float weightShare = rb.mass * std::abs(physics.gravity().y) / std::max<float>(static_cast<float>(wheels.size()), 1.0f);
    for (int i = 0; i < vehicle_->getNumWheels(); ++i) {
        const VehicleWheel& w = wheels[static_cast<size_t>(i)];
        float r = std::max(w.radius, 0.05f);
        float brakeForce = rollingResistance * weightShare + (hold ? 1.0f : brake) * brakeTorque / r;
        if (in.handbrake) brakeForce += (w.handbrake ? handbrakeTorque : brakeTorque) / r;
        float engineForce = w.drive ? force : 0.0f;
        // Bullet's wheel either drives or brakes in a step, never both.
        vehicle_->applyEngineForce(engineForce, i);
        // Bullet takes the brake as an impulse for the step, hence the force times dt.
        vehicle_->setBrake(engineForce != 0.0f ? 0.0f : brakeForce * dt, i);
        vehicle_->setSteeringValue(w.steer ? glm::radians(steerAngle_) : 0.0f, i);
    }
    auto& rays = static_cast<BusRaycaster&>(*raycaster_);
    rays.hits.clear();
    vehicle_->updateVehicle(dt);
    // Bullet forgets contact when the wheel transforms are refreshed for drawing; keep our copy.
    const auto n = static_cast<size_t>(vehicle_->getNumWheels());
    onGround_.assign(n, false);
    contacts_.assign(n, WheelContact{});
    for (size_t i = 0; i < n; ++i) {
        const btWheelInfo::RaycastInfo& ray = vehicle_->getWheelInfo(static_cast<int>(i)).m_raycastInfo;
        onGround_[i] = ray.m_isInContact;
        if (!ray.m_isInContact) continue;
        contacts_[i].point = ToGlm(ray.m_contactPointWS);
        contacts_[i].normal = ToGlm(ray.m_contactNormalWS);
        // With a count that does not match, the ground stays empty rather than naming the wrong
        // object.
        if (rays.hits.size() == n) contacts_[i].ground = Ref<GameObject>(ObjectOf(rays.hits[i]));
    }
    ApplyAntiRollAndDownforce();
}

void VehicleController::ApplyAntiRollAndDownforce() {
    RigidBody& rb = *body_;
    glm::vec3 up = transform().up();
    int n = vehicle_->getNumWheels();
    if (antiRoll > 0.0f)
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                const VehicleWheel& a = wheels[static_cast<size_t>(i)];
                const VehicleWheel& b = wheels[static_cast<size_t>(j)];
                // One axle: the same distance along the bus, opposite sides.
                if (std::abs(a.position.z - b.position.z) > 0.3f || a.position.x * b.position.x >= 0.0f) continue;
                const btWheelInfo& wa = vehicle_->getWheelInfo(i);
                const btWheelInfo& wb = vehicle_->getWheelInfo(j);
                float ca = wa.m_raycastInfo.m_isInContact ? suspensionRestLength - wa.m_raycastInfo.m_suspensionLength : 0.0f;
                float cb = wb.m_raycastInfo.m_isInContact ? suspensionRestLength - wb.m_raycastInfo.m_suspensionLength : 0.0f;
                // The more compressed side is pushed up and the other down, which resists leaning:
                // 0.10 m against 0.04 m at 50000 N/m gives 3000 N. A wheel in the air gets no
                // force.
                float f = (ca - cb) * antiRoll;
                if (wa.m_raycastInfo.m_isInContact) rb.AddForceAtPosition(up * f, ToGlm(wa.m_raycastInfo.m_hardPointWS));
                if (wb.m_raycastInfo.m_isInContact) rb.AddForceAtPosition(-up * f, ToGlm(wb.m_raycastInfo.m_hardPointWS));
            }
    if (downforce > 0.0f) {
        glm::vec3 vel = rb.velocity();
        // Grows with the square of speed, so 20 m/s presses four times as hard as 10, along the
        // bus's own down direction.
        rb.AddForce(-up * (downforce * glm::dot(vel, vel)));
    }
}

void VehicleController::LateUpdate() {
    UpdateEngineSound();
    if (!vehicle_ || !body_) return;
    glm::quat busRot = transform().rotation();
    for (int i = 0; i < vehicle_->getNumWheels() && i < static_cast<int>(wheels.size()); ++i) {
        GameObject* visual = wheels[static_cast<size_t>(i)].visual.get();
        if (!visual) continue;
        vehicle_->updateWheelTransform(i, true);
        const btWheelInfo& w = vehicle_->getWheelInfo(i);
        glm::quat rest = i < static_cast<int>(wheelRestRotation_.size()) ? wheelRestRotation_[static_cast<size_t>(i)]
                                                                          : glm::quat(1, 0, 0, 0);
        // Steer about the bus's up axis, then roll about the axle; rolling forwards turns the top
        // of the wheel towards +Z.
        glm::quat steer = glm::angleAxis(w.m_steering, glm::vec3(0, 1, 0));
        glm::quat roll = glm::angleAxis(std::fmod(w.m_rotation, 2.0f * kPi), glm::vec3(1, 0, 0));
        visual->transform().SetPosition(ToGlm(w.m_worldTransform.getOrigin()));
        // Applied from right to left: the model's own rest rotation, roll, steer, then the bus.
        visual->transform().SetRotation(busRot * steer * roll * rest);
    }
}

float VehicleController::enginePitch() const {
    float span = std::max(maxRpm - idleRpm, 1.0f);
    float t = std::clamp((rpm_ - idleRpm) / span, 0.0f, 1.0f);
    return minEnginePitch + (maxEnginePitch - minEnginePitch) * t;
}

void VehicleController::CreateEngineSound() {
    if (engineSound_) return;
    Source* src = &VehicleParts::Part<Source>(engine(), gameObject(), VehicleParts::kAudio, "Engine Sound");
    engineSound_ = Ref<GameObject>(&src->gameObject());
    src->clip = SynthClips::Get(engineClip);
    src->SetLoop(true);
    src->SetPitch(enginePitch());
    src->SetVolume(kIdleVolume);
    engineSource_ = Ref<Source>(src);
}

void VehicleController::UpdateEngineSound() {
    Source* src = engineSource_.get();
    if (!src || !src->clip) return;
    src->SetPitch(enginePitch());
    // Half volume with the pedal up, full with it down, then scaled by engineLoopGain_.
    src->SetVolume((kIdleVolume + (1.0f - kIdleVolume) * drivePedal_) * engineLoopGain_);
    // Deactivating the bus silences its sources; start again once it is back.
    if (!src->isPlaying()) src->Play();
}

void VehicleController::Reflect(TypeBuilder<VehicleController>& t) {
    t.Custom(
        "wheels", "list of wheels",
        [](VehicleController& c, const Json& j, LoadContext& ctx) {
            if (!j.is_array()) detail::WrongType("list of wheels", j);
            c.wheels.clear();
            c.wheels.resize(j.size());  // sized once: object paths resolve into these slots later
            for (size_t i = 0; i < j.size(); ++i) {
                const Json& e = j[i];
                if (!e.is_object()) detail::WrongType("wheel {visual, position, radius, steer, drive}", e);
                VehicleWheel& w = c.wheels[i];
                for (auto it = e.begin(); it != e.end(); ++it) {
                    const std::string& key = it.key();
                    if (key == "visual") FieldCodec<Ref<GameObject>>::Load(w.visual, *it, ctx);
                    else if (key == "position") {
                        FieldCodec<glm::vec3>::Load(w.position, *it, ctx);
                        w.hasPosition = true;
                    } else if (key == "radius") FieldCodec<float>::Load(w.radius, *it, ctx);
                    else if (key == "steer") FieldCodec<bool>::Load(w.steer, *it, ctx);
                    else if (key == "drive") FieldCodec<bool>::Load(w.drive, *it, ctx);
                    else if (key == "handbrake") FieldCodec<bool>::Load(w.handbrake, *it, ctx);
                    else throw FieldError("wheel " + std::to_string(i) + ": unknown field \"" + key + "\"");
                }
                // Written as a negation so that NaN is rejected too.
                if (!(w.radius > 0.0f)) throw FieldError("wheel " + std::to_string(i) + ": radius must be positive");
            }
        },
        [](VehicleController& d, const VehicleController& s, const CloneMap& map) {
            // The plain copy leaves each visual pointing at the source bus's object; the loop then
            // maps it to the clone's own.
            d.wheels = s.wheels;
            for (size_t i = 0; i < s.wheels.size(); ++i)
                FieldCodec<Ref<GameObject>>::Copy(d.wheels[i].visual, s.wheels[i].visual, map);
        });
    t.Field("maxMotorTorque", &VehicleController::maxMotorTorque)
        .Field("torqueCurve", &VehicleController::torqueCurve)
        .Field("idleRpm", &VehicleController::idleRpm)
        .Field("maxRpm", &VehicleController::maxRpm)
        .Field("maxSpeed", &VehicleController::maxSpeed)
        .Field("gearRatios", &VehicleController::gearRatios)
        .Field("reverseGearRatio", &VehicleController::reverseGearRatio)
        .Field("finalDrive", &VehicleController::finalDrive)
        .Field("shiftUpRpm", &VehicleController::shiftUpRpm)
        .Field("shiftDownRpm", &VehicleController::shiftDownRpm)
        .Field("neutralGear", &VehicleController::neutralGear)
        .Field("semiAutomaticGear", &VehicleController::semiAutomaticGear)
        .Field("brakeTorque", &VehicleController::brakeTorque)
        .Field("handbrakeTorque", &VehicleController::handbrakeTorque)
        .Field("rollingResistance", &VehicleController::rollingResistance)
        .Field("maxSteerAngle", &VehicleController::maxSteerAngle)
        .Field("highSpeedSteerAngle", &VehicleController::highSpeedSteerAngle)
        .Field("highSpeedSteerAngleAtSpeed", &VehicleController::highSpeedSteerAngleAtSpeed)
        .Field("steerSpeed", &VehicleController::steerSpeed)
        .Field("steerRampRate", &VehicleController::steerRampRate)
        .Field("steerRampRateAtSpeed", &VehicleController::steerRampRateAtSpeed)
        .Field("steerReturnRate", &VehicleController::steerReturnRate)
        .Field("steerReturnRateAtSpeed", &VehicleController::steerReturnRateAtSpeed)
        .Field("suspensionStiffness", &VehicleController::suspensionStiffness)
        .Field("suspensionCompression", &VehicleController::suspensionCompression)
        .Field("suspensionDamping", &VehicleController::suspensionDamping)
        .Field("suspensionRestLength", &VehicleController::suspensionRestLength)
        .Field("suspensionTravel", &VehicleController::suspensionTravel)
        .Field("maxSuspensionForce", &VehicleController::maxSuspensionForce)
        .Field("frictionSlip", &VehicleController::frictionSlip)
        .Field("rollInfluence", &VehicleController::rollInfluence)
        .Field("antiRoll", &VehicleController::antiRoll)
        .Field("downforce", &VehicleController::downforce)
        .Field("engineClip", &VehicleController::engineClip)
        .Field("minEnginePitch", &VehicleController::minEnginePitch)
        .Field("maxEnginePitch", &VehicleController::maxEnginePitch)
        .Field("readDevices", &VehicleController::readDevices);
}

}  // namespace sky
