#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "vehicle/DrivingEvents.h"

namespace sky {

class Source;
class VehicleController;

// What the bus sounds like beyond its idle: the engine as three layers cross-faded by RPM (the
// controller's own loop is the idle layer, "engine low" takes over as the revs rise and
// "engine high" near the governor; the two upper layers grow with the load on the pedal), tyres
// squealing while the bus slides sideways or brakes hard at speed, wind rising with speed, and
// one-shots for a landing after a jump, the body hitting something and each gear change.
// Each voice is panned by where the bus is seen from the active camera.
// Every source lives under the bus's "All Audio Sources", so the sound setting and the mixer
// group that silences the buses apply to all of them.
class VehicleSounds : public Component {
public:
    Ref<VehicleController> controller;     // empty: the one on this object
    float lowLayerPeak = 0.4f;             // share of the RPM range where "engine low" is alone
    float squealSideSpeed = 2.5f;          // m/s sideways before the tyres squeal
    float squealBrakeSpeed = 30.0f;        // km/h from which braking makes them squeal
    float windFromSpeed = 25.0f;           // km/h: silent below
    float windFullSpeed = 120.0f;          // km/h: loudest from here
    float landingAirTime = 0.25f;          // s with every wheel off the ground before a landing thumps
    float impactSpeedLoss = 2.5f;          // m/s of level speed lost in one step that counts as a hit

    static void Reflect(TypeBuilder<VehicleSounds>& t);

    // Each layer's share of the engine now (idle, low, high); they add up to 1.
    float idleWeight() const { return weights_[0]; }
    float lowWeight() const { return weights_[1]; }
    float highWeight() const { return weights_[2]; }
    Source* lowLayer() const { return low_.get(); }
    Source* highLayer() const { return high_.get(); }
    Source* squeal() const { return squeal_.get(); }
    Source* wind() const { return wind_.get(); }
    Source* events() const { return events_.get(); }   // the one-shots
    int landings() const { return landings_; }
    int impacts() const { return impacts_; }
    int gearChanges() const { return gearChanges_; }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    Source* MakeSource(const char* object, const char* clip, bool loop);
    void Follow(Source* src, float volume, float pitch);
    void UpdateEngine(VehicleController& vc);
    void Place(Source* src);

    DrivingEvents::Rules Rules() const;

    Ref<Source> low_, high_, squeal_, wind_, events_;
    float weights_[3] = {1.0f, 0.0f, 0.0f};
    DrivingEvents detect_;
    int lastGear_ = 0;
    bool started_ = false;
    int landings_ = 0, impacts_ = 0, gearChanges_ = 0;
};

}  // namespace sky
