#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/ui/PointerHandler.h"

namespace sky {

// An on-screen steering wheel: the finger that grabs it turns it by moving around its centre, as
// a real wheel follows the hand, up to `maxAngle` either way; let go and it spins back to the
// centre. Clockwise on screen steers right.
//
// The turn is written to the object's rotation about the screen axis. `knob` (optional, a child)
// is a grip mark moved round the rim with it, so the turn shows even where UI rotation is not drawn.
class SteeringWheel : public Component, public PointerHandler {
public:
    float maxAngle = 200.0f;      // degrees of wheel turn for full lock
    float returnSpeed = 540.0f;   // degrees per second back to the centre once released
    Ref<GameObject> knob;
    float knobRadius = 120.0f;    // canvas units from the centre

    static void Reflect(TypeBuilder<SteeringWheel>& t);

    // -1 full left .. +1 full right.
    float steer() const;
    float angle() const { return angle_; }
    bool grabbed() const { return pointer_ >= 0; }
    // Shows the bus's steering (-1..1) on the wheel while no hand turns it, so the wheel turns
    // with the keys or a controller too. Only what is drawn: steer() stays the hand's.
    void Follow(float steer);
    float shownAngle() const;

    void OnPointerDown() override;
    void OnPointerUp() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    float PointerAngle(int id, bool* usable) const;
    bool Under(glm::vec2 windowPos) const;
    void Grab(int id);
    void Show();

    float angle_ = 0.0f;
    int pointer_ = -1;        // the finger (or mouse) turning the wheel
    int holds_ = 0;           // fingers down on the wheel, the turning one included
    float lastPointerAngle_ = 0.0f;
    float follow_ = 0.0f;     // degrees, from Follow
};

}  // namespace sky
