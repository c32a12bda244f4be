#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/PointerHandler.h"

namespace sky {

// The horn button: sounds the audio source on its own object while the finger is down.
class Horn : public Component, public PointerHandler {
public:
    static void Reflect(TypeBuilder<Horn>&) {}

    void OnPointerDown() override;
    void OnPointerUp() override;
};

}  // namespace sky
