/*
 * Builds a road's centre line from cubic Bézier segments and answers by distance where it runs,
 * how it is turned and which spot lies nearest a point. CubicTo adds a segment and BuildSegment
 * samples it, carrying the side vector on from the segment before, so segments are built in path
 * order. Locate turns a distance back into a segment and parameter, and FrameAtParam makes a frame
 * there by blending stored sides, then adding levelling roll and bank. The control, bank, knot,
 * levelling and sample arrays are indexed by segment or knot, so they must grow together.
 */
#include "roads/Spline.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
const glm::vec3 kWorldUp{0.0f, 1.0f, 0.0f};

// Five-point Gauss-Legendre on [0, 1]: exact for the speed of a cubic to far below a millimetre
// over one sample interval.
constexpr float kGaussX[5] = {0.0469100770f, 0.2307653449f, 0.5f, 0.7692346551f, 0.9530899230f};
constexpr float kGaussW[5] = {0.1184634425f, 0.2393143352f, 0.2844444444f, 0.2393143352f, 0.1184634425f};

// Eases from 0 to 1 with zero slope at both ends, so the bank has no roll rate at a knot. A
// quarter of the way along it gives 0.156: a bank going from 0 to 10 degrees has then reached
// about 1.6.
float Smooth(float u) { return u * u * (3.0f - 2.0f * u); }

// Rotates v about the unit axis by `angle` radians (the same sense as glm::cross).
glm::vec3 Rotate(glm::vec3 v, glm::vec3 axis, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return v * c + glm::cross(axis, v) * s + axis * glm::dot(axis, v) * (1.0f - c);
}

// The side vector of a level road running along `forward`; zero length when forward is vertical.
glm::vec3 LevelSide(glm::vec3 forward) { return glm::cross(kWorldUp, forward); }

// Returns the fallback in place of dividing by a length near zero, as for the tangent at a knot
// whose inner control point coincides with it.
glm::vec3 SafeNormal(glm::vec3 v, glm::vec3 fallback) {
    float l = glm::length(v);
    return l > 1e-9f ? v / l : fallback;
}

}  // namespace

// A start alone is one knot with no segment. BuildSegment reads the last knot distance, so the 0
// stored here must exist before the first segment is built.
Spline::Spline(glm::vec3 start, float bankDegrees) {
    controls_.push_back(start);
    banks_.push_back(bankDegrees);
    knotDistance_.push_back(0.0f);
}

Spline Spline::Through(const std::vector<glm::vec3>& points, const std::vector<float>& banks) {
    auto bankOf = [&](size_t i) { return i < banks.size() ? banks[i] : 0.0f; };
    if (points.empty()) return Spline();
    Spline s(points.front(), bankOf(0));
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // At either end the missing neighbour is replaced by the end point itself, so that tangent
        // is half of one chord. With just two points the doubling below makes it whole: for 0 and
        // 9 both tangents are 9, the inner controls land on 3 and 6, and the segment is a straight
        // line run at even speed.
        glm::vec3 prev = i > 0 ? points[i - 1] : points[i];
        glm::vec3 next = i + 2 < points.size() ? points[i + 2] : points[i + 1];
        glm::vec3 t0 = (points[i + 1] - prev) * 0.5f;
        glm::vec3 t1 = (next - points[i]) * 0.5f;
        // End tangents use the one neighbour there is; halve them so the end segment stays
        // the same length as a chord and does not overshoot.
        if (i == 0) t0 *= points.size() > 2 ? 1.0f : 2.0f;
        if (i + 2 >= points.size()) t1 *= points.size() > 2 ? 1.0f : 2.0f;
        // A cubic's derivative at its end is three times the step to the inner control, hence the
        // division by 3.
        s.CubicTo(points[i] + t0 / 3.0f, points[i + 1] - t1 / 3.0f, points[i + 1], bankOf(i + 1));
    }
    return s;
}

bool Spline::CubicTo(glm::vec3 c1, glm::vec3 c2, glm::vec3 end, float bankDegrees) {
    if (controls_.empty()) *this = Spline(glm::vec3(0.0f));
    glm::vec3 from = controls_.back();
    // All three new points must sit on the start for a refusal; a loop that returns to its start
    // is kept if an inner point stands away from it. The test comes before the arrays grow, so a
    // refusal leaves knots and banks matched.
    if (glm::length(end - from) < 1e-6f && glm::length(c1 - from) < 1e-6f && glm::length(c2 - from) < 1e-6f)
        return false;
    controls_.insert(controls_.end(), {c1, c2, end});
    banks_.push_back(bankDegrees);
    BuildSegment(segmentCount() - 1);
    return true;
}

