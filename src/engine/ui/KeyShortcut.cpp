#include "engine/ui/KeyShortcut.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/FocusNavigator.h"
#include "engine/ui/Input.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/UiSystem.h"

namespace sky {
namespace {
// One press works one control: the resume button that a pause just revealed must not take the
// same Esc press in the same frame.
int64_t g_lastFrame = -1;
std::string g_lastKey;
}  // namespace

void KeyShortcut::Reflect(TypeBuilder<KeyShortcut>& t) {
    t.Field("key", &KeyShortcut::key).Field("controllerButton", &KeyShortcut::controllerButton);
}

void KeyShortcut::Update() {
    Input& in = engine().input();
    // A press an overlay took (Esc closing an advert) does not also work the screen beneath.
    bool down = ((!key.empty() && in.GetKeyDown(key)) || (!controllerButton.empty() && in.controllerButtonDown(controllerButton))) &&
                !engine().ui().focus().overlayTookInput() && !engine().OverlayHoldsGame();
    bool held = (!key.empty() && in.GetKey(key)) || (!controllerButton.empty() && in.controllerButton(controllerButton));
    Button* button = gameObject().GetComponent<Button>();
    int64_t frame = engine().time().frameCount();
    std::string id = key + "|" + controllerButton;
    // Whether the button could be clicked is asked only on a press: it looks through every canvas.
    auto usable = [&] { return !button || (button->interactable && engine().ui().Reachable(*button)); };
    if (down && !(g_lastFrame == frame && g_lastKey == id) && usable()) {
        g_lastFrame = frame;
        g_lastKey = id;
        for (auto& c : gameObject().components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get())) {
                h->OnPointerDown();
                holding_ = true;
            }
        if (button && !holding_) button->Click();
    }
    if (holding_ && !held) {
        holding_ = false;
        for (auto& c : gameObject().components())
            if (auto* h = dynamic_cast<PointerHandler*>(c.get())) h->OnPointerUp();
    }
}

void KeyShortcut::OnDisable() {
    if (!holding_) return;
    holding_ = false;
    for (auto& c : gameObject().components())
        if (auto* h = dynamic_cast<PointerHandler*>(c.get())) h->OnPointerUp();
}

}  // namespace sky
