#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class DrivingControls;

// Shows its children exactly while the on-screen driving controls show: the on-screen buttons
// that only a finger needs (the horn, the switch of steering style) come and go with the pedals.
// A keyboard or controller driver has keys of their own for what they do.
class ShowWithDrivingControls : public Component {
public:
    Ref<DrivingControls> controls;  // empty: the scene's

    static void Reflect(TypeBuilder<ShowWithDrivingControls>& t);

    bool shown() const { return shown_; }

    // After the controls' own LateUpdate has decided this frame (or on the next frame).
    void LateUpdate() override;

private:
    DrivingControls* Controls();
    void Show(bool on);

    Ref<DrivingControls> found_;
    bool shown_ = false;
    bool applied_ = false;
};

}  // namespace sky
