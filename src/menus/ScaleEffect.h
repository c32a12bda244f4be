#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Eases its object's X and Y scale towards LerpValue, a tenth of the way each frame (per frame,
// not per second, so the settle looks the same at any frame rate the device holds steady).
// Trigger zones change LerpValue to make an object swell or shrink.
class ScaleEffect : public Component {
public:
    float LerpValue = 1.0f;

    static void Reflect(TypeBuilder<ScaleEffect>& t);

    void Update() override;
};

}  // namespace sky
