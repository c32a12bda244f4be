#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Marks the button the keyboard focus starts on when its page comes up (Play on the home page,
// Resume on the pause card), unless the player focused another one of that page before.
class FocusDefault : public Component {
public:
    static void Reflect(TypeBuilder<FocusDefault>&) {}
};

}  // namespace sky
