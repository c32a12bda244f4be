#pragma once
#include <cmath>
#include <functional>
#include <memory>

#include "engine/time/DateTime.h"

namespace sky {

// The device's local date-time; tests and --clock inject a starting point.
class DeviceClock {
public:
    virtual ~DeviceClock() = default;
    virtual DateTime Now() = 0;
    // Seconds from an arbitrary origin on a clock that never jumps when the date is changed and
    // keeps counting while the process is stopped or the machine sleeps: time spent in the game.
    virtual double Uptime() = 0;
};

// The machine's wall clock, shown in its current time zone (daylight saving included); its
// uptime is the boot clock.
std::unique_ptr<DeviceClock> CreateSystemClock();

// Seconds on the machine's boot clock, which runs on through suspend; -1 if it cannot be read.
double BootClockSeconds();

// Starts at a given date-time and runs with whatever time source it is handed (the engine's real
// time for --clock, a counter in tests). A source that returns NaN counts as no time passed.
// Its uptime is the source's reading.
class SimulatedClock : public DeviceClock {
public:
    SimulatedClock(DateTime start, std::function<double()> elapsedSeconds)
        : start_(start), elapsedSeconds_(std::move(elapsedSeconds)) {}
    DateTime Now() override { return start_ + TimeSpan::FromSeconds(Uptime()); }
    double Uptime() override {
        double s = elapsedSeconds_ ? elapsedSeconds_() : 0.0;
        return std::isfinite(s) ? s : 0.0;
    }

private:
    DateTime start_;
    std::function<double()> elapsedSeconds_;
};

// Stands still until a test moves it. Set is the player changing the date (uptime stays);
// Advance is time passing (both move).
class ManualClock : public DeviceClock {
public:
    explicit ManualClock(DateTime now) : now_(now) {}
    DateTime Now() override { return now_; }
    double Uptime() override { return uptime_; }
    void Set(DateTime now) { now_ = now; }
    void Advance(TimeSpan span) {
        now_ += span;
        uptime_ += span.TotalSeconds();
    }

private:
    DateTime now_;
    double uptime_ = 0.0;
};

}  // namespace sky
