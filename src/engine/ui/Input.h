#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

namespace sky {

// Pointer, keyboard and controller state for one frame, fed by the desktop shell or a script.
//
// Feeding calls may come at any time between frames (or from an end-of-frame hook); they queue
// up and take effect together at the next BeginFrame, in the order they were fed, so a press and
// release fed for the same frame still show as one press and one release. The this-frame flags
// and deltas of a frame stay readable after it (end-of-frame hooks, tests) until the next
// BeginFrame replaces them.
//
// Pointer ids: kMousePointer is the mouse; touch fingers use any other id (the shell passes its
// finger ids through). Positions are window pixels, origin top-left, Y down.
class Input {
public:
    static constexpr int kMousePointer = 0;

    struct Pointer {
        int id = kMousePointer;
        glm::vec2 position{0.0f};
        glm::vec2 pressPosition{0.0f};  // where the current (or last) press began
        glm::vec2 delta{0.0f};          // movement this frame, window pixels
        bool held = false;
        bool pressedThisFrame = false;
        bool releasedThisFrame = false;
        uint64_t pressOrder = 0;        // larger = pressed later
        bool isMouse() const { return id == kMousePointer; }
    };

    // The key names the game reads (the shell reports any key by its SDL name); a script may
    // press only these.
    static constexpr const char* kKeyNames[] = {"Left", "Right", "Up", "Down", "A", "D", "W", "S", "Space",
                                                "H", "L", "C", "Escape", "Return", "KeypadEnter", "F11", "F12"};

    void BeginFrame();
    void EndFrame();

    // ---- feeding -----------------------------------------------------------------------------
    void PointerDown(int id, glm::vec2 pos);
    void PointerMove(int id, glm::vec2 pos);
    void PointerUp(int id, glm::vec2 pos);
    void KeyDown(const std::string& name);
    void KeyUp(const std::string& name);
    // Positive away from the user (shows what is above), in notches.
    void MouseWheel(float notches);
    // Takes effect at once: the UI lays out against the window size of the frame being run.
    void SetWindowSize(int width, int height);
    // Axes "LeftX", "LeftY" (-1..1, Y up), "LeftTrigger", "RightTrigger" (0..1); other names are
    // kept too, clamped to -1..1.
    void SetControllerAxis(const std::string& name, float value);
    // Buttons by name ("A", "B", "X", "Y", "Start", "Back", "LeftShoulder", "RightShoulder", ...).
    void SetControllerButton(const std::string& name, bool down);
    // Drops every held key, button and pointer (window lost focus); each held one reads as
    // released on the next frame.
    void ReleaseAll();

    // ---- reading -----------------------------------------------------------------------------
    const std::vector<Pointer>& pointers() const { return pointers_; }
    const Pointer* pointer(int id) const;
    // The first finger still down (or just lifted) when fingers are in use, else the mouse.
    const Pointer* primary() const;
    glm::vec2 pointerPosition() const;
    bool pointerHeld() const;
    bool pointerPressedThisFrame() const;
    bool pointerReleasedThisFrame() const;
    // The primary pointer's horizontal movement this frame: window pixels x 0.1, positive to the
    // right (the scale of a classic "Mouse X" axis). 0 while no pointer moved.
    float pointerAxisX() const;
    // The same vertically, positive upwards.
    float pointerAxisY() const;
    float mouseWheel() const { return wheel_; }

    glm::vec2 windowSize() const { return windowSize_; }

    bool GetKey(const std::string& name) const { return keysHeld_.count(name) > 0; }
    bool GetKeyDown(const std::string& name) const { return keysDown_.count(name) > 0; }
    bool GetKeyUp(const std::string& name) const { return keysUp_.count(name) > 0; }

    float controllerAxis(const std::string& name) const;
    bool controllerButton(const std::string& name) const { return buttonsHeld_.count(name) > 0; }
    bool controllerButtonDown(const std::string& name) const { return buttonsDown_.count(name) > 0; }
    bool controllerButtonUp(const std::string& name) const { return buttonsUp_.count(name) > 0; }

private:
    enum class Ev { PointerDown, PointerMove, PointerUp, KeyDown, KeyUp, Wheel, Axis, ButtonDown, ButtonUp };
    struct Event {
        Ev type;
        int id = 0;
        glm::vec2 pos{0.0f};
        std::string name;
        float value = 0.0f;
    };
    void ClearFrameFlags();
    void Apply(const Event& e);
    Pointer* Find(int id);

    std::vector<Event> queue_;
    std::vector<Pointer> pointers_;
    uint64_t nextPressOrder_ = 1;
    float wheel_ = 0.0f;
    glm::vec2 windowSize_{1920.0f, 1080.0f};
    std::set<std::string> keysHeld_, keysDown_, keysUp_;
    std::set<std::string> buttonsHeld_, buttonsDown_, buttonsUp_;
    std::map<std::string, float> axes_;
};

}  // namespace sky
