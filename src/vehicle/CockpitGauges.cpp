/*
 * Poses the needles and the steering wheel from the vehicle's state in LateUpdate. Awake records
 * each part's rest pose, and every later turn is applied to that pose rather than to the current
 * one, so angles do not add up from frame to frame.
 */
#include "vehicle/CockpitGauges.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "vehicle/VehicleController.h"

namespace sky {

void CockpitGauges::Reflect(TypeBuilder<CockpitGauges>& t) {
    t.Field("controller", &CockpitGauges::controller)
        .Field("speedNeedle", &CockpitGauges::speedNeedle)
        .Field("rpmNeedle", &CockpitGauges::rpmNeedle)
        .Field("steeringWheel", &CockpitGauges::steeringWheel)
        .Field("fullScaleSpeed", &CockpitGauges::fullScaleSpeed)
        .Field("fullScaleRpm", &CockpitGauges::fullScaleRpm)
        .Field("needleSweep", &CockpitGauges::needleSweep)
        .Field("steeringRatio", &CockpitGauges::steeringRatio);
}

// Searches on each call when no controller is assigned, from this object upwards, so the nearest
// one wins.
VehicleController* CockpitGauges::Controller() const {
    if (VehicleController* c = controller.get()) return c;
    for (GameObject* g = &gameObject(); g; g = g->parent())
        if (auto* c = g->GetComponent<VehicleController>()) return c;
    return nullptr;
}

void CockpitGauges::Awake() {
    auto rest = [](const Ref<GameObject>& part) {
        return part ? part->transform().localRotation : glm::quat(1, 0, 0, 0);
    };
    speedRest_ = rest(speedNeedle);
    rpmRest_ = rest(rpmNeedle);
    wheelRest_ = rest(steeringWheel);
}

// At 60 of 120 with a sweep of 240 the result is 120 degrees. The lower bound on fullScale
// prevents a division by zero.
float CockpitGauges::NeedleAngle(float value, float fullScale) const {
    // The needle rests on its stop below zero and pins at full scale, as a real one does.
    return needleSweep * std::clamp(value / std::max(fullScale, 1e-3f), 0.0f, 1.0f);
}

void CockpitGauges::Turn(const Ref<GameObject>& part, const glm::quat& rest, float clockwiseDegrees) {
    if (!part) return;
    // The axis points away from the driver, so a turn the driver sees as clockwise is negative.
    part->transform().localRotation = rest * glm::angleAxis(glm::radians(-clockwiseDegrees), glm::vec3(0, 0, 1));
}

void CockpitGauges::LateUpdate() {
    const VehicleController* vc = Controller();
    // The absolute speed lets the needle rise in reverse too; without a controller all three
    // angles fall to 0.
    speedAngle_ = NeedleAngle(vc ? std::abs(vc->speedKmh()) : 0.0f, fullScaleSpeed);
    rpmAngle_ = NeedleAngle(vc ? vc->rpm() : 0.0f, fullScaleRpm);
    wheelAngle_ = vc ? vc->steerAngle() * steeringRatio : 0.0f;
    // The rest pose is mid-dial, so half the sweep is taken off: with 240 degrees, zero sits at
    // -120 and full scale at +120.
    Turn(speedNeedle, speedRest_, speedAngle_ - needleSweep * 0.5f);
    Turn(rpmNeedle, rpmRest_, rpmAngle_ - needleSweep * 0.5f);
    Turn(steeringWheel, wheelRest_, wheelAngle_);
}

}  // namespace sky
