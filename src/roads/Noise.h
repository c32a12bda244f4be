#pragma once
#include <cstdint>
#include <glm/glm.hpp>

namespace sky::noise {

// Lattice noise for the ground and the made textures. Every function is a pure function of its
// arguments and a seed, written out here rather than taken from <random>, so a level and its
// textures come out the same on every platform and standard library.
//
// A `period` (in lattice cells, 0 = none) wraps the lattice, which makes the noise tile: a texture
// sampled over exactly one period has no seam. The octave sums double the period with the
// frequency, so they tile too.

uint32_t Hash(int32_t x, int32_t y, uint32_t seed);

// Gradient noise in about [-1, 1], 0 at every lattice point.
float Gradient(glm::vec2 p, uint32_t seed, glm::ivec2 period = {0, 0});

// Fractal sum of gradient noise, normalised to about [-1, 1]. Each octave doubles the frequency
// and multiplies the amplitude by `gain`.
float Fbm(glm::vec2 p, int octaves, uint32_t seed, float gain = 0.5f, glm::ivec2 period = {0, 0});
// Ridged multifractal in [0, 1]: sharp crests where the noise crosses zero, which reads as ridges
// and, inverted, as valleys and canyons.
float Ridged(glm::vec2 p, int octaves, uint32_t seed, float gain = 0.5f, glm::ivec2 period = {0, 0});

// Distances from `p` to the nearest and second-nearest of one jittered point per cell (cellular
// noise): stones, cracks, cobbles. `id` receives a hash of the nearest cell.
struct Cells {
    float f1 = 0.0f, f2 = 0.0f;
    uint32_t id = 0;
};
Cells Cellular(glm::vec2 p, uint32_t seed, glm::ivec2 period = {0, 0});

// A small seeded generator (splitmix64) for placement and shapes.
class Random {
public:
    explicit Random(uint64_t seed) : state_(seed) {}
    uint64_t Next();
    float Uniform();                                       // [0, 1)
    float Range(float lo, float hi) { return lo + (hi - lo) * Uniform(); }
    int Index(int count);                                  // [0, count)

private:
    uint64_t state_;
};

}  // namespace sky::noise
