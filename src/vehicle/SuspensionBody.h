#pragma once
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class VehicleController;

// Lets the bus's body be seen riding its springs: the sprung part of the model (`body`, the
// shell with its glass, seats and lamps) sinks when the springs are pressed in beyond what the
// bus's weight does at rest, rises when they hang out (in the air), and pitches and rolls with
// the difference between front and rear, left and right. Each spring's rest is learnt while the
// bus stands still on all its wheels (the load is never shared evenly between the axles), and
// starts as the weight's share of an even load. The physics body is not moved, only
// the model, so the wheels stay on the road and the body visibly moves against them.
class SuspensionBody : public Component {
public:
    Ref<VehicleController> controller;  // empty: the one on this object
    Ref<GameObject> body;
    float travelScale = 1.5f;   // metres the body moves per metre of spring travel
    float maxOffset = 0.18f;    // metres either way
    // A 12 m bus hardly tilts on its springs; the tilt is made larger than the physics' to be seen.
    float tiltScale = 5.0f;
    float maxTilt = 3.5f;       // degrees of pitch or roll

    static void Reflect(TypeBuilder<SuspensionBody>& t);

    // The body's offset from where the model put it: metres up, degrees nose down, degrees right
    // side up.
    float offset() const { return offset_; }
    float pitch() const { return pitch_; }
    float roll() const { return roll_; }

    void Start() override;
    void LateUpdate() override;

private:
    VehicleController* Controller();
    glm::vec3 restPosition_{0.0f};
    glm::quat restRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> rest_;  // each spring's compression at a standstill
    float offset_ = 0.0f, pitch_ = 0.0f, roll_ = 0.0f;
};

}  // namespace sky
