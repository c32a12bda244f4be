#include "engine/ui/FocusNavigator.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusBlocker.h"
#include "engine/ui/FocusDefault.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"

namespace sky {

namespace {

// How many earlier focuses are remembered, to come back to when a pop-up closes.
constexpr size_t kHistory = 16;
// The stick moves the focus once per push past kStickPush; it must come back inside
// kStickRest before the next push counts.
constexpr float kStickPush = 0.6f;
constexpr float kStickRest = 0.3f;
// A direction held down moves again after kRepeatDelay, then every kRepeatEvery (real seconds),
// as text cursors do.
constexpr double kRepeatDelay = 0.4;
constexpr double kRepeatEvery = 0.12;
// A page without a FocusDefault gets the focus once its buttons have stayed the same this long,
// so that it does not land on whichever button slides in first.
constexpr double kSettle = 0.25;
// Centres closer than this along the direction count as level with the focus, not beyond it.
constexpr float kLevel = 1.0f;

const char* const kSubmitKeys[] = {"Return", "KeypadEnter"};

struct DirectionKeys {
    Overlay::Nav move;
    const char* arrow;
    const char* letter;
    const char* pad;
};
const DirectionKeys kDirections[] = {
    {Overlay::Nav::Up, "Up", "W", "DPadUp"},
    {Overlay::Nav::Down, "Down", "S", "DPadDown"},
    {Overlay::Nav::Left, "Left", "A", "DPadLeft"},
    {Overlay::Nav::Right, "Right", "D", "DPadRight"},
};

}  // namespace

FocusNavigator::FocusNavigator(Engine& engine, UiSystem& ui) : engine_(engine), ui_(ui) {}
FocusNavigator::~FocusNavigator() = default;

int FocusNavigator::Nearest(glm::vec2 from, glm::vec2 halfSize, Move direction, const std::vector<glm::vec2>& centres) {
    int best = -1;
    bool bestInLine = false;
    float bestScore = std::numeric_limits<float>::max();
    for (size_t i = 0; i < centres.size(); ++i) {
        glm::vec2 v = centres[i] - from;
        float along, across, reach;
        switch (direction) {
            case Move::Up: along = -v.y, across = v.x, reach = halfSize.x; break;
            case Move::Down: along = v.y, across = v.x, reach = halfSize.x; break;
            case Move::Left: along = -v.x, across = v.y, reach = halfSize.y; break;
            case Move::Right: along = v.x, across = v.y, reach = halfSize.y; break;
            default: return -1;
        }
        if (along < kLevel) continue;
        bool inLine = std::abs(across) <= reach;
        float score = along + 2.0f * std::abs(across);
        if ((inLine && !bestInLine) || (inLine == bestInLine && score < bestScore)) {
            bestInLine = inLine;
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    return best;
}

bool FocusNavigator::Usable(Button* b) const {
    // Reachable covers being visible: a press at its centre lands on it, inside the window and
    // every clip, on a shown canvas.
    return b && b->isActiveAndEnabled() && b->interactable && ui_.Reachable(*b);
}

std::vector<Button*> FocusNavigator::Candidates() const {
    std::vector<Button*> out;
    for (Button* b : ui_.VisibleButtons())
        if (Usable(b)) out.push_back(b);
    return out;
}

Button* FocusNavigator::shown() const {
    // Checked in full once a frame by Update; what the frame's code has hidden since is let go.
    Button* b = shown_.get();
    return b && b->isActiveAndEnabled() ? b : nullptr;
}

Button* FocusNavigator::held() const {
    Button* b = held_.get();
    return b && b == shown() ? b : nullptr;
}

Button* FocusNavigator::Current() const {
    Button* b = visible_ && !history_.empty() ? history_.back().get() : nullptr;
    return Usable(b) ? b : nullptr;
}

Button* FocusNavigator::Start(const std::vector<Button*>& candidates, bool orMiddle) const {
    for (auto it = history_.rbegin(); it != history_.rend(); ++it)
        if (Button* b = it->get(); b && std::find(candidates.begin(), candidates.end(), b) != candidates.end()) return b;
    for (Button* b : candidates)
        if (b->gameObject().GetComponent<FocusDefault>()) return b;
    if (!orMiddle) return nullptr;
    glm::vec2 middle = engine_.input().windowSize() * 0.5f;
    Button* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (Button* b : candidates) {
        float d = glm::length(ui_.ScreenCenter(b->gameObject()) - middle);
        if (d < bestDistance) {
            bestDistance = d;
            best = b;
        }
    }
    return best;
}

void FocusNavigator::Focus(Button* b) {
    if (!b) return;
    std::erase_if(history_, [b](const Ref<Button>& r) { return !r || r.get() == b; });
    history_.emplace_back(b);
    if (history_.size() > kHistory) history_.erase(history_.begin());
}

bool FocusNavigator::ReadMove(Move& move) {
    Input& in = engine_.input();
    const double now = engine_.time().realtime();
    auto hold = [&](Move m) {
        move = repeatMove_ = m;
        repeating_ = true;
        repeatAt_ = now + kRepeatDelay;
        return true;
    };
    for (const DirectionKeys& d : kDirections)
        if (in.GetKeyDown(d.arrow) || in.GetKeyDown(d.letter) || in.controllerButtonDown(d.pad)) return hold(d.move);

    glm::vec2 stick(in.controllerAxis("LeftX"), in.controllerAxis("LeftY"));  // Y up
    float push = std::max(std::abs(stick.x), std::abs(stick.y));
    Move leaning = std::abs(stick.x) >= std::abs(stick.y) ? (stick.x > 0 ? Move::Right : Move::Left)
                                                          : (stick.y > 0 ? Move::Up : Move::Down);
    if (push < kStickRest) stickCentred_ = true;
    if (stickCentred_ && push >= kStickPush) {
        stickCentred_ = false;
        return hold(leaning);
    }

    if (!repeating_) return false;
    bool held = push >= kStickPush && leaning == repeatMove_;
    for (const DirectionKeys& d : kDirections)
        if (d.move == repeatMove_) held = held || in.GetKey(d.arrow) || in.GetKey(d.letter) || in.controllerButton(d.pad);
    if (!held) {
        repeating_ = false;
        return false;
    }
    if (now < repeatAt_) return false;
    move = repeatMove_;
    repeatAt_ = now + kRepeatEvery;  // a long frame does not queue up moves
    return true;
}

bool FocusNavigator::Blocked() const {
    for (const Ref<FocusBlocker>& b : blockers_)
        if (b && b->isActiveAndEnabled()) return true;
    return false;
}

void FocusNavigator::AddBlocker(FocusBlocker* blocker) {
    std::erase_if(blockers_, [blocker](const Ref<FocusBlocker>& r) { return !r || r.get() == blocker; });
    blockers_.emplace_back(blocker);
}

void FocusNavigator::Update() {
    Step();
    // While a blocker shows (again, after a resume) no focus does.
    Button* shown = nullptr;
    if (visible_ && !Blocked()) {
        shown = Current();
        if (shown) settling_.clear();
        else shown = Follow();
    }
    shown_ = shown;
}

Button* FocusNavigator::Follow() {
    std::vector<Button*> candidates = Candidates();
    Button* pick = Start(candidates, false);
    if (!pick && !candidates.empty()) {
        // Compared, never followed: a pointer here may have gone since the last frame.
        const double now = engine_.time().realtime();
        if (candidates != settling_) {
            settling_ = candidates;
            settlingSince_ = now;
            return nullptr;
        }
        if (now - settlingSince_ < kSettle) return nullptr;
        pick = Start(candidates, true);
    }
    settling_.clear();
    if (pick) {
        Focus(pick);
        held_ = nullptr;
    }
    return pick;
}

void FocusNavigator::Step() {
    Input& in = engine_.input();
    overlayTook_ = false;
    // Pointer use takes over: the focus hides until the next navigation press. A mouse that
    // shows up for the first time has moved too (into the window).
    for (const Input::Pointer& p : in.pointers()) {
        if (p.pressedThisFrame) visible_ = false;
        if (p.isMouse()) {
            if (!mouseSeen_ || p.position != lastMouse_) visible_ = false;
            mouseSeen_ = true;
            lastMouse_ = p.position;
        }
    }

    Move move{};
    bool moved = ReadMove(move);
    // A direction held down to drive does not go on moving the focus on the panel that follows.
    const bool blocked = Blocked();
    if (blocked) repeating_ = false;
    bool submitDown = false, submitUp = false;
    for (const char* k : kSubmitKeys) {
        submitDown = submitDown || in.GetKeyDown(k);
        submitUp = submitUp || in.GetKeyUp(k);
    }
    submitDown = submitDown || in.controllerButtonDown("A");
    submitUp = submitUp || in.controllerButtonUp("A");
    bool back = in.GetKeyDown("Escape") || in.controllerButtonDown("B");
    bool pause = in.controllerButtonDown("Start");
    if (!visible_) held_ = nullptr;
    if (!moved && !submitDown && !submitUp && !back && !pause) return;

    // Overlays above the game see the presses first, topmost first (a copy: one may close); an
    // advert over the driving screen still closes with Esc / B.
    std::vector<Overlay*> overlays = engine_.overlays();
    for (auto it = overlays.rbegin(); it != overlays.rend() && !overlayTook_; ++it) {
        Overlay* o = *it;
        if (!o->visible()) continue;
        if (moved && o->OnNavigate(move)) overlayTook_ = true;
        if (submitDown && o->OnNavigate(Overlay::Nav::Submit)) overlayTook_ = true;
        if (back && o->OnNavigate(Overlay::Nav::Back)) overlayTook_ = true;
    }
    if (overlayTook_) {
        held_ = nullptr;
        return;
    }
    // Esc, B and Start (back, pause) are keyboard or controller use too: the page they bring up
    // shows the focus. The driving screen keeps its keys.
    if (back || pause) visible_ = true;
    if (blocked) {
        held_ = nullptr;
        return;
    }

    Button* current = Current();
    if (moved || submitDown) {
        std::vector<Button*> candidates = Candidates();
        if (!current) {
            // The first press only shows where the focus is.
            Focus(Start(candidates, true));
            visible_ = true;
            held_ = nullptr;
            return;
        }
        if (moved) {
            held_ = nullptr;
            std::erase(candidates, current);
            std::vector<glm::vec2> centres;
            for (Button* b : candidates) centres.push_back(ui_.ScreenCenter(b->gameObject()));
            UiRect rect = ui_.ScreenRect(current->gameObject());
            int next = Nearest(rect.center(), rect.size() * 0.5f, move, centres);
            if (next >= 0) Focus(candidates[static_cast<size_t>(next)]);
        } else {
            held_ = current;
        }
    }
    if (submitUp && held_) {
        Button* b = held_.get();
        held_ = nullptr;
        // Released on the button it pressed, as a pointer's click: the same handlers, tweens and sounds.
        if (b && b == current) b->Click();
    }
}

}  // namespace sky
