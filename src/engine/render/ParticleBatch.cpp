#include "engine/render/ParticleBatch.h"

#include "engine/core/Engine.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/SkidMarks.h"

namespace sky {
namespace {

// The strip's two sides run along the road's surface, across the way the wheel went.
void AddSegment(const SkidMarks& marks, const SkidMarks::Segment& s, std::vector<ParticleBatch::StripVertex>& out) {
    const float a = marks.Opacity(s) * marks.color.a;
    if (a <= 0.004f) return;
    const glm::vec3 along = s.to - s.from;
    glm::vec3 across = glm::cross(s.normal, along);
    const float len = glm::length(across);
    if (len < 1e-6f) return;
    across *= 0.5f * marks.width / len;
    const glm::vec3 up = s.normal * marks.lift;
    const glm::vec4 c(marks.color.r, marks.color.g, marks.color.b, a);
    const glm::vec3 p[4] = {s.from - across + up, s.from + across + up, s.to - across + up, s.to + across + up};
    const float side[4] = {-1.0f, 1.0f, -1.0f, 1.0f};
    for (int i : {0, 1, 2, 2, 1, 3}) out.push_back({glm::vec4(p[i], side[i]), c});
}

}  // namespace

void ParticleBatch::Gather(Engine& engine, ParticleBatch& out) {
    out.blended.clear();
    out.added.clear();
    out.strips.clear();
    // A software rasteriser pays for every pixel of every soft puff, so quality 0 draws them
    // smaller (about half the area) as well as fewer.
    const float scale = engine.screen().qualityLevel() <= 0 ? 0.7f : 1.0f;
    for (ParticleEmitter* e : engine.CachedObjectsOfType<ParticleEmitter>()) {
        if (!e->isActiveAndEnabled()) continue;
        std::vector<Quad>& to = e->additive ? out.added : out.blended;
        for (const Particle& p : e->particles()) {
            const glm::vec4 c = e->ColorOf(p);
            if (c.a <= 0.004f) continue;
            to.push_back({glm::vec4(p.position, e->SizeOf(p) * scale), c});
        }
    }
    for (SkidMarks* m : engine.CachedObjectsOfType<SkidMarks>()) {
        if (!m->isActiveAndEnabled()) continue;
        for (const SkidMarks::Segment& s : m->segments()) AddSegment(*m, s, out.strips);
    }
}

}  // namespace sky
