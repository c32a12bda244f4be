#pragma once
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/render/Overlay.h"

namespace sky {

class Engine;
class Button;
class FocusBlocker;
class UiSystem;

// Keyboard and controller focus over the on-screen buttons, for playing the menus without a
// pointer. The arrow keys, WASD, the D-pad and the left stick move the focus to the nearest
// button a person could click in that direction, once per press and again and again while held;
// Enter, keypad Enter and the controller's A press and release it as a pointer would (pressed
// tint while held, the click on release). Esc and B stay with the KeyShortcuts, except while an
// overlay takes them.
//
// The focus shows from the first navigation press (Esc, B and Start count: they bring up the
// pause card or the page before) and hides as soon as the mouse moves or a finger touches. While it shows,
// it follows the player onto each page that comes up: back to the button focused there before,
// else the page's FocusDefault, else, once the page has stopped changing, the button nearest the
// middle. While a FocusBlocker is shown (the driving screen) the keys belong to it and no focus
// shows.
class FocusNavigator {
public:
    using Move = Overlay::Nav;

    FocusNavigator(Engine& engine, UiSystem& ui);
    ~FocusNavigator();

    // Called by the UI system once per frame, after the pointers.
    void Update();

    // The focused button while the focus shows and a person could click the button (as of this
    // frame's Update, and still active), else nullptr.
    Button* shown() const;
    // The shown button while Enter / A is held on it.
    Button* held() const;
    // True when an overlay took a navigation key this frame: no shortcut may act on it as well.
    bool overlayTookInput() const { return overlayTook_; }
    // A blocker that came up; it counts for as long as it is shown and exists.
    void AddBlocker(FocusBlocker* blocker);

    // The index of the centre nearest in a direction from a button at `from` that reaches
    // `halfSize` each way (window pixels, Y down), or -1 when none lies that way. Centres in line
    // with the button (within its reach across the direction) come before any off to the side;
    // within each group, distance across the direction counts twice distance along it.
    static int Nearest(glm::vec2 from, glm::vec2 halfSize, Move direction, const std::vector<glm::vec2>& centres);

private:
    void Step();
    // Puts a shown focus whose button has gone onto the page now up, once there is one; returns
    // the button it went to.
    Button* Follow();
    // The focused button if the focus shows and a person could click it now.
    Button* Current() const;
    std::vector<Button*> Candidates() const;
    bool Usable(Button* b) const;
    // What a page's focus starts on: the latest earlier focus that can still be clicked, else the
    // page's FocusDefault, else (only when `orMiddle`) the button nearest the window's middle.
    Button* Start(const std::vector<Button*>& candidates, bool orMiddle) const;
    void Focus(Button* b);
    // A direction pressed this frame, or repeated while one is held.
    bool ReadMove(Move& move);
    bool Blocked() const;

    Engine& engine_;
    UiSystem& ui_;
    std::vector<Ref<FocusBlocker>> blockers_;
    std::vector<Ref<Button>> history_;  // earlier focuses, latest last; the current one is the back
    bool visible_ = false;
    Ref<Button> held_;
    Ref<Button> shown_;  // Current() as of this frame's Update
    bool stickCentred_ = true;
    // The direction held down, and when it next repeats (real seconds).
    bool repeating_ = false;
    Move repeatMove_{};
    double repeatAt_ = 0.0;
    // The buttons of a page coming up, and since when they have stayed the same.
    std::vector<Button*> settling_;
    double settlingSince_ = 0.0;
    bool mouseSeen_ = false;
    glm::vec2 lastMouse_{0.0f};
    bool overlayTook_ = false;
};

}  // namespace sky
