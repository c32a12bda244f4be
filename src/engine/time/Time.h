#pragma once
#include <cstdint>

namespace sky {

// The engine's clocks: scaled game time (follows timeScale) and real time (does not).
class Time {
public:
    float timeScale() const { return timeScale_; }
    void SetTimeScale(float s) { timeScale_ = s < 0.0f ? 0.0f : s; }

    float deltaTime() const { return deltaTime_; }                  // scaled, this frame
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }  // real, this frame
    double time() const { return time_; }                           // scaled seconds since start
    double realtime() const { return realtime_; }                   // real seconds since start
    int64_t frameCount() const { return frameCount_; }

    // Waits compare against these with a small tolerance so that sums of 1/60 s steps land on the
    // frame a person would count (1.5 s at 60 fps ends on frame 90, not 91).
    static constexpr double kEpsilon = 1e-6;

    void Advance(double realDt) {
        if (realDt < 0) realDt = 0;
        unscaledDeltaTime_ = static_cast<float>(realDt);
        deltaTime_ = static_cast<float>(realDt * timeScale_);
        realtime_ += realDt;
        time_ += realDt * timeScale_;
        ++frameCount_;
    }

private:
    float timeScale_ = 1.0f;
    float deltaTime_ = 0.0f;
    float unscaledDeltaTime_ = 0.0f;
    double time_ = 0.0;
    double realtime_ = 0.0;
    int64_t frameCount_ = 0;
};

}  // namespace sky
