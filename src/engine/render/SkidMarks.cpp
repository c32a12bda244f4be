/*
 * Turns wheel contact points into fading strips. Mark compares each point with the last one kept
 * for its track and, once it is far enough away, stores a segment in the shared ring; Update ages
 * the ring, and Opacity works out the fade from that age when asked. Lift ends a strip but leaves
 * its segments in place.
 */
#include "engine/render/SkidMarks.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleEmitter.h"

namespace sky {

void SkidMarks::Reflect(TypeBuilder<SkidMarks>& t) {
    t.Field("maxSegments", &SkidMarks::maxSegments)
        .Field("width", &SkidMarks::width)
        .Field("fadeTime", &SkidMarks::fadeTime)
        .Field("minLength", &SkidMarks::minLength)
        .Field("lift", &SkidMarks::lift)
        .Field("color", &SkidMarks::color);
}

// Marks scale with the quality level as the particles do.
int SkidMarks::capacity() const {
    const float share = ParticleEmitter::QualityShare(engine().screen().qualityLevel());
    // Rounded up and at least 1, so the modulo in Mark never divides by zero: 5 segments at a
    // share of 0.5 give 3.
    return std::max(1, static_cast<int>(std::ceil(static_cast<float>(std::max(maxSegments, 1)) * share)));
}

void SkidMarks::Mark(int track, const glm::vec3& point, const glm::vec3& normal, float strength) {
    if (track < 0 || track > 63) return;
    if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<size_t>(track) + 1);
    Track& tr = tracks_[static_cast<size_t>(track)];
    if (!tr.down) {
        tr.down = true;
        tr.last = point;
        return;
    }
    const glm::vec3 d = point - tr.last;
    const float len2 = glm::dot(d, d);
    // The last point stays put here, so slow movement adds up over calls: with minLength 0.3,
    // steps of 0.1 lay a segment about every third call.
    if (len2 < minLength * minLength) return;
    // A jump between two calls (a respawn, a teleport) is no mark.
    if (len2 > 25.0f) {
        tr.last = point;
        return;
    }
    Segment s;
    s.from = tr.last;
    s.to = point;
    const float nl = glm::length(normal);
    s.normal = nl > 1e-4f ? normal / nl : glm::vec3(0.0f, 1.0f, 0.0f);
    s.strength = std::clamp(strength, 0.0f, 1.0f);
    tr.last = point;
    const auto cap = static_cast<size_t>(capacity());
    if (ring_.size() > cap) {  // the quality level came down
        ring_.clear();
        next_ = 0;
    }
    if (ring_.size() < cap) {
        ring_.push_back(s);
    } else {
        ring_[next_] = s;
        next_ = (next_ + 1) % cap;
    }
    ++laid_;
}

void SkidMarks::Lift(int track) {
    if (track >= 0 && static_cast<size_t>(track) < tracks_.size()) tracks_[static_cast<size_t>(track)].down = false;
}

void SkidMarks::Clear() {
    ring_.clear();
    next_ = 0;
    tracks_.clear();
}

float SkidMarks::Opacity(const Segment& s) const {
    const float fade = std::max(fadeTime, 0.01f);
    // With a fade of 14 seconds, the mark keeps its full strength until about 9.3, when a third of
    // its life is left, and is at half by about 11.7.
    const float left = std::clamp(1.0f - s.age / fade, 0.0f, 1.0f);
    // Dark for most of its life, then gone smoothly.
    return s.strength * std::min(1.0f, left * 3.0f);
}

void SkidMarks::Update() {
    const float dt = std::max(engine().time().deltaTime(), 0.0f);
    for (Segment& s : ring_) s.age += dt;
}

}  // namespace sky
