/*
 * Reduces a run of road stations to those a swept shape needs, then carries a 2D outline along
 * them as flat quads, optionally closing its ends. Both steps read a station the same way: a
 * profile point (x, y) sits at base + across * x + up * y. Thinning is optional and comes first,
 * since the sweep makes one quad per outline edge between each two stations it receives.
 */
#include "roads/ProfileSweep.h"

namespace sky {

std::vector<SweepStation> ThinStations(const std::vector<SweepStation>& stations, float reach, float tolerance,
                                       float maxGap) {
    if (stations.size() <= 2) return stations;
    // Whether stations a..b can be one straight stretch: every station between lies on the line
    // from a to b, its directions on the blend of theirs.
    auto straight = [&](size_t a, size_t b) {
        const SweepStation& sa = stations[a];
        const SweepStation& sb = stations[b];
        if (sb.distance - sa.distance > maxGap) return false;
        for (size_t i = a + 1; i < b; ++i) {
            const SweepStation& si = stations[i];
            float span = sb.distance - sa.distance;
            float u = span > 0.0f ? (si.distance - sa.distance) / span : 0.0f;
            glm::vec3 base = sa.base + (sb.base - sa.base) * u;
            glm::vec3 across = sa.across + (sb.across - sa.across) * u;
            glm::vec3 up = sa.up + (sb.up - sa.up) * u;
            // Upper bound on how far a profile point with |x| and |y| within `reach` moves: base
            // error plus the error of both directions at that distance.
            float off = glm::length(si.base - base) + reach * (glm::length(si.across - across) + glm::length(si.up - up));
            if (off > tolerance) return false;
        }
        return true;
    };
    // Greedy walk: a stretch grows from the last kept station until it fails the test, then the
    // station before the failure is kept. The first and last stations stay in every case, so ends
    // still meet whatever was built on the full list.
    std::vector<SweepStation> out = {stations.front()};
    size_t from = 0;
    for (size_t i = 2; i < stations.size(); ++i) {
        if (straight(from, i)) continue;
        from = i - 1;
        out.push_back(stations[from]);
    }
    out.push_back(stations.back());
    return out;
}

void SweepProfile(MeshAppender& out, const std::vector<SweepStation>& stations, const std::vector<glm::vec2>& profile,
                  bool closed, bool caps, glm::u8vec4 colour, float uvMetres) {
    if (stations.size() < 2 || profile.size() < 2) return;
    auto at = [](const SweepStation& st, glm::vec2 p) { return st.base + st.across * p.x + st.up * p.y; };
    const float uv = 1.0f / uvMetres;
    size_t edges = closed ? profile.size() : profile.size() - 1;
    float around = 0.0f;
    for (size_t e = 0; e < edges; ++e) {
        glm::vec2 p = profile[e], q = profile[(e + 1) % profile.size()];
        glm::vec2 d = q - p;
        // An edge going straight up, d = (0, 1), gives (-1, 0), so its face looks toward negative
        // across.
        glm::vec2 n2(-d.y, d.x);  // left of travel
        float len = glm::length(d);
        for (size_t i = 0; i + 1 < stations.size(); ++i) {
            const SweepStation& a = stations[i];
            const SweepStation& b = stations[i + 1];
            glm::vec3 n = glm::normalize(a.across * n2.x + a.up * n2.y + b.across * n2.x + b.up * n2.y);
            // Vertices are not shared between quads, which keeps each face's own normal and hard
            // edges.
            uint32_t v0 = out.Vertex(at(a, p), n, {around * uv, a.distance * uv}, colour);
            uint32_t v1 = out.Vertex(at(b, p), n, {around * uv, b.distance * uv}, colour);
            uint32_t v2 = out.Vertex(at(b, q), n, {(around + len) * uv, b.distance * uv}, colour);
            uint32_t v3 = out.Vertex(at(a, q), n, {(around + len) * uv, a.distance * uv}, colour);
            out.Quad(v0, v1, v2, v3, n);
        }
        around += len;
    }
    if (!closed || !caps) return;
    // The ends, as fans from the outline's middle (the outlines used are convex).
    glm::vec2 mid(0.0f);
    for (glm::vec2 p : profile) mid += p;
    mid /= static_cast<float>(profile.size());
    for (int end = 0; end < 2; ++end) {
        const SweepStation& st = end ? stations.back() : stations.front();
        const SweepStation& in = end ? stations[stations.size() - 2] : stations[1];
        // Pointing away from the neighbouring station makes each cap look out of the shape.
        glm::vec3 n = glm::normalize(st.base - in.base);
        uint32_t c = out.Vertex(at(st, mid), n, {mid.x * uv, mid.y * uv}, colour);
        // The fan relies on the ring's vertices following the centre with consecutive indices.
        uint32_t first = c + 1;
        for (glm::vec2 p : profile) out.Vertex(at(st, p), n, {p.x * uv, p.y * uv}, colour);
        for (size_t k = 0; k < profile.size(); ++k)
            out.Triangle(c, first + static_cast<uint32_t>(k), first + static_cast<uint32_t>((k + 1) % profile.size()), n);
    }
}

}  // namespace sky
