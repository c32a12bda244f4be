#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Turns its object about its own vertical axis: the showroom's turntable.
class StandRotator : public Component {
public:
    float degreesPerSecond = 12.0f;

    static void Reflect(TypeBuilder<StandRotator>& t);

    void Update() override;
};

}  // namespace sky
