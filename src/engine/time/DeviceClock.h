#pragma once
#include <functional>
#include <memory>

#include "engine/time/DateTime.h"

namespace sky {

// The device's local date-time; tests and --clock inject a starting point.
class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    virtual DateTime Now() = 0;
};

// The machine's wall clock, shown in its current time zone (daylight saving included).
std::unique_ptr<DeviceClock> CreateSystemClock();

// Starts at a given date-time and runs with whatever time source it is handed (the engine's real
// time for --clock, a counter in tests). A source that returns NaN counts as no time passed.
class SimulatedClock : public DeviceClock {
public:
    SimulatedClock(DateTime start, std::function<double()> elapsedSeconds)
        : start_(start), elapsedSeconds_(std::move(elapsedSeconds)) {}
    DateTime Now() override {
        return elapsedSeconds_ ? start_ + TimeSpan::FromSeconds(elapsedSeconds_()) : start_;
    }

private:
    DateTime start_;
    std::function<double()> elapsedSeconds_;
};

// Stands still until a test moves it.
class ManualClock : public DeviceClock {
public:
    explicit ManualClock(DateTime now) : now_(now) {}
    DateTime Now() override { return now_; }
    void Set(DateTime now) { now_ = now; }
    void Advance(TimeSpan span) { now_ += span; }

private:
    DateTime now_;
};

}  // namespace sky
