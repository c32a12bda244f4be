#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// The settings' part about controls: the on-screen controls choice (automatic, always, never),
// stored at once and marked by its button's frame, and the page of every key and button, which
// stands in for the settings window while it is open.
class ControlsSettings : public Component {
public:
    Ref<GameObject> AutomaticGlow;
    Ref<GameObject> AlwaysGlow;
    Ref<GameObject> NeverGlow;
    Ref<GameObject> SettingsWindow;
    Ref<GameObject> ControlsPage;

    static void Reflect(TypeBuilder<ControlsSettings>& t);

    void Start() override;
    // 0 automatic, 1 always, 2 never.
    void OnOnScreenControlsClick(int mode);
    void OnControlsPageClick();
    void OnControlsPageBackClick();

private:
    void ShowChoice();
};

}  // namespace sky
