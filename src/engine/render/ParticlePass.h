#pragma once
#include <string>
#include <vector>
#include <glm/glm.hpp>

#include "engine/render/GlApi.h"
#include "engine/render/ParticleBatch.h"

namespace sky {

class Engine;

// How the world is lit and fogged this frame, as the particles take it.
struct ParticleLight {
    glm::vec3 light{1.0f};  // what multiplies a lit particle's colour: sky and sun together
    glm::vec3 fogColor{0.0f};
    float fogDensity = 0.0f;
};

// Draws every live ParticleEmitter and SkidMarks into the world target, after the solid meshes:
// the skid marks as one strip mesh on the road, then the particles as camera-facing quads in two
// instanced draws, one blended (smoke, dust, spray) and one added (sparks). Each quad is a soft
// disc; lit particles take the world's light, and all of them fade into the fog as meshes do.
class ParticlePass {
public:
    ParticlePass() = default;
    ParticlePass(const ParticlePass&) = delete;
    ParticlePass& operator=(const ParticlePass&) = delete;
    ~ParticlePass();

    // Needs a current context; false with the reason when a shader fails.
    bool Build(std::string* why);
    // Leaves depth writes off and blending off; the caller's depth test stays.
    void Draw(Engine& engine, const glm::mat4& viewProj, const glm::vec3& eye, const glm::vec3& right,
              const glm::vec3& up, const ParticleLight& light);

    int drawCalls() const { return drawCalls_; }
    int particles() const { return particles_; }
    int skidSegments() const { return skidSegments_; }

private:
    void Upload(GLuint vbo, size_t& capacity, const void* data, size_t bytes);
    GLuint quadProgram_ = 0, stripProgram_ = 0;
    GLuint quadVao_ = 0, quadVbo_ = 0, stripVao_ = 0, stripVbo_ = 0;
    size_t quadCapacity_ = 0, stripCapacity_ = 0;
    ParticleBatch batch_;
    std::vector<ParticleBatch::Quad> upload_;
    int drawCalls_ = 0, particles_ = 0, skidSegments_ = 0;
};

}  // namespace sky
