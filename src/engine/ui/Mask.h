#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Clips the object's descendants to its rect, for drawing and for the pointer alike.
class Mask : public Component {
public:
    static void Reflect(TypeBuilder<Mask>&) {}
};

}  // namespace sky
