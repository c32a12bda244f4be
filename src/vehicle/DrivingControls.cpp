/*
 * Turns held on-screen buttons and the on-screen wheel into a VehicleInput for the bus once a
 * frame. LateUpdate first settles which steering set shows, then finds the bus, lets FollowDevice
 * show or hide everything, and only then reads the controls and sends the result. The steering
 * style and the touch flag are shared by the whole game, while the shown style and visibility are
 * this component's own copies, so that objects are switched only on a change.
 */
#include "vehicle/DrivingControls.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Input.h"
#include "vehicle/ControlButton.h"
#include "vehicle/SteeringWheel.h"
#include "vehicle/VehicleController.h"

namespace sky {

namespace {

bool Held(const Ref<ControlButton>& b) { return b && b->held(); }

bool Idle(const VehicleInput& in) {
    return in.throttle == 0.0f && in.brake == 0.0f && in.steer == 0.0f && !in.handbrake;
}

}  // namespace

VehicleInput DrivingControls::CurrentInput() const {
    VehicleInput in;
    in.throttle = Held(accelerate) ? 1.0f : 0.0f;
    in.brake = Held(brake) ? 1.0f : 0.0f;
    if (shown_ == ControlStyle::SteeringWheel) {
        if (SteeringWheel* w = wheel.get(); w && w->isActiveAndEnabled()) in.steer = w->steer();
    } else {
        // Both arrows together cancel out: 1 - 1 = 0. The digital flag makes VehicleController
        // ramp this value, whereas the wheel's steer is used as it comes.
        in.steer = (Held(right) ? 1.0f : 0.0f) - (Held(left) ? 1.0f : 0.0f);
        in.steerIsDigital = true;
    }
    return in;
}

void DrivingControls::ShowStyle(ControlStyle style) {
    // The game never offers tilt or joystick; should one be set, the arrows still steer.
    bool wheelStyle = style == ControlStyle::SteeringWheel;
    if (GameObject* g = touchButtons.get()) g->SetActive(visible_ && !wheelStyle);
    if (GameObject* g = steeringWheel.get()) g->SetActive(visible_ && wheelStyle);
    shown_ = wheelStyle ? ControlStyle::SteeringWheel : ControlStyle::TouchButtons;
    styleShown_ = true;
}

void DrivingControls::ShowControls(bool on) {
    visible_ = on;
    for (const Ref<ControlButton>* b : {&accelerate, &brake})
        if (ControlButton* c = b->get()) c->gameObject().SetActive(on);
    ShowStyle(shown_);
}

// A finger on the screen means touch driving; the keys or a controller driving end it. The mouse
// changes nothing: it also looks around and works the panels.
void DrivingControls::FollowDevice(VehicleController* v) {
    bool touch = TouchInUse();
    for (const Input::Pointer& p : engine().input().pointers())
        if (!p.isMouse() && p.pressedThisFrame) touch = true;
    // Device input wins even when a finger went down in the same frame; with neither, the flag
    // keeps its last value.
    if (v && touch) {
        VehicleInput dev = v->ReadDevices();
        if (dev.throttle > 0.0f || dev.brake > 0.0f || dev.steer != 0.0f || dev.handbrake) touch = false;
    }
    SetTouchInUse(touch);
    bool show = OnScreenControlsShown(mode_, touch);
    if (show != visible_) ShowControls(show);
}

VehicleController* DrivingControls::Target() {
    if (VehicleController* v = vehicle.get()) return v;
    // The scene holds every bus inactive but the selected one, which can change on a replay.
    if (VehicleController* v = found_.get(); v && v->isActiveAndEnabled()) return v;
    // Searched again only when the cached bus is gone or inactive; an explicitly set vehicle is
    // returned above without that check.
    found_ = Ref<VehicleController>(engine().FindObjectOfType<VehicleController>());
    return found_.get();
}

void DrivingControls::OnEnable() {
    // The setting is read here only, so a changed mode takes effect the next time this is enabled.
    mode_ = LoadOnScreenControlsMode(engine().prefs());
    shown_ = GetControlStyle();
    ShowControls(OnScreenControlsShown(mode_, TouchInUse()));
}

void DrivingControls::LateUpdate() {
    ControlStyle style = GetControlStyle();
    bool wheelStyle = style == ControlStyle::SteeringWheel;
    // Only wheel against not-wheel matters: ShowStyle stores Tilt and Joystick as TouchButtons, so
    // comparing the styles directly would switch again every frame.
    if (!styleShown_ || wheelStyle != (shown_ == ControlStyle::SteeringWheel)) ShowStyle(style);
    VehicleController* v = Target();
    FollowDevice(v);
    if (SteeringWheel* w = wheel.get(); w && v && w->isActiveAndEnabled() && v->maxSteerAngle > 0.0f)
        w->Follow(v->steerAngle() / v->maxSteerAngle);

    VehicleInput in = CurrentInput();
    bool idle = Idle(in);
    if (idle && !sending_) return;
    if (v) v->SetInput(in);
    sending_ = !idle;
}

void DrivingControls::OnDisable() {
    // Hidden under a finger (pause, finish): the bus must not keep the pedal.
    VehicleController* v = vehicle ? vehicle.get() : found_.get();
    if (sending_ && v) v->SetInput({});
    sending_ = false;
}

void DrivingControls::Reflect(TypeBuilder<DrivingControls>& t) {
    t.Field("touchButtons", &DrivingControls::touchButtons)
        .Field("steeringWheel", &DrivingControls::steeringWheel)
        .Field("left", &DrivingControls::left)
        .Field("right", &DrivingControls::right)
        .Field("accelerate", &DrivingControls::accelerate)
        .Field("brake", &DrivingControls::brake)
        .Field("wheel", &DrivingControls::wheel)
        .Field("vehicle", &DrivingControls::vehicle);
}

}  // namespace sky
