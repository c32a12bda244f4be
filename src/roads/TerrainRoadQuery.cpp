#include "roads/TerrainRoadQuery.h"

#include <algorithm>
#include <cmath>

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

void TerrainRoadQuery::Index() {
    if (segments_.empty()) return;
    min_ = max_ = glm::vec2(segments_[0].a.x, segments_[0].a.z);
    for (const Segment& sg : segments_)
        for (const glm::vec3& p : {sg.a, sg.b}) {
            min_ = glm::min(min_, glm::vec2(p.x, p.z));
            max_ = glm::max(max_, glm::vec2(p.x, p.z));
        }
    // Buckets cover the roads' box grown by the reach; each lists the segments whose box touches it.
    glm::vec2 lo = min_ - glm::vec2(reach_), hi = max_ + glm::vec2(reach_);
    dims_ = glm::ivec2(glm::ceil((hi - lo) / bucket_)) + 1;
    buckets_.assign(static_cast<size_t>(dims_.x * dims_.y), {});
    for (size_t s = 0; s < segments_.size(); ++s) {
        glm::vec2 a(segments_[s].a.x, segments_[s].a.z), b(segments_[s].b.x, segments_[s].b.z);
        glm::ivec2 c0 = glm::ivec2(glm::floor((glm::min(a, b) - lo) / bucket_));
        glm::ivec2 c1 = glm::ivec2(glm::floor((glm::max(a, b) - lo) / bucket_));
        for (int y = std::max(c0.y, 0); y <= std::min(c1.y, dims_.y - 1); ++y)
            for (int x = std::max(c0.x, 0); x <= std::min(c1.x, dims_.x - 1); ++x)
                buckets_[static_cast<size_t>(y * dims_.x + x)].push_back(static_cast<int>(s));
    }
}

RoadNearest TerrainRoadQuery::operator()(glm::vec2 xz) const {
    RoadNearest best;
    if (segments_.empty()) return best;
    glm::vec2 lo = min_ - glm::vec2(reach_);
    glm::vec2 outside = glm::max(glm::vec2(0.0f), glm::max(min_ - xz, xz - max_));
    if (glm::dot(outside, outside) > reach_ * reach_) return best;
    glm::ivec2 c = glm::ivec2(glm::floor((xz - lo) / bucket_));
    const int maxRing = static_cast<int>(std::ceil(reach_ / bucket_)) + 1;
    float bestD2 = reach_ * reach_;
    bool found = false;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= dims_.x || y >= dims_.y) return;
        for (int s : buckets_[static_cast<size_t>(y * dims_.x + x)]) {
            const Segment& seg = segments_[static_cast<size_t>(s)];
            glm::vec2 a(seg.a.x, seg.a.z), b(seg.b.x, seg.b.z);
            glm::vec2 ab = b - a;
            float len2 = glm::dot(ab, ab);
            float t = len2 > 0.0f ? glm::clamp(glm::dot(xz - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
            glm::vec2 d = xz - (a + ab * t);
            float d2 = glm::dot(d, d);
            if (d2 <= bestD2) {
                bestD2 = d2;
                found = true;
                best.distance = std::sqrt(d2);
                best.height = glm::mix(seg.a.y, seg.b.y, t);
                best.halfWidth = glm::mix(seg.wa, seg.wb, t);
            }
        }
    };
    for (int ring = 0; ring <= maxRing; ++ring) {
        // Whatever lies in ring r is at least r - 1 buckets away: stop once that passes the best.
        float nearest = static_cast<float>(std::max(ring - 1, 0)) * bucket_;
        if (found && nearest * nearest > bestD2) break;
        if (ring == 0) {
            visit(c.x, c.y);
            continue;
        }
        for (int x = c.x - ring; x <= c.x + ring; ++x) {
            visit(x, c.y - ring);
            visit(x, c.y + ring);
        }
        for (int y = c.y - ring + 1; y <= c.y + ring - 1; ++y) {
            visit(c.x - ring, y);
            visit(c.x + ring, y);
        }
    }
    return best;
}

}  // namespace sky
