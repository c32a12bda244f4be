#include "engine/time/DeviceClock.h"

#include <ctime>

namespace sky {
namespace {

class SystemClock : public DeviceClock {
public:
    DateTime Now() override {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        tm local{};
        long offsetSeconds = 0;
        if (localtime_r(&ts.tv_sec, &local)) offsetSeconds = local.tm_gmtoff;
        // Historical zones can be off by seconds; the round-trip text only holds minutes, so the
        // wall clock is derived from the rounded offset to keep the two consistent.
        int offsetMinutes = static_cast<int>((offsetSeconds + (offsetSeconds >= 0 ? 30 : -30)) / 60);
        int64_t unixTicks = static_cast<int64_t>(ts.tv_sec) * TimeSpan::kTicksPerSecond + ts.tv_nsec / 100;
        return DateTime::FromUnixTicks(unixTicks, offsetMinutes);
    }
    double Uptime() override { return BootClockSeconds(); }
};

}  // namespace

double BootClockSeconds() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return -1.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::unique_ptr<DeviceClock> CreateSystemClock() { return std::make_unique<SystemClock>(); }

}  // namespace sky
