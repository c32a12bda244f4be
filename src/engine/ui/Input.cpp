/*
 * Collects fed pointer, key, wheel and controller events in queue_ and turns them into state that
 * holds still while a frame reads it. BeginFrame first wipes the previous frame's flags and then
 * applies the queue in order, so edge flags and deltas describe just the newly applied events.
 * Held sets and axis values are levels and carry over from frame to frame. The pointer readers
 * that take no id go through primary(), which picks one finger or the mouse for them.
 */
#include "engine/ui/Input.h"

#include <algorithm>

namespace sky {

void Input::BeginFrame() {
    ClearFrameFlags();
    std::vector<Event> events;
    // The swap leaves queue_ empty for the next frame's feeding before any event is applied.
    events.swap(queue_);
    for (const Event& e : events) Apply(e);
}

void Input::EndFrame() {}

void Input::ClearFrameFlags() {
    // A lifted finger is gone once its release has been seen; the mouse stays for hovering.
    std::erase_if(pointers_, [](const Pointer& p) { return !p.isMouse() && !p.held; });
    for (Pointer& p : pointers_) {
        p.delta = glm::vec2(0.0f);
        p.pressedThisFrame = false;
        p.releasedThisFrame = false;
    }
    wheel_ = 0.0f;
    keysDown_.clear();
    keysUp_.clear();
    buttonsDown_.clear();
    buttonsUp_.clear();
}

Input::Pointer* Input::Find(int id) {
    for (Pointer& p : pointers_)
        if (p.id == id) return &p;
    return nullptr;
}

const Input::Pointer* Input::pointer(int id) const { return const_cast<Input*>(this)->Find(id); }

void Input::Apply(const Event& e) {
    switch (e.type) {
    case Ev::PointerDown: {
        Pointer* p = Find(e.id);
        if (!p) {
            pointers_.push_back(Pointer{});
            p = &pointers_.back();
            p->id = e.id;
        }
        if (p->held) {  // a repeated down without an up: treat as a move
            p->delta += e.pos - p->position;
            p->position = e.pos;
            break;
        }
        // A finger that lands elsewhere has not moved; the delta only counts movement while known.
        p->position = e.pos;
        p->pressPosition = e.pos;
        p->held = true;
        p->pressedThisFrame = true;
        p->pressOrder = nextPressOrder_++;
        break;
    }
    case Ev::PointerMove: {
        Pointer* p = Find(e.id);
        if (!p) {
            if (e.id != kMousePointer) break;  // a finger only exists while it touches
            pointers_.push_back(Pointer{});
            p = &pointers_.back();
            p->id = e.id;
            // The first sighting sets the position without a delta, so the mouse does not seem to
            // jump from (0, 0).
            p->position = e.pos;
            break;
        }
        p->delta += e.pos - p->position;
        p->position = e.pos;
        break;
    }
    case Ev::PointerUp: {
        Pointer* p = Find(e.id);
        if (!p || !p->held) break;
        // The last stretch up to the lift counts too: a move from x 100 to 110 and a release at
        // 112 give a delta of 12.
        p->delta += e.pos - p->position;
        p->position = e.pos;
        p->held = false;
        p->releasedThisFrame = true;
        break;
    }
    case Ev::KeyDown:
        // insert reports true only for a key not yet held, so auto-repeat raises no second down
        // flag. A down and up in one batch leave the key in keysDown_ and keysUp_ but not in
        // keysHeld_.
        if (keysHeld_.insert(e.name).second) keysDown_.insert(e.name);
        break;
    case Ev::KeyUp:
        if (keysHeld_.erase(e.name)) keysUp_.insert(e.name);
        break;
    case Ev::Wheel:
        wheel_ += e.value;
        break;
    case Ev::Axis:
        axes_[e.name] = e.value;
        break;
    case Ev::ButtonDown:
        if (buttonsHeld_.insert(e.name).second) buttonsDown_.insert(e.name);
        break;
    case Ev::ButtonUp:
        if (buttonsHeld_.erase(e.name)) buttonsUp_.insert(e.name);
        break;
    }
}

void Input::PointerDown(int id, glm::vec2 pos) { queue_.push_back({Ev::PointerDown, id, pos, {}, 0.0f}); }
void Input::PointerMove(int id, glm::vec2 pos) { queue_.push_back({Ev::PointerMove, id, pos, {}, 0.0f}); }
void Input::PointerUp(int id, glm::vec2 pos) { queue_.push_back({Ev::PointerUp, id, pos, {}, 0.0f}); }
void Input::KeyDown(const std::string& name) { queue_.push_back({Ev::KeyDown, 0, {}, name, 0.0f}); }
void Input::KeyUp(const std::string& name) { queue_.push_back({Ev::KeyUp, 0, {}, name, 0.0f}); }
void Input::MouseWheel(float notches) { queue_.push_back({Ev::Wheel, 0, {}, {}, notches}); }

void Input::SetWindowSize(int width, int height) {
    windowSize_ = glm::vec2(static_cast<float>(std::max(width, 1)), static_cast<float>(std::max(height, 1)));
}

void Input::SetControllerAxis(const std::string& name, float value) {
    // Triggers have no negative side: -0.3 becomes 0 for LeftTrigger but stays -0.3 for LeftX.
    float lo = (name == "LeftTrigger" || name == "RightTrigger") ? 0.0f : -1.0f;
    queue_.push_back({Ev::Axis, 0, {}, name, std::clamp(value, lo, 1.0f)});
}

void Input::SetControllerButton(const std::string& name, bool down) {
    queue_.push_back({down ? Ev::ButtonDown : Ev::ButtonUp, 0, {}, name, 0.0f});
}

// Works by queueing ups and zero axes. The feeding calls touch just queue_, so the containers
// walked here do not change under the loops.
void Input::ReleaseAll() {
    for (const Pointer& p : pointers_)
        if (p.held) PointerUp(p.id, p.position);
    for (const std::string& k : keysHeld_) KeyUp(k);
    for (const std::string& b : buttonsHeld_) SetControllerButton(b, false);
    for (const auto& [name, v] : axes_) SetControllerAxis(name, 0.0f);
}

float Input::controllerAxis(const std::string& name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

// The lowest pressOrder wins, so a second finger does not take over while the first is down. If
// finger 5 pressed before finger 7 and lifts this frame, 5 is still primary now and 7 takes over
// next frame. The result is null when no finger is in use and the mouse has not been seen yet.
const Input::Pointer* Input::primary() const {
    const Pointer* finger = nullptr;
    for (const Pointer& p : pointers_)
        if (!p.isMouse() && (p.held || p.releasedThisFrame) && (!finger || p.pressOrder < finger->pressOrder))
            finger = &p;
    return finger ? finger : pointer(kMousePointer);
}

glm::vec2 Input::pointerPosition() const {
    const Pointer* p = primary();
    return p ? p->position : glm::vec2(0.0f);
}

bool Input::pointerHeld() const {
    const Pointer* p = primary();
    return p && p->held;
}

bool Input::pointerPressedThisFrame() const {
    const Pointer* p = primary();
    return p && p->pressedThisFrame;
}

bool Input::pointerReleasedThisFrame() const {
    const Pointer* p = primary();
    return p && p->releasedThisFrame;
}

float Input::pointerAxisX() const {
    const Pointer* p = primary();
    return p ? p->delta.x * 0.1f : 0.0f;
}

float Input::pointerAxisY() const {
    const Pointer* p = primary();
    // Window Y grows downwards, hence the sign: a delta.y of -20 reads as +2.
    return p ? -p->delta.y * 0.1f : 0.0f;
}

}  // namespace sky
