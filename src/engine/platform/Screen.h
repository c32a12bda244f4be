#pragma once

namespace sky {

// Screen services: keep-awake and the graphics quality level (0 low, 1 medium, 2 high).
class Screen {
public:
    void SetKeepAwake(bool on) { keepAwake_ = on; }
    bool keepAwake() const { return keepAwake_; }
    // Levels outside 0..2 are ignored.
    void SetQualityLevel(int level) {
        if (level >= 0 && level <= 2) quality_ = level;
    }
    int qualityLevel() const { return quality_; }

private:
    bool keepAwake_ = false;
    int quality_ = 1;
};

}  // namespace sky
