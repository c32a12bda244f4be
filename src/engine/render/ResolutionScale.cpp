#include "engine/render/ResolutionScale.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {
// Scales are kept on whole steps so that the world's target is resized seldom.
float OnStep(float s) {
    const float steps = std::round(s / ResolutionScale::kStep);
    return std::clamp(steps * ResolutionScale::kStep, ResolutionScale::kMin, 1.0f);
}
}  // namespace

void ResolutionScale::Set(float scale) {
    automatic_ = !(scale > 0.0f);
    scale_ = automatic_ ? 1.0f : OnStep(scale);
    count_ = 0;
}

void ResolutionScale::Report(double frameMs) {
    if (!automatic_ || !(frameMs >= 0.0)) return;
    run_[static_cast<size_t>(count_++)] = frameMs;
    if (count_ < kRun) return;
    count_ = 0;
    std::nth_element(run_.begin(), run_.begin() + kRun / 2, run_.end());
    const double median = run_[kRun / 2];
    // What the world costs grows with its pixels, the square of the scale; the rest of a frame
    // does not, so a step predicted from the whole frame is a cautious one.
    if (median > budgetMs_) {
        const float wanted = scale_ * static_cast<float>(std::sqrt(budgetMs_ / median));
        scale_ = std::min(OnStep(std::floor(wanted / kStep) * kStep), OnStep(scale_ - kStep));
    } else if (scale_ < 1.0f) {
        const double up = (scale_ + kStep) / scale_;
        if (median * up * up < budgetMs_ * 0.85) scale_ = OnStep(scale_ + kStep);
    }
}

}  // namespace sky
