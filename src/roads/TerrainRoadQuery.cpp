#include "roads/TerrainRoadQuery.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sky {

TerrainRoadQuery::TerrainRoadQuery(const std::vector<glm::vec3>& points, float halfWidth, float reach)
    : TerrainRoadQuery(points, std::vector<float>(points.size(), halfWidth), reach) {}

TerrainRoadQuery::TerrainRoadQuery(const std::vector<glm::vec3>& points, const std::vector<float>& halfWidths,
                                   float reach)
    : reach_(reach) {
    AddLine(points, halfWidths);
    Index();
}

TerrainRoadQuery TerrainRoadQuery::FromStrips(const std::vector<RoadStrip>& roads, float step, float reach) {
    TerrainRoadQuery q;
    q.reach_ = reach;
    step = std::max(step, 0.5f);
    for (const RoadStrip& road : roads) {
        const float length = road.path.length();
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        std::vector<glm::vec3> points;
        std::vector<float> widths;
        for (int i = 0; i <= n; ++i) {
            float s = length * static_cast<float>(i) / static_cast<float>(n);
            points.push_back(road.path.PositionAt(s));
            // Past the last section (a path a little longer than its pieces) keep the last width.
            float half = 0.5f * road.WidthAt(s);
            widths.push_back(half > 0.0f || widths.empty() ? half : widths.back());
        }
        q.AddLine(points, widths);
    }
    q.Index();
    return q;
}

void TerrainRoadQuery::AddLine(const std::vector<glm::vec3>& points, const std::vector<float>& halfWidths) {
    auto width = [&](size_t i) {
        return i < halfWidths.size() ? halfWidths[i] : (halfWidths.empty() ? 0.0f : halfWidths.back());
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) segments_.push_back({points[i], points[i + 1], width(i), width(i + 1)});
    if (points.size() == 1) segments_.push_back({points[0], points[0], width(0), width(0)});
}

namespace {
float SegmentDistance2(glm::vec2 p, glm::vec2 a, glm::vec2 b, float* t) {
    glm::vec2 ab = b - a;
    float len2 = glm::dot(ab, ab);
    *t = len2 > 0.0f ? glm::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    glm::vec2 d = p - (a + ab * *t);
    return glm::dot(d, d);
}
}  // namespace