bool Spline::LineTo(glm::vec3 end, float bankDegrees) {
    glm::vec3 from = controls_.empty() ? glm::vec3(0.0f) : controls_.back();
    // Inner points at the thirds make the derivative constant, so t grows evenly with distance.
    return CubicTo(from + (end - from) / 3.0f, from + (end - from) * (2.0f / 3.0f), end, bankDegrees);
}

void Spline::Append(const Spline& other) {
    if (other.empty()) return;
    // A path without even a start takes the other as it stands, position included. One with just a
    // start point goes on, and has the segments moved onto it.
    if (controls_.empty()) {
        *this = other;
        return;
    }
    // This shifts without turning, so a difference in heading stays as a kink. The other's first
    // bank is dropped: the joint keeps the bank this path ended with.
    glm::vec3 shift = controls_.back() - other.controls_.front();
    for (size_t k = 0; k < other.segmentCount(); ++k) {
        const glm::vec3* c = &other.controls_[3 * k];
        CubicTo(c[1] + shift, c[2] + shift, c[3] + shift, other.banks_[k + 1]);
    }
}

glm::vec3 Spline::Evaluate(size_t segment, float t) const {
    const glm::vec3* c = &controls_[3 * segment];
    float u = 1.0f - t;
    return c[0] * (u * u * u) + c[1] * (3.0f * u * u * t) + c[2] * (3.0f * u * t * t) + c[3] * (t * t * t);
}

glm::vec3 Spline::Derivative(size_t segment, float t) const {
    const glm::vec3* c = &controls_[3 * segment];
    float u = 1.0f - t;
    return (c[1] - c[0]) * (3.0f * u * u) + (c[2] - c[1]) * (6.0f * u * t) + (c[3] - c[2]) * (3.0f * t * t);
}

// Arc length of the segment between parameters a and b.
static float SpanLength(const Spline& s, size_t segment, float a, float b) {
    float sum = 0.0f;
    // The weights add up to 1, so the sum is a mean speed and the width of the span turns it into
    // length. On an evenly run straight segment 3 m long the speed is 3, and a span of 1/48 gives
    // 0.0625 m.
    for (int i = 0; i < 5; ++i) sum += kGaussW[i] * glm::length(s.Derivative(segment, a + (b - a) * kGaussX[i]));
    return sum * (b - a);
}

void Spline::BuildSegment(size_t segment) {
    const int n = kSamplesPerSegment;
    float distance = knotDistance_.back();
    glm::vec3 forward = SafeNormal(Derivative(segment, 0.0f), {0, 0, 1});
    float lastLevel = levelling_.empty() ? 0.0f : levelling_.back().y;
    // The roll from a carried side vector to a level one, unwrapped to lie near `near`; where the
    // road points straight up or down there is no level, and the roll stays as it was.
    auto levelAngle = [](glm::vec3 side, glm::vec3 forward, float near) {
        glm::vec3 level = LevelSide(forward);
        if (glm::length(level) < 1e-3f) return near;
        level = glm::normalize(level);
        float angle = std::atan2(glm::dot(glm::cross(side, level), forward), glm::dot(side, level));
        // Whole turns are added to reach the equivalent angle closest to `near`. With near at 3.2
        // and an angle of -3.0 the result is 3.28; keeping -3.0 would spin the road almost a full
        // turn.
        return angle + 2.0f * kPi * std::round((near - angle) / (2.0f * kPi));
    };

    // The joint is stored twice, as the last sample of one segment and the first of the next,
    // because t restarts at 0 and the side may differ across a kink. Indexing samples_ by segment
    // * (n + 1) depends on it.
    Sample first;
    first.position = controls_[3 * segment];
    first.distance = distance;
    if (samples_.empty()) {
        glm::vec3 side = LevelSide(forward);
        // A path that starts straight up or down has no level side; any side will do.
        first.side = glm::length(side) > 1e-4f ? glm::normalize(side)
                                                : SafeNormal(glm::cross(glm::vec3(0, 0, 1), forward), {1, 0, 0});
    } else {
        // Across a kink between segments the frame turns the least it can onto the new tangent.
        glm::vec3 side = samples_.back().side;
        first.side = SafeNormal(side - forward * glm::dot(side, forward), side);
    }
    float startLevel = levelAngle(first.side, forward, lastLevel);
    samples_.push_back(first);

    for (int j = 1; j <= n; ++j) {
        // This refers into samples_, and pushing may move the storage, so the new sample is filled
        // in a local and pushed after the last use of prev.
        const Sample& prev = samples_.back();
        float t = static_cast<float>(j) / n;
        Sample next;
        next.t = t;
        next.position = Evaluate(segment, t);
        next.distance = distance + SpanLength(*this, segment, static_cast<float>(j - 1) / n, t);
        distance = next.distance;
        // Double reflection: reflect the frame in the plane bisecting the chord, then in the plane
        // that turns the reflected tangent onto the new one.
        glm::vec3 nextForward = SafeNormal(Derivative(segment, t), forward);
        glm::vec3 v1 = next.position - prev.position;
        float c1 = glm::dot(v1, v1);
        glm::vec3 side = prev.side, tangent = forward;
        if (c1 > 1e-12f) {
            side -= (2.0f / c1) * glm::dot(v1, side) * v1;
            tangent -= (2.0f / c1) * glm::dot(v1, tangent) * v1;
        }
        glm::vec3 v2 = nextForward - tangent;
        float c2 = glm::dot(v2, v2);
        if (c2 > 1e-12f) side -= (2.0f / c2) * glm::dot(v2, side) * v2;
        // Takes out rounding that would otherwise build up from step to step, keeping the side of
        // unit length and square to the tangent.
        next.side = SafeNormal(side - nextForward * glm::dot(side, nextForward), prev.side);
        forward = nextForward;
        samples_.push_back(next);
    }
    knotDistance_.push_back(distance);
    // Unwrapping the end roll against the start roll makes the spread over the segment take the
    // short way round. The next segment reads this end value as its lastLevel.
    levelling_.push_back({startLevel, levelAngle(samples_.back().side, forward, startLevel)});
}

