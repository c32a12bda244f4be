#pragma once
#include <cstdint>
#include <vector>
#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// One puff of smoke, spark or drop, in world space.
struct Particle {
    glm::vec3 position{0.0f};
    glm::vec3 velocity{0.0f};
    glm::vec4 tint{1.0f};  // multiplies the emitter's colour over the whole life
    float age = 0.0f;
    float life = 1.0f;
};

// A bounded pool of particles simulated on the CPU in scaled time (they hang in the air while the
// game is paused and drift slowly in the finish's slow motion), drawn by the renderer as soft,
// camera-facing quads. Emitted particles are world-space: moving the emitter does not drag the
// ones already out. The pool holds at most `maxParticles` at the highest quality and a share of it
// below, and every emission is scaled by the same share, so quality 0 makes fewer; once the pool
// is full, new ones are dropped rather than older ones cut short, so a trail never flickers.
class ParticleEmitter : public Component {
public:
    int maxParticles = 256;
    float rate = 0.0f;             // per second from this object's position, on top of Emit
    float lifetime = 1.5f;         // seconds
    float lifetimeSpread = 0.3f;   // share of the lifetime each particle varies by
    float startSize = 0.4f;        // metres across when born
    float endSize = 1.5f;          // and when gone
    Color startColor{1, 1, 1, 0.6f};
    Color endColor{1, 1, 1, 0.0f};
    glm::vec3 velocity{0.0f, 1.0f, 0.0f};  // of the continuous emission, in this object's axes
    float spread = 0.5f;           // m/s of random velocity added to each particle
    float gravity = 0.0f;          // share of the world's pull (negative rises, like warm smoke)
    float drag = 0.5f;             // share of its speed a particle loses per second
    bool additive = false;         // glows: added to what is behind, unlit (sparks)

    static void Reflect(TypeBuilder<ParticleEmitter>& t);

    // Adds `count` particles (times the quality's share; a fraction carries to the next call) at
    // `position` moving at `baseVelocity` plus the random spread. Returns how many were made.
    int Emit(float count, const glm::vec3& position, const glm::vec3& baseVelocity, const glm::vec4& tint = glm::vec4(1.0f));
    // Drops every particle at once (a respawn).
    void Clear() { particles_.clear(); }

    const std::vector<Particle>& particles() const { return particles_; }
    // The pool's bound at the current quality level.
    int capacity() const;
    // The share of particles a quality level makes (0, 1, 2).
    static float QualityShare(int quality);
    // Colour and size a particle has now (for the renderer).
    glm::vec4 ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;
    int emitted() const { return emitted_; }

    void Awake() override;
    void Update() override;

private:
    float Random();  // 0..1, the emitter's own sequence, so runs repeat exactly
    std::vector<Particle> particles_;
    float carry_ = 0.0f;
    uint32_t seed_ = 0x9E3779B9u;
    int emitted_ = 0;
};

}  // namespace sky
