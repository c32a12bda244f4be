/*
 * Answers questions about a road by the distance along its path: each query finds the section
 * there and reads its deck or blends its width, and Centreline walks the whole path collecting
 * those widths beside the points.
 */
#include "roads/RoadStrip.h"

namespace sky {

const RoadSection* RoadStrip::SectionAt(float distance) const {
    const RoadSection* found = nullptr;
    for (const RoadSection& s : sections) {
        if (distance >= s.from - 1e-4f && distance <= s.to + 1e-4f) found = &s;
        // Stopping here relies on the sections being in ascending order.
        if (s.from > distance) break;
    }
    return found;
}

float RoadStrip::WidthAt(float distance) const {
    const RoadSection* s = SectionAt(distance);
    if (!s) return 0.0f;
    float span = s->to - s->from;
    float u = span > 0.0f ? (distance - s->from) / span : 0.0f;
    u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    return s->widthFrom + (s->widthTo - s->widthFrom) * u;
}

bool RoadStrip::HasDeckAt(float distance) const {
    const RoadSection* s = SectionAt(distance);
    return s && s->deck != Deck::Open;
}

void RoadStrip::Centreline(float step, std::vector<glm::vec3>& points, std::vector<float>& halfWidths) const {
    points.clear();
    halfWidths.clear();
    float total = path.length();
    step = step > 0.05f ? step : 0.05f;
    int n = static_cast<int>(total / step);
    for (int i = 0; i <= n + 1; ++i) {
        float s = i <= n ? static_cast<float>(i) * step : total;
        // The extra pass adds the end unless the last full step already reached it: 10 m in steps
        // of 4 gives 0, 4, 8, 10, in steps of 5 just 0, 5, 10.
        if (i == n + 1 && total - static_cast<float>(n) * step < 1e-3f) break;
        points.push_back(path.PositionAt(s));
        float w = WidthAt(s);
        if (w <= 0.0f && !sections.empty()) w = sections.front().widthFrom;
        halfWidths.push_back(0.5f * w);
    }
}

}  // namespace sky
