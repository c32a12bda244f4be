#include "roads/RoadStrip.h"

namespace sky {

const RoadSection* RoadStrip::SectionAt(float distance) const {
    const RoadSection* found = nullptr;
    for (const RoadSection& s : sections) {
        if (distance >= s.from - 1e-4f && distance <= s.to + 1e-4f) found = &s;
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

}  // namespace sky
