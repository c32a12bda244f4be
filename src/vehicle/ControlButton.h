#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"
#include "engine/ui/PointerHandler.h"

namespace sky {

// An on-screen pedal or steering arrow: held while at least one finger (or the mouse) that went
// down on it is still down. Two fingers on one pedal count as two holds, so lifting one keeps it
// pressed.
class ControlButton : public Component, public PointerHandler {
public:
    static void Reflect(TypeBuilder<ControlButton>& t);

    bool held() const { return holds_ > 0; }

    void OnPointerDown() override { ++holds_; }
    void OnPointerUp() override;
    // A hidden control lets go: the play panel closing under a finger must not leave the bus
    // accelerating when it opens again.
    void OnDisable() override { holds_ = 0; }

private:
    int holds_ = 0;
};

}  // namespace sky
