#pragma once
#include <functional>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/Image.h"

namespace sky {

// A clickable control. A click is a press and a release of one pointer over this button while it
// is interactable; the state colours multiply the target image's colour (its tint).
class Button : public Component {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    std::vector<ClickBinding> onClick;
    Ref<Image> targetGraphic;  // unset: the Image on this object
    Color normalColor{1.0f, 1.0f, 1.0f, 1.0f};
    Color highlightedColor{0.96f, 0.96f, 0.96f, 1.0f};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1.0f};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    // Handlers attached in code run after the scene's bindings, in the order they were added.
    std::vector<std::function<void()>> onClickCode;

    static void Reflect(TypeBuilder<Button>& t);

    void Awake() override;
    void OnDisable() override;

    void AddListener(std::function<void()> fn) { onClickCode.push_back(std::move(fn)); }
    // Runs every binding, then every code handler, in order. Does not check interactable: that is
    // the pointer's rule, and code that calls Click() means it.
    void Click();

    State state() const;
    // Set by the UI system each frame from the pointers.
    void SetPointerState(bool hovered, bool pressed);
    // Pushes the state colour into the target image.
    void ApplyTint();

private:
    bool hovered_ = false;
    bool pressed_ = false;
};

}  // namespace sky
