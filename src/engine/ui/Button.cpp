/*
 * Reduces hover, press and the interactable flag to one state and shows it as the tint of an
 * image, while Click runs the handlers. SetPointerState only stores its flags, so the colour
 * changes at the next ApplyTint.
 */
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"

namespace sky {

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Field("interactable", &Button::interactable)
        .Field("onClick", &Button::onClick)
        .Field("targetGraphic", &Button::targetGraphic)
        .Field("normalColor", &Button::normalColor)
        .Field("highlightedColor", &Button::highlightedColor)
        .Field("pressedColor", &Button::pressedColor)
        .Field("disabledColor", &Button::disabledColor);
}

void Button::Awake() { ApplyTint(); }

// The flags are cleared before tinting, so a button switched off in mid-press does not keep its
// pressed colour.
void Button::OnDisable() {
    hovered_ = pressed_ = false;
    ApplyTint();
}

void Button::Click() {
    // Copies: a handler may rebind this button, or destroy it along with its scene.
    std::vector<ClickBinding> bindings = onClick;
    std::vector<std::function<void()>> code = onClickCode;
    // Both loops use only the local copies, so handlers added during a click first run on the next
    // one.
    for (const ClickBinding& b : bindings) b.Invoke();
    // Calling an empty std::function throws, so empty ones are passed over.
    for (auto& fn : code)
        if (fn) fn();
}

// The order of the tests is the priority: a pressed button that is not interactable reports
// Disabled.
Button::State Button::state() const {
    if (!interactable) return State::Disabled;
    if (pressed_) return State::Pressed;
    if (hovered_) return State::Highlighted;
    return State::Normal;
}

void Button::SetPointerState(bool hovered, bool pressed) {
    hovered_ = hovered;
    pressed_ = pressed;
}

void Button::ApplyTint() {
    // Resolved each time: code may add the Image after the Button.
    Image* img = targetGraphic ? targetGraphic.get() : gameObject().GetComponent<Image>();
    if (!img) return;
    switch (state()) {
    case State::Normal: img->tint = normalColor; break;
    case State::Highlighted: img->tint = highlightedColor; break;
    case State::Pressed: img->tint = pressedColor; break;
    case State::Disabled: img->tint = disabledColor; break;
    }
}

}  // namespace sky
