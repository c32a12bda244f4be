#pragma once
#include <memory>

namespace sky {

// The device's local date-time; tests and --clock inject a starting point.
class DeviceClock {
public:
    virtual ~DeviceClock() = default;
};

std::unique_ptr<DeviceClock> CreateSystemClock();

}  // namespace sky
