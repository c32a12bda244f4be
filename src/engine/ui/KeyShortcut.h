#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// A keyboard key (and optionally a controller button) that works the on-screen control on the
// same object: a click for a Button, press and release for pointer handlers (the horn, pedals).
// A button only answers while a person could click it: visible, interactable and not covered, so
// Esc on a pop-up closes the pop-up, not the page under it.
class KeyShortcut : public Component {
public:
    std::string key;               // "Escape", "H", "L", "C", ...
    std::string controllerButton;  // "start", "y", ... ; empty: none

    static void Reflect(TypeBuilder<KeyShortcut>& t);
    void Update() override;
    void OnDisable() override;

private:
    bool holding_ = false;
};

}  // namespace sky
