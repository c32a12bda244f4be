#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "vehicle/ControlStyle.h"
#include "vehicle/OnScreenControls.h"
#include "vehicle/VehicleInput.h"

namespace sky {

class ControlButton;
class SteeringWheel;
class VehicleController;

// The on-screen driving controls: shows the set of the current steering style (left and right
// arrows, or the steering wheel; the pedals are shared) and feeds what the fingers hold to the
// bus through VehicleController::SetInput. Keyboard and controller keep driving through the
// controller itself, whatever the style.
//
// The controls show by the on-screen controls setting: in its automatic mode from the first
// finger on the screen until the keyboard or a controller drives again. The wheel, when shown,
// turns with the bus's steering whatever steers it.
//
// Input is sent while a control is touched and once more when the last one is let go, never
// while nothing is touched: the autopilot drives through the same SetInput and must not be
// overwritten by idle controls.
class DrivingControls : public Component {
public:
    Ref<GameObject> touchButtons;    // shown in the touch-buttons style
    Ref<GameObject> steeringWheel;   // shown in the steering-wheel style
    Ref<ControlButton> left;
    Ref<ControlButton> right;
    Ref<ControlButton> accelerate;
    Ref<ControlButton> brake;
    Ref<SteeringWheel> wheel;
    Ref<VehicleController> vehicle;  // empty: the active bus of the scene

    static void Reflect(TypeBuilder<DrivingControls>& t);

    // What the controls ask of the bus this frame.
    VehicleInput CurrentInput() const;
    ControlStyle shownStyle() const { return shown_; }
    bool controlsShown() const { return visible_; }

    void OnEnable() override;
    // After every Update, so the wheel has followed this frame's finger.
    void LateUpdate() override;
    void OnDisable() override;

private:
    void ShowStyle(ControlStyle style);
    void ShowControls(bool on);
    void FollowDevice(VehicleController* v);
    VehicleController* Target();

    ControlStyle shown_ = ControlStyle::TouchButtons;
    bool styleShown_ = false;
    bool sending_ = false;  // the last input sent was not idle
    bool visible_ = true;
    OnScreenControlsMode mode_ = OnScreenControlsMode::Automatic;
    Ref<VehicleController> found_;
};

}  // namespace sky
