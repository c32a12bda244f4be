#pragma once
#include <array>

namespace sky {

// How much of the window's resolution the world is drawn at. Fixed, or automatic: from the time
// frames that drew the world took, it steps the scale down while they run over the budget and back
// up while the next step up would still fit, so a slow renderer keeps its frame rate and a fast one
// draws every pixel. The 2D layer is never scaled.
//
// Decisions are made on the median of a run of frames, so one slow frame (a level loading, a
// shader built) moves nothing, and each one starts a fresh run, so a step shows in the frames it
// is judged by.
class ResolutionScale {
public:
    static constexpr float kMin = 0.5f;
    static constexpr float kStep = 0.05f;
    static constexpr int kRun = 12;  // frames judged together

    // scale in [kMin, 1] fixes it; 0 (or below) makes it automatic.
    void Set(float scale);
    bool automatic() const { return automatic_; }
    // The frame budget automatic scaling keeps under, in milliseconds.
    void SetBudget(double ms) { budgetMs_ = ms; }
    double budget() const { return budgetMs_; }

    // One frame that drew the world at scale(), and how long the whole frame took.
    void Report(double frameMs);
    // Frames of a different kind follow (another quality level, a page over the world): what was
    // gathered says nothing about them.
    void Restart() { count_ = 0; }

    float scale() const { return scale_; }

private:
    float scale_ = 1.0f;
    bool automatic_ = false;
    double budgetMs_ = 10.0;
    std::array<double, kRun> run_{};
    int count_ = 0;
};

}  // namespace sky