void Spline::Locate(float distance, size_t& segment, float& t) const {
    distance = std::clamp(distance, 0.0f, length());
    // Finds the first knot past the distance; the segment begins at the knot before. With knots at
    // 0, 10 and 25, a distance of 10 gives segment 1 at its start, while 25 runs past the last
    // knot and is brought back to segment 1. The path must have a segment, which the callers
    // check.
    auto k = std::upper_bound(knotDistance_.begin(), knotDistance_.end(), distance) - knotDistance_.begin();
    segment = std::min(static_cast<size_t>(std::max<long>(k - 1, 0)), segmentCount() - 1);
    const int n = kSamplesPerSegment;
    const Sample* first = &samples_[segment * (n + 1)];
    int j = 0;
    while (j < n - 1 && first[j + 1].distance <= distance) ++j;
    const Sample& a = first[j];
    const Sample& b = first[j + 1];
    float ta = a.t;
    float span = b.distance - a.distance;
    t = span > 1e-9f ? ta + (b.t - ta) * (distance - a.distance) / span : ta;
    // One Newton step on the exact arc length.
    float speed = glm::length(Derivative(segment, t));
    if (speed > 1e-6f) t -= (a.distance + SpanLength(*this, segment, ta, t) - distance) / speed;
    t = std::clamp(t, 0.0f, 1.0f);
}

float Spline::DistanceAt(size_t segment, float t) const {
    const int n = kSamplesPerSegment;
    // t = 1 would name interval 48, one past the last, so it is clamped to 47 and the remainder is
    // integrated from there.
    int j = std::clamp(static_cast<int>(t * n), 0, n - 1);
    const Sample& a = samples_[segment * (n + 1) + j];
    float ta = static_cast<float>(j) / n;
    return a.distance + SpanLength(*this, segment, ta, t);
}

glm::vec3 Spline::PositionAt(float distance) const {
    if (empty()) return start();
    size_t segment;
    float t;
    Locate(distance, segment, t);
    return Evaluate(segment, t);
}

