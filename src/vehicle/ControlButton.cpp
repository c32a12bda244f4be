#include "vehicle/ControlButton.h"

namespace sky {

// Releases of presses made before OnDisable still arrive; they must not go negative.
void ControlButton::OnPointerUp() {
    if (holds_ > 0) --holds_;
}

void ControlButton::Reflect(TypeBuilder<ControlButton>&) {}

}  // namespace sky
