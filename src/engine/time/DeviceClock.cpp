#include "engine/time/DeviceClock.h"

namespace sky {
// Placeholder until the real clocks land.
std::unique_ptr<DeviceClock> CreateSystemClock() { return std::make_unique<DeviceClock>(); }
}  // namespace sky
