#include "vehicle/SteeringWheel.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

namespace sky {

namespace {

constexpr float kPi = 3.14159265358979f;

// Closer to the centre than this (window pixels) the angle of the finger jumps about.
constexpr float kDeadCentre = 6.0f;

float Wrap180(float deg) {
    deg = std::fmod(deg + 180.0f, 360.0f);
    if (deg < 0.0f) deg += 360.0f;
    return deg - 180.0f;
}

}  // namespace

float SteeringWheel::steer() const {
    if (maxAngle <= 0.0f) return 0.0f;
    return std::clamp(angle_ / maxAngle, -1.0f, 1.0f);
}

// Screen angle of a pointer around the wheel centre: 0 straight up, positive clockwise.
float SteeringWheel::PointerAngle(int id, bool* usable) const {
    const Input::Pointer* p = engine().input().pointer(id);
    glm::vec2 centre = engine().ui().ScreenCenter(gameObject());
    glm::vec2 d = p ? p->position - centre : glm::vec2(0.0f);
    *usable = p && glm::length(d) > kDeadCentre;
    return std::atan2(d.x, -d.y) * 180.0f / kPi;
}

void SteeringWheel::Grab(int id) {
    pointer_ = id;
    bool usable = false;
    float a = PointerAngle(id, &usable);
    lastPointerAngle_ = usable ? a : 0.0f;
}

// True when a press there lands on the wheel (or its rim marks), not on another control.
bool SteeringWheel::Under(glm::vec2 windowPos) const {
    Component* hit = engine().ui().Raycast(windowPos);
    for (GameObject* o = hit ? &hit->gameObject() : nullptr; o; o = o->parent())
        if (o == &gameObject()) return true;
    return false;
}

void SteeringWheel::OnPointerDown() {
    ++holds_;
    if (pointer_ >= 0) return;  // a second finger on the wheel does not take it over
    // The handler is not told which pointer pressed: the one pressed on the wheel this frame
    // (a pedal may be pressed in the same frame).
    const Input::Pointer* best = nullptr;
    for (const Input::Pointer& p : engine().input().pointers())
        if (p.pressedThisFrame && Under(p.pressPosition) && (!best || p.pressOrder > best->pressOrder)) best = &p;
    if (best) Grab(best->id);
}

void SteeringWheel::OnPointerUp() {
    if (holds_ > 0) --holds_;
    const Input::Pointer* p = pointer_ >= 0 ? engine().input().pointer(pointer_) : nullptr;
    if (p && p->held && !p->releasedThisFrame) return;  // another finger on the wheel let go
    pointer_ = -1;
    if (holds_ == 0) return;
    // The turning finger let go while another still holds the wheel: that one turns it now.
    for (const Input::Pointer& q : engine().input().pointers())
        if (q.held && !q.releasedThisFrame && Under(q.pressPosition)) {
            Grab(q.id);
            return;
        }
}

void SteeringWheel::Start() { Show(); }

void SteeringWheel::Update() {
    if (pointer_ >= 0) {
        const Input::Pointer* p = engine().input().pointer(pointer_);
        if (!p || !p->held) {
            pointer_ = -1;
        } else {
            bool usable = false;
            float a = PointerAngle(pointer_, &usable);
            if (usable) {
                angle_ = std::clamp(angle_ + Wrap180(a - lastPointerAngle_), -maxAngle, maxAngle);
                lastPointerAngle_ = a;
            }
        }
    }
    if (pointer_ < 0 && angle_ != 0.0f) {
        // Real time: the wheel springs back under the pause panel too.
        float step = returnSpeed * engine().time().unscaledDeltaTime();
        angle_ = angle_ > 0.0f ? std::max(0.0f, angle_ - step) : std::min(0.0f, angle_ + step);
    }
    Show();
}

void SteeringWheel::OnDisable() {
    pointer_ = -1;
    holds_ = 0;
    angle_ = 0.0f;
    follow_ = 0.0f;
    Show();
}

void SteeringWheel::Follow(float steer) {
    follow_ = std::clamp(steer, -1.0f, 1.0f) * maxAngle;
    Show();
}

float SteeringWheel::shownAngle() const {
    // The hand's turn, and its spring back, come first.
    return pointer_ >= 0 || angle_ != 0.0f ? angle_ : follow_;
}

void SteeringWheel::Show() {
    float rad = shownAngle() * kPi / 180.0f;
    // Canvas Y points up, so a clockwise turn is negative about the screen's Z axis.
    transform().localRotation = glm::angleAxis(-rad, glm::vec3(0.0f, 0.0f, 1.0f));
    if (GameObject* k = knob.get()) {
        k->transform().localPosition.x = knobRadius * std::sin(rad);
        k->transform().localPosition.y = knobRadius * std::cos(rad);
    }
}

void SteeringWheel::Reflect(TypeBuilder<SteeringWheel>& t) {
    t.Field("maxAngle", &SteeringWheel::maxAngle)
        .Field("returnSpeed", &SteeringWheel::returnSpeed)
        .Field("knob", &SteeringWheel::knob)
        .Field("knobRadius", &SteeringWheel::knobRadius);
}

}  // namespace sky
