#include <gtest/gtest.h>

#include <vector>

#include "engine/render/ResolutionScale.h"

namespace sky {
namespace {

// Feeds `runs` runs of frames that each take `ms`.
void Feed(ResolutionScale& s, double ms, int runs) {
    for (int i = 0; i < runs * ResolutionScale::kRun; ++i) s.Report(ms);
}

TEST(ResolutionScaleTest, AFixedScaleIgnoresFrameTimesAndStaysOnItsSteps) {
    ResolutionScale s;
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    EXPECT_FALSE(s.automatic());
    Feed(s, 100.0, 5);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    struct Case { float asked, kept; };
    for (const Case c : {Case{0.75f, 0.75f}, Case{0.2f, ResolutionScale::kMin}, Case{3.0f, 1.0f}, Case{0.77f, 0.75f}}) {
        s.Set(c.asked);
        EXPECT_NEAR(s.scale(), c.kept, 1e-5f) << c.asked;
    }
}

// Slow frames take the scale down to its floor and no further, fast ones bring it back to full,
// one step at a time; frames within the budget with no room for a step up hold it still.
TEST(ResolutionScaleTest, AutomaticScaleFollowsTheFrameTimeWithinItsBounds) {
    ResolutionScale s;
    s.Set(0.0f);
    ASSERT_TRUE(s.automatic());
    const double budget = s.budget();

    Feed(s, budget * 1.5, 1);
    EXPECT_LT(s.scale(), 1.0f) << "over budget, still at full resolution";
    EXPECT_GT(s.scale(), 0.75f) << "a step far bigger than the overrun asks";
    Feed(s, budget * 10.0, 10);
    EXPECT_FLOAT_EQ(s.scale(), ResolutionScale::kMin);

    std::vector<float> seen;
    for (int run = 0; run < 20; ++run) {
        Feed(s, budget * 0.3, 1);
        seen.push_back(s.scale());
    }
    EXPECT_FLOAT_EQ(seen.back(), 1.0f);
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i] - seen[i - 1], ResolutionScale::kStep + 1e-5f);

    s.Set(0.0f);
    Feed(s, budget * 2.0, 1);
    const float settled = s.scale();
    Feed(s, budget * 0.9, 6);  // inside the budget, but a step up would pass it
    EXPECT_FLOAT_EQ(s.scale(), settled);
}

// A run is judged by its median: a few frames slowed by something else (a level loading, a shader
// built) do not cost the picture its resolution.
TEST(ResolutionScaleTest, AFewSlowFramesInARunMoveNothing) {
    ResolutionScale s;
    s.Set(0.0f);
    for (int i = 0; i < 5 * ResolutionScale::kRun; ++i) s.Report(i % 4 == 0 ? 200.0 : s.budget() * 0.5);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f);
    s.Restart();
    for (int i = 0; i < ResolutionScale::kRun - 1; ++i) s.Report(200.0);
    EXPECT_FLOAT_EQ(s.scale(), 1.0f) << "judged before its run was complete";
}

}  // namespace
}  // namespace sky