void TerrainRoadQuery::Index() {
    if (segments_.empty()) return;
    min_ = max_ = glm::vec2(segments_[0].a.x, segments_[0].a.z);
    for (const Segment& sg : segments_)
        for (const glm::vec3& p : {sg.a, sg.b}) {
            min_ = glm::min(min_, glm::vec2(p.x, p.z));
            max_ = glm::max(max_, glm::vec2(p.x, p.z));
        }
    // Buckets cover the roads' box grown by the reach. First each lists the segments whose box
    // touches it; from those, each bucket then keeps every segment that can be the nearest to some
    // point inside it, so a question scans one short list however far from the road it is asked
    // (the ground asks for every vertex, most of them far away).
    glm::vec2 lo = min_ - glm::vec2(reach_), hi = max_ + glm::vec2(reach_);
    dims_ = glm::ivec2(glm::ceil((hi - lo) / bucket_)) + 1;
    std::vector<std::vector<int>> touching(static_cast<size_t>(dims_.x * dims_.y));
    for (size_t s = 0; s < segments_.size(); ++s) {
        glm::vec2 a(segments_[s].a.x, segments_[s].a.z), b(segments_[s].b.x, segments_[s].b.z);
        glm::ivec2 c0 = glm::ivec2(glm::floor((glm::min(a, b) - lo) / bucket_));
        glm::ivec2 c1 = glm::ivec2(glm::floor((glm::max(a, b) - lo) / bucket_));
        for (int y = std::max(c0.y, 0); y <= std::min(c1.y, dims_.y - 1); ++y)
            for (int x = std::max(c0.x, 0); x <= std::min(c1.x, dims_.x - 1); ++x)
                touching[static_cast<size_t>(y * dims_.x + x)].push_back(static_cast<int>(s));
    }
    // Visits the touching lists ring by ring around bucket `c` out to `rings`, until `stop` says
    // nothing further out can matter.
    auto rings = [&](glm::ivec2 c, int maxRing, auto&& visit, auto&& stop) {
        auto cell = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= dims_.x || y >= dims_.y) return;
            for (int s : touching[static_cast<size_t>(y * dims_.x + x)]) visit(s);
        };
        for (int ring = 0; ring <= maxRing; ++ring) {
            if (stop(ring)) break;
            if (ring == 0) {
                cell(c.x, c.y);
                continue;
            }
            for (int x = c.x - ring; x <= c.x + ring; ++x) {
                cell(x, c.y - ring);
                cell(x, c.y + ring);
            }
            for (int y = c.y - ring + 1; y <= c.y + ring - 1; ++y) {
                cell(c.x - ring, y);
                cell(c.x + ring, y);
            }
        }
    };
    const float halfDiagonal = bucket_ * 0.70710678f;
    const int maxRing = static_cast<int>(std::ceil(reach_ / bucket_)) + 2;
    std::vector<int> seen(segments_.size(), -1);
    buckets_.assign(touching.size(), {});
    for (int y = 0; y < dims_.y; ++y)
        for (int x = 0; x < dims_.x; ++x) {
            const int index = y * dims_.x + x;
            const glm::vec2 centre = lo + (glm::vec2(x, y) + 0.5f) * bucket_;
            auto dist2 = [&](int s) {
                float t;
                const Segment& seg = segments_[static_cast<size_t>(s)];
                return SegmentDistance2(centre, {seg.a.x, seg.a.z}, {seg.b.x, seg.b.z}, &t);
            };
            // The nearest segment to the bucket's centre...
            float best2 = std::numeric_limits<float>::infinity();
            rings({x, y}, dims_.x + dims_.y, [&](int s) { best2 = std::min(best2, dist2(s)); },
                  [&](int ring) {
                      float nearest = static_cast<float>(std::max(ring - 1, 0)) * bucket_;
                      return best2 < std::numeric_limits<float>::infinity() && nearest * nearest > best2;
                  });
            const float best = std::sqrt(best2);
            if (best - halfDiagonal > reach_) continue;  // no point inside is near enough to any road
            // ...is at most a half diagonal further from any point inside; a segment can only be
            // nearer than that to such a point if it lies within two half diagonals of that.
            const float limit = best + 2.0f * halfDiagonal;
            const int outTo = std::min(maxRing, static_cast<int>(std::ceil(limit / bucket_)) + 1);
            rings({x, y}, outTo,
                  [&](int s) {
                      if (seen[static_cast<size_t>(s)] == index || dist2(s) > limit * limit) return;
                      seen[static_cast<size_t>(s)] = index;
                      buckets_[static_cast<size_t>(index)].push_back(s);
                  },
                  [](int) { return false; });
        }
}

RoadNearest TerrainRoadQuery::operator()(glm::vec2 xz) const {
    RoadNearest best;
    if (segments_.empty()) return best;
    glm::vec2 lo = min_ - glm::vec2(reach_);
    glm::vec2 outside = glm::max(glm::vec2(0.0f), glm::max(min_ - xz, xz - max_));
    if (glm::dot(outside, outside) > reach_ * reach_) return best;
    glm::ivec2 c = glm::ivec2(glm::floor((xz - lo) / bucket_));
    if (c.x < 0 || c.y < 0 || c.x >= dims_.x || c.y >= dims_.y) return best;
    float bestD2 = reach_ * reach_;
    for (int s : buckets_[static_cast<size_t>(c.y * dims_.x + c.x)]) {
        const Segment& seg = segments_[static_cast<size_t>(s)];
        float t;
        float d2 = SegmentDistance2(xz, {seg.a.x, seg.a.z}, {seg.b.x, seg.b.z}, &t);
        if (d2 <= bestD2) {
            bestD2 = d2;
            best.distance = std::sqrt(d2);
            best.height = glm::mix(seg.a.y, seg.b.y, t);
            best.halfWidth = glm::mix(seg.wa, seg.wb, t);
        }
    }
    return best;
}

}  // namespace sky
