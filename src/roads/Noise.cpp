/*
 * Repeatable noise over the plane, plus a sequence of random numbers. Hash turns a lattice cell
 * and a seed into bits; Gradient and Cellular sample those cells, and Fbm and Ridged add up
 * Gradient at doubling frequencies. A positive period makes the pattern repeat along that axis.
 * The noise functions keep no state, while Random moves its state on with each number drawn.
 */
#include "roads/Noise.h"

#include <cmath>

namespace sky::noise {

namespace {

int32_t Wrap(int32_t v, int32_t period) {
    if (period <= 0) return v;
    int32_t m = v % period;
    // A C++ remainder takes the sign of v: -1 with period 8 leaves -1, which becomes 7.
    return m < 0 ? m + period : m;
}

// Slope and curvature are zero at t = 0 and t = 1, so neighbouring cells join without creases.
float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

glm::vec2 GradientAt(int32_t x, int32_t y, uint32_t seed) {
    // 16 evenly spread directions: no axis bias shows up as streaks in the textures.
    static const glm::vec2 kDirs[16] = {
        {1.0f, 0.0f},       {0.9239f, 0.3827f},  {0.7071f, 0.7071f},  {0.3827f, 0.9239f},
        {0.0f, 1.0f},       {-0.3827f, 0.9239f}, {-0.7071f, 0.7071f}, {-0.9239f, 0.3827f},
        {-1.0f, 0.0f},      {-0.9239f, -0.3827f}, {-0.7071f, -0.7071f}, {-0.3827f, -0.9239f},
        {0.0f, -1.0f},      {0.3827f, -0.9239f}, {0.7071f, -0.7071f}, {0.9239f, -0.3827f}};
    return kDirs[Hash(x, y, seed) & 15u];
}

}  // namespace

// Unsigned arithmetic wraps on overflow, so the same cell and seed give the same bits on every
// run.
uint32_t Hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = seed * 0x9E3779B9u;
    h ^= static_cast<uint32_t>(x) * 0x85EBCA6Bu;
    h = (h ^ (h >> 13)) * 0xC2B2AE35u;
    h ^= static_cast<uint32_t>(y) * 0x27D4EB2Fu;
    h = (h ^ (h >> 15)) * 0x165667B1u;
    return h ^ (h >> 16);
}

namespace {

// The lattice cell around a point: its wrapped corners and where in it the point lies.
struct Lattice {
    int32_t xa, xb, ya, yb;
    glm::vec2 t;
    Lattice(glm::vec2 p, glm::ivec2 period) {
        glm::vec2 f = glm::floor(p);
        auto x0 = static_cast<int32_t>(f.x), y0 = static_cast<int32_t>(f.y);
        t = p - f;
        xa = Wrap(x0, period.x);
        // The far corner is wrapped on its own so the last cell meets the first: with period 4,
        // cell 3 has corners 3 and 0.
        xb = Wrap(x0 + 1, period.x);
        ya = Wrap(y0, period.y);
        yb = Wrap(y0 + 1, period.y);
    }
};

}  // namespace

float Gradient(glm::vec2 p, uint32_t seed, glm::ivec2 period) {
    Lattice l(p, period);
    glm::vec2 t = l.t;
    // Each corner's gradient is dotted with the offset from that corner, so the noise is 0 at the
    // lattice points themselves.
    float n00 = glm::dot(GradientAt(l.xa, l.ya, seed), t);
    float n10 = glm::dot(GradientAt(l.xb, l.ya, seed), t - glm::vec2(1, 0));
    float n01 = glm::dot(GradientAt(l.xa, l.yb, seed), t - glm::vec2(0, 1));
    float n11 = glm::dot(GradientAt(l.xb, l.yb, seed), t - glm::vec2(1, 1));
    float u = Fade(t.x), v = Fade(t.y);
    // The largest value of 2D gradient noise is sqrt(0.5); scale it out to about [-1, 1].
    return 1.4142f * glm::mix(glm::mix(n00, n10, u), glm::mix(n01, n11, u), v);
}

float Fbm(glm::vec2 p, int octaves, uint32_t seed, float gain, glm::ivec2 period) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += amp * Gradient(p, seed + static_cast<uint32_t>(i) * 101u, period);
        norm += amp;
        amp *= gain;
        p *= 2.0f;
        // Doubling the period along with p makes each octave repeat over the same distance in the
        // caller's units.
        period *= 2;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

float Ridged(glm::vec2 p, int octaves, uint32_t seed, float gain, glm::ivec2 period) {
    float sum = 0.0f, amp = 1.0f, norm = 0.0f, weight = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        // Crests lie where the gradient noise crosses zero, since r is 1 there.
        float r = 1.0f - std::fabs(Gradient(p, seed + static_cast<uint32_t>(i) * 131u, period));
        r *= r;
        // Finer ridges only grow where coarser ones already stand, as in eroded mountains.
        r *= weight;
        // An r of 0.4 lets the next octave through at 0.6; from about 0.67 up it comes in full.
        weight = glm::clamp(r * 1.5f, 0.0f, 1.0f);
        sum += amp * r;
        norm += amp;
        amp *= gain;
        p *= 2.0f;
        period *= 2;
    }
    return norm > 0.0f ? sum / norm : 0.0f;
}

Cells Cellular(glm::vec2 p, uint32_t seed, glm::ivec2 period) {
    glm::vec2 f = glm::floor(p);
    auto x0 = static_cast<int32_t>(f.x), y0 = static_cast<int32_t>(f.y);
    Cells c{1e9f, 1e9f, 0};
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            int32_t cx = Wrap(x0 + dx, period.x), cy = Wrap(y0 + dy, period.y);
            uint32_t h = Hash(cx, cy, seed);
            glm::vec2 jitter{static_cast<float>(h & 0xFFFFu) / 65535.0f,
                             static_cast<float>(h >> 16) / 65535.0f};
            // The hash takes the wrapped cell but the site the unwrapped one, so distances stay
            // right across the seam.
            glm::vec2 site = glm::vec2(static_cast<float>(x0 + dx), static_cast<float>(y0 + dy)) + jitter;
            float d = glm::length(site - p);
            if (d < c.f1) {
                c.f2 = c.f1;
                c.f1 = d;
                c.id = h;
            } else if (d < c.f2) {
                c.f2 = d;
            }
        }
    }
    return c;
}

uint64_t Random::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// The top 24 bits fit a float exactly, so the result stays below 1: at most 16777215/16777216.
float Random::Uniform() { return static_cast<float>(Next() >> 40) * (1.0f / 16777216.0f); }

int Random::Index(int count) {
    // An empty range gives 0 without drawing a number, so the sequence doesn't move on.
    if (count <= 0) return 0;
    return static_cast<int>(Next() % static_cast<uint64_t>(count));
}

}  // namespace sky::noise
