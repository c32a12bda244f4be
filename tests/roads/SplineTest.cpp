#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "roads/Spline.h"

namespace sky {
namespace {

constexpr float kPi = 3.14159265358979f;

// Closed-form length of the parabola y = x^2 / (2p) from 0 to x.
float ParabolaLength(float p, float x) {
    float q = x / p;
    return 0.5f * p * (q * std::sqrt(1 + q * q) + std::asinh(q));
}

TEST(Spline, LengthMatchesCurvesWithAKnownLength) {
    // A straight line whose control points bunch up: length is the chord, whatever the speed.
    Spline line({0, 0, 0});
    line.CubicTo({0, 0, 1}, {0, 0, 2}, {0, 0, 30});
    EXPECT_NEAR(line.length(), 30.0f, 1e-4f);
    // The parabola y = x^2/20 from x = 0 to 20 as a quadratic raised to a cubic.
    glm::vec3 q0(0, 0, 0), q1(10, 0, 0), q2(20, 20, 0);
    Spline parabola(q0);
    parabola.CubicTo(q0 + (q1 - q0) * (2.0f / 3.0f), q2 + (q1 - q2) * (2.0f / 3.0f), q2);
    EXPECT_NEAR(parabola.length(), ParabolaLength(10.0f, 20.0f), 1e-3f);
    // Two segments join into one length, and distances are measured along them.
    Spline two = line;
    two.LineTo({10, 0, 30});
    EXPECT_NEAR(two.length(), 40.0f, 1e-4f);
    EXPECT_NEAR(two.KnotDistance(1), 30.0f, 1e-4f);
    glm::vec3 p = two.PositionAt(35.0f);
    EXPECT_NEAR(p.x, 5.0f, 1e-3f);
    EXPECT_NEAR(p.z, 30.0f, 1e-3f);
}

TEST(Spline, SamplingByDistanceIsEvenWhateverTheParameterSpeed) {
    // The line's parameter crawls at the start and races at the end; distance must not.
    Spline line({0, 0, 0});
    line.CubicTo({0, 0, 1}, {0, 0, 2}, {0, 0, 30});
    for (float s : {0.0f, 0.7f, 5.0f, 12.345f, 29.9f, 30.0f}) EXPECT_NEAR(line.PositionAt(s).z, s, 1e-3f) << s;
    EXPECT_NEAR(line.PositionAt(-5.0f).z, 0.0f, 1e-6f);
    EXPECT_NEAR(line.PositionAt(99.0f).z, 30.0f, 1e-4f);
}

// A quarter circle of radius r turning right from heading 0, as the road pieces make it.
Spline QuarterCircle(float r, float y = 0.0f, float bank0 = 0.0f, float bank1 = 0.0f) {
    float k = 4.0f / 3.0f * std::tan(kPi / 8.0f) * r;
    Spline s({0, 0, 0}, bank0);
    s.CubicTo({0, y / 3, k}, {r - k, 2 * y / 3, r}, {r, y, r}, bank1);
    return s;
}

TEST(Spline, FramesOfAFlatBendStayLevelAndFollowTheRoad) {
    Spline bend = QuarterCircle(30.0f);
    EXPECT_NEAR(bend.length(), 0.5f * kPi * 30.0f, 0.01f);
    for (float s = 0; s <= bend.length(); s += 2.0f) {
        Spline::Frame f = bend.FrameAt(s);
        EXPECT_NEAR(f.up.y, 1.0f, 1e-4f) << s;
        EXPECT_NEAR(f.right.y, 0.0f, 1e-4f) << s;
        EXPECT_NEAR(glm::dot(f.forward, f.right), 0.0f, 1e-4f);
        // Right of a right-hand bend points at its centre, (30, 0, 0).
        glm::vec3 toCentre = glm::normalize(glm::vec3(30, 0, 0) - f.position);
        EXPECT_NEAR(glm::dot(f.right, toCentre), 1.0f, 1e-3f) << s;
    }
}

TEST(Spline, BankRollsTheRightEdgeDownAndEasesBetweenKnots) {
    Spline bend = QuarterCircle(30.0f, 0.0f, 0.0f, 20.0f);
    struct Case { float at; float bank; };
    float half = bend.length() * 0.5f;
    for (Case c : std::vector<Case>{{0.0f, 0.0f}, {half, 10.0f}, {bend.length(), 20.0f}}) {
        Spline::Frame f = bend.FrameAt(c.at);
        EXPECT_NEAR(f.bank, c.bank, 1e-3f);
        EXPECT_NEAR(std::asin(-f.right.y) * 180.0f / kPi, c.bank, 0.05f) << c.at;
        EXPECT_NEAR(glm::dot(f.up, f.forward), 0.0f, 1e-4f);
    }
    // Eased: the roll is slow near the knots and fastest in the middle.
    float nearStart = bend.FrameAt(bend.length() * 0.1f).bank;
    EXPECT_LT(nearStart, 2.0f * 0.1f * 20.0f * 0.5f);
}

TEST(Spline, ClimbingBendArrivesLevelAcrossAtItsKnot) {
    // A climbing quarter turn would leave a carried frame rolled; each knot is brought level.
    Spline helix = QuarterCircle(20.0f, 8.0f);
    helix.LineTo(helix.end() + glm::vec3(30, 0, 0));
    for (float s : {helix.KnotDistance(1), helix.KnotDistance(2) - 1.0f, helix.length()})
        EXPECT_NEAR(helix.FrameAt(s).right.y, 0.0f, 1e-4f) << s;
    // ... and in between the side vector turns smoothly: neighbouring frames differ only a little.
    glm::vec3 last = helix.FrameAt(0).right;
    for (float s = 0.5f; s <= helix.length(); s += 0.5f) {
        glm::vec3 r = helix.FrameAt(s).right;
        EXPECT_GT(glm::dot(r, last), std::cos(3.0f * kPi / 180.0f)) << s;
        last = r;
    }
}

TEST(Spline, ClosestPointGivesDistanceAlongAndOffsetAcross) {
    Spline bend = QuarterCircle(30.0f);
    bend.LineTo({60, 0, 30});
    struct Case { glm::vec3 point; float distance; float lateral; float height; };
    float arc = 0.5f * kPi * 30.0f;
    std::vector<Case> cases = {
        {{-2, 0, 0}, 0.0f, -2.0f, 0.0f},               // left of the start
        {{30 - 25 * std::cos(kPi / 4), 1, 25 * std::sin(kPi / 4)}, arc * 0.5f, 5.0f, 1.0f},  // inside the bend, up
        {{45, -3, 33}, arc + 15.0f, -3.0f, -3.0f},     // left of the straight (heading +X: left is +Z), below
        {{80, 0, 30}, arc + 30.0f, 0.0f, 0.0f},        // past the end: the end
    };
    for (const Case& c : cases) {
        Spline::Nearest n = bend.Closest(c.point);
        EXPECT_NEAR(n.distance, c.distance, 0.02f) << c.point.x << "," << c.point.z;
        EXPECT_NEAR(n.lateral, c.lateral, 0.02f) << c.point.x << "," << c.point.z;
        EXPECT_NEAR(n.height, c.height, 0.02f);
    }
    // A window keeps the search to one part of a road that comes back past itself.
    Spline back({0, 0, 0});
    back.LineTo({0, 0, 50});
    back.LineTo({0, 5, 50});
    back.LineTo({0, 5, 0});
    EXPECT_NEAR(back.Closest({0, 1, 10}).distance, 10.0f, 0.01f);
    EXPECT_NEAR(back.Closest({0, 1, 10}, 60.0f, back.length()).distance, 55.0f + 40.0f, 0.01f);
}

TEST(Spline, ThroughPassesEveryPointAndRefusesEmptySegments) {
    std::vector<glm::vec3> pts = {{0, 0, 0}, {10, 0, 20}, {0, 2, 40}, {-10, 2, 60}};
    Spline s = Spline::Through(pts, {0, 5, 5, 0});
    ASSERT_EQ(s.segmentCount(), 3u);
    for (size_t k = 0; k < pts.size(); ++k) {
        glm::vec3 p = s.PositionAt(s.KnotDistance(k));
        EXPECT_NEAR(glm::length(p - pts[k]), 0.0f, 1e-3f) << k;
    }
    EXPECT_NEAR(s.FrameAt(s.KnotDistance(1)).bank, 5.0f, 1e-4f);
    Spline same({1, 2, 3});
    EXPECT_FALSE(same.CubicTo({1, 2, 3}, {1, 2, 3}, {1, 2, 3}));
    EXPECT_TRUE(same.empty());
    EXPECT_EQ(same.PositionAt(4.0f), glm::vec3(1, 2, 3));
}

}  // namespace
}  // namespace sky