// `t` and `distance` must name the same spot: the curve and the stored sides are read by t, the
// levelling and the bank by distance.
Spline::Frame Spline::FrameAtParam(size_t segment, float t, float distance) const {
    Frame f;
    f.position = Evaluate(segment, t);
    f.forward = SafeNormal(Derivative(segment, t), {0, 0, 1});
    const int n = kSamplesPerSegment;
    int j = std::clamp(static_cast<int>(t * n), 0, n - 1);
    const Sample& a = samples_[segment * (n + 1) + j];
    const Sample& b = samples_[segment * (n + 1) + j + 1];
    float ta = static_cast<float>(j) / n;
    float w = std::clamp((t - ta) * n, 0.0f, 1.0f);
    glm::vec3 side = a.side * (1.0f - w) + b.side * w;
    // A blend of two unit sides is shorter than one and may lean along the tangent, so the forward
    // part is removed before normalising. The cross product for up relies on both.
    side = SafeNormal(side - f.forward * glm::dot(side, f.forward), a.side);

    float s0 = knotDistance_[segment], s1 = knotDistance_[segment + 1];
    float u = s1 > s0 ? std::clamp((distance - s0) / (s1 - s0), 0.0f, 1.0f) : 0.0f;
    float levelling = levelling_[segment].x + (levelling_[segment].y - levelling_[segment].x) * u;
    side = Rotate(side, f.forward, levelling);
    f.bank = banks_[segment] + (banks_[segment + 1] - banks_[segment]) * Smooth(u);
    float roll = f.bank * kDegrees;
    glm::vec3 up = glm::cross(f.forward, side);
    // A bank of 30 degrees on a level road turns right into 0.87 across and 0.5 down, so the right
    // edge drops.
    f.right = side * std::cos(roll) - up * std::sin(roll);
    f.up = up * std::cos(roll) + side * std::sin(roll);
    return f;
}

Spline::Frame Spline::FrameAt(float distance) const {
    if (empty()) {
        Frame f;
        f.position = start();
        if (!banks_.empty()) f.bank = banks_.front();
        return f;
    }
    size_t segment;
    float t;
    Locate(distance, segment, t);
    return FrameAtParam(segment, t, std::clamp(distance, 0.0f, length()));
}

Spline::Nearest Spline::Closest(glm::vec3 point) const { return Closest(point, 0.0f, length()); }

Spline::Nearest Spline::Closest(glm::vec3 point, float from, float to) const {
    Nearest near;
    if (empty()) {
        near.point = start();
        near.gap = glm::length(point - near.point);
        return near;
    }
    from = std::clamp(from, 0.0f, length());
    to = std::clamp(to, from, length());
    // The nearest sample in the window, then a golden-section search on the two intervals beside it.
    auto firstSample = std::lower_bound(samples_.begin(), samples_.end(), from,
                                        [](const Sample& s, float d) { return s.distance < d; });
    // Starts one sample before the window, so that a window lying between two samples still has a
    // candidate. For 10.3 to 10.4 with samples at 10 and 11, the one at 10 is taken and the loop
    // stops at 11.
    size_t best = static_cast<size_t>(std::max<long>(firstSample - samples_.begin() - 1, 0));
    float bestGap = 1e30f;
    for (size_t i = best; i < samples_.size(); ++i) {
        if (samples_[i].distance > to && i > best) break;
        float d = glm::dot(samples_[i].position - point, samples_[i].position - point);
        if (d < bestGap) bestGap = d, best = i;
    }
    const int n = kSamplesPerSegment;
    // Each step keeps the part of the interval around the lower probe and reuses that probe, so it
    // costs one new evaluation. Forty steps shrink the interval by about 4e-9, below what a float
    // parameter can tell apart.
    auto search = [&](size_t segment, float lo, float hi, float& bestT) {
        auto gapAt = [&](float t) { glm::vec3 d = Evaluate(segment, t) - point; return glm::dot(d, d); };
        const float g = 0.6180339887f;
        float x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        float f1 = gapAt(x1), f2 = gapAt(x2);
        for (int i = 0; i < 40; ++i) {
            if (f1 < f2) hi = x2, x2 = x1, f2 = f1, x1 = hi - g * (hi - lo), f1 = gapAt(x1);
            else lo = x1, x1 = x2, f1 = f2, x2 = lo + g * (hi - lo), f2 = gapAt(x2);
        }
        bestT = 0.5f * (lo + hi);
        return gapAt(bestT);
    };
    size_t segment = std::min(best / (n + 1), segmentCount() - 1);
    float tMid = samples_[best].t;
    float t = 0.0f;
    search(segment, std::max(0.0f, tMid - 1.0f / n), std::min(1.0f, tMid + 1.0f / n), t);
    // The search may wander up to one sample interval outside the window, so the distance is
    // clamped back, and the point, offsets and gap are all taken from the frame at the clamped
    // distance.
    near.distance = std::clamp(DistanceAt(segment, t), from, to);
    Frame f = FrameAt(near.distance);
    near.point = f.position;
    glm::vec3 d = point - f.position;
    near.lateral = glm::dot(d, f.right);
    near.height = glm::dot(d, f.up);
    near.gap = glm::length(d);
    return near;
}

}  // namespace sky
