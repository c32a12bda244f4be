#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// While this object is shown, the arrow keys, Enter and the controller belong to what it holds
// (the driving controls): the focus navigator stays off and the focus hidden.
class FocusBlocker : public Component {
public:
    static void Reflect(TypeBuilder<FocusBlocker>&) {}

    // Makes itself known to the navigator, which then only asks whether it is still shown.
    void OnEnable() override;
};

}  // namespace sky
