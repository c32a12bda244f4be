#pragma once
#include <vector>
#include <glm/glm.hpp>

namespace sky {

class Engine;

// What the particle pass draws in a frame, gathered from every live ParticleEmitter and SkidMarks
// without touching GL: soft quads blended (smoke, dust, spray) or added (sparks), and the skid
// marks as one strip mesh of six vertices a segment. Faded ones are left out.
struct ParticleBatch {
    struct Quad {
        glm::vec4 centreSize;  // world position, metres across
        glm::vec4 color;
    };
    struct StripVertex {
        glm::vec4 posAcross;  // world position, -1 or 1 across the strip
        glm::vec4 color;
    };
    std::vector<Quad> blended, added;
    std::vector<StripVertex> strips;

    static void Gather(Engine& engine, ParticleBatch& out);
};

}  // namespace sky
