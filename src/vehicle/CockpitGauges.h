#pragma once
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class VehicleController;

// The driver's instruments follow the bus: the speedometer and rev-counter needles sweep their
// dials with the speed and the engine's revs, and the steering wheel turns with the front wheels.
// Each moving part turns about its own local Z axis (the dial's or the column's axis, pointing
// away from the driver) from the pose the scene gives it, so the parents carry the tilt of the
// dashboard and the column. A needle at rest points `needleSweep / 2` degrees left of straight up
// and swings clockwise as the driver sees it.
class CockpitGauges : public Component {
public:
    Ref<VehicleController> controller;  // empty: the nearest one on this object or its parents
    Ref<GameObject> speedNeedle;
    Ref<GameObject> rpmNeedle;
    Ref<GameObject> steeringWheel;
    float fullScaleSpeed = 120.0f;      // km/h at the end of the speedometer's sweep
    float fullScaleRpm = 3000.0f;
    float needleSweep = 240.0f;         // degrees from zero to full scale
    // Turns of the steering wheel per turn of the road wheels; a bus's wheel goes round about
    // one and a half times to each side.
    float steeringRatio = 15.0f;

    static void Reflect(TypeBuilder<CockpitGauges>& t);

    // What the parts show now: needle angles clockwise from their zero mark, the wheel's
    // angle clockwise from straight ahead, in degrees.
    float speedNeedleAngle() const { return speedAngle_; }
    float rpmNeedleAngle() const { return rpmAngle_; }
    float steeringWheelAngle() const { return wheelAngle_; }

    void Awake() override;
    void LateUpdate() override;

private:
    VehicleController* Controller() const;
    float NeedleAngle(float value, float fullScale) const;
    static void Turn(const Ref<GameObject>& part, const glm::quat& rest, float clockwiseDegrees);

    glm::quat speedRest_{1, 0, 0, 0}, rpmRest_{1, 0, 0, 0}, wheelRest_{1, 0, 0, 0};
    float speedAngle_ = 0.0f, rpmAngle_ = 0.0f, wheelAngle_ = 0.0f;
};

}  // namespace sky
