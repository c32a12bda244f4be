#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// A 2D trigger zone that hands its target scale to whatever enters it; the entering object's
// ScaleEffect then eases towards it. Leaving changes nothing.
class LevelScaling : public Component {
public:
    float ScaleValue = 1.0f;

    static void Reflect(TypeBuilder<LevelScaling>& t);

    void OnTriggerEnter2D(Collider2D& other) override;
};

}  // namespace sky
