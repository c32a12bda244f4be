#pragma once
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

namespace sky {

// A path of cubic Bézier segments joined end to end, sampled by distance along it: the centre line
// of a road, the line a bus or an obstacle follows.
//
// World conventions: +Y up, +Z forward, +X right (left-handed). Angles are in degrees. A positive
// bank rolls the road to the right: the right edge goes down, as on a right-hand turn.
//
// Frames do not twist: the side vector is carried along by rotation-minimising frames (double
// reflection), so a road keeps its roll through bends and over crests. Where a climbing bend would
// leave that frame slightly rolled, the roll is spread evenly over the segment so that at every
// knot (segment end) the road is level across plus the knot's bank; on a flat road nothing is
// spread at all. Bank is eased between knots (zero roll rate at each knot).
class Spline {
public:
    struct Frame {
        glm::vec3 position{0.0f};
        glm::vec3 forward{0.0f, 0.0f, 1.0f};
        glm::vec3 up{0.0f, 1.0f, 0.0f};     // the road's normal, bank included
        glm::vec3 right{1.0f, 0.0f, 0.0f};  // across the road, bank included
        float bank = 0.0f;                  // degrees
    };

    // Where a point lies against the path.
    struct Nearest {
        float distance = 0.0f;   // along the path to the closest point
        float lateral = 0.0f;    // along the frame's right vector (+ right of the centre line)
        float height = 0.0f;     // along the frame's up vector
        float gap = 0.0f;        // straight-line distance to the closest point
        glm::vec3 point{0.0f};   // the closest point on the path
    };

    Spline() = default;
    // A path that starts at `start`; add segments with CubicTo.
    explicit Spline(glm::vec3 start, float bankDegrees = 0.0f);
    // A smooth path through the points (Catmull-Rom tangents), one segment between each two.
    // `banks` is empty or one per point.
    static Spline Through(const std::vector<glm::vec3>& points, const std::vector<float>& banks = {});

    // One segment from the current end through the two inner control points to `end`, which gets
    // `bankDegrees`. Segments of zero length are refused (returns false).
    bool CubicTo(glm::vec3 c1, glm::vec3 c2, glm::vec3 end, float bankDegrees = 0.0f);
    // A straight segment to `end`.
    bool LineTo(glm::vec3 end, float bankDegrees = 0.0f);
    // Adds every segment of `other` after this path's end; `other` is moved so it starts here.
    void Append(const Spline& other);

    bool empty() const { return segmentCount() == 0; }
    size_t segmentCount() const { return controls_.empty() ? 0 : (controls_.size() - 1) / 3; }
    // 3 per segment plus one: knot, inner, inner, knot, inner, ...
    const std::vector<glm::vec3>& controls() const { return controls_; }
    const std::vector<float>& banks() const { return banks_; }  // one per knot
    glm::vec3 start() const { return controls_.empty() ? glm::vec3(0.0f) : controls_.front(); }
    glm::vec3 end() const { return controls_.empty() ? glm::vec3(0.0f) : controls_.back(); }

    float length() const { return knotDistance_.empty() ? 0.0f : knotDistance_.back(); }
    // Distance along the path at knot k (0 .. segmentCount()).
    float KnotDistance(size_t k) const { return knotDistance_.at(k); }

    // By distance along the path, clamped to [0, length()].
    glm::vec3 PositionAt(float distance) const;
    Frame FrameAt(float distance) const;

    // The closest point on the whole path, or only between two distances along it (a follower
    // that knows roughly where it is looks near there, so a road that passes under itself does not
    // confuse it).
    Nearest Closest(glm::vec3 point) const;
    Nearest Closest(glm::vec3 point, float from, float to) const;

    // The Bézier itself, segment `segment` at parameter t in [0, 1].
    glm::vec3 Evaluate(size_t segment, float t) const;
    glm::vec3 Derivative(size_t segment, float t) const;

private:
    struct Sample {
        float t = 0.0f;         // parameter within its segment
        float distance = 0.0f;  // along the whole path
        glm::vec3 position{0.0f};
        glm::vec3 side{1.0f, 0.0f, 0.0f};  // rotation-minimising, before levelling and bank
    };
    static constexpr int kSamplesPerSegment = 48;

    void BuildSegment(size_t segment);
    void Locate(float distance, size_t& segment, float& t) const;
    float DistanceAt(size_t segment, float t) const;
    Frame FrameAtParam(size_t segment, float t, float distance) const;

    std::vector<glm::vec3> controls_;
    std::vector<float> banks_;          // degrees, per knot
    std::vector<float> knotDistance_;   // per knot
    // Radians per segment, at its start and its end: the roll that brings the carried frame level.
    std::vector<glm::vec2> levelling_;
    std::vector<Sample> samples_;       // kSamplesPerSegment + 1 per segment, in segment order
};

}  // namespace sky
