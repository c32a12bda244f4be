/*
 * Simulates a pool of short-lived particles. Awake derives the random seed from the object's name;
 * each Update then ages and moves the pool, trims it to the current capacity and emits at the
 * steady rate. Emit can also be called directly for bursts, and shares the pool, the fractional
 * carry and the random sequence with the steady rate. ColorOf and SizeOf work out a particle's
 * look from its age, so nothing about fading is stored.
 */
#include "engine/render/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/Screen.h"

namespace sky {

void ParticleEmitter::Reflect(TypeBuilder<ParticleEmitter>& t) {
    t.Field("maxParticles", &ParticleEmitter::maxParticles)
        .Field("rate", &ParticleEmitter::rate)
        .Field("lifetime", &ParticleEmitter::lifetime)
        .Field("lifetimeSpread", &ParticleEmitter::lifetimeSpread)
        .Field("startSize", &ParticleEmitter::startSize)
        .Field("endSize", &ParticleEmitter::endSize)
        .Field("startColor", &ParticleEmitter::startColor)
        .Field("endColor", &ParticleEmitter::endColor)
        .Field("velocity", &ParticleEmitter::velocity)
        .Field("spread", &ParticleEmitter::spread)
        .Field("gravity", &ParticleEmitter::gravity)
        .Field("drag", &ParticleEmitter::drag)
        .Field("additive", &ParticleEmitter::additive);
}

float ParticleEmitter::QualityShare(int quality) {
    if (quality <= 0) return 0.3f;
    if (quality == 1) return 0.65f;
    return 1.0f;
}

// Rounds up, so a small emitter keeps at least one particle at low quality: 5 particles at a share
// of 0.3 give 1.5, hence 2. A negative maximum counts as 0.
int ParticleEmitter::capacity() const {
    const float share = QualityShare(engine().screen().qualityLevel());
    return std::max(0, static_cast<int>(std::ceil(static_cast<float>(std::max(maxParticles, 0)) * share)));
}

// Each emitter on its own sequence, yet the same one every run.
void ParticleEmitter::Awake() {
    for (char c : gameObject().name) seed_ = (seed_ ^ static_cast<uint8_t>(c)) * 16777619u;
    // The xorshift in Random can never leave zero, so a zero seed would give the same number
    // forever.
    if (seed_ == 0) seed_ = 1;
}

float ParticleEmitter::Random() {
    seed_ ^= seed_ << 13;
    seed_ ^= seed_ >> 17;
    seed_ ^= seed_ << 5;
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return static_cast<float>(seed_ >> 8) * (1.0f / 16777216.0f);
}

int ParticleEmitter::Emit(float count, const glm::vec3& position, const glm::vec3& baseVelocity, const glm::vec4& tint) {
    // Written as a negation so that NaN is turned away along with zero and negative counts.
    if (!(count > 0.0f)) return 0;
    // The fraction left over waits for the next call, so low rates still emit: at full quality,
    // two calls with 0.5 make 0 and then 1.
    carry_ += count * QualityShare(engine().screen().qualityLevel());
    const int n = static_cast<int>(carry_);
    carry_ -= static_cast<float>(n);
    // What doesn't fit is dropped, not carried: 5 due with room for 2 makes 2, and no burst
    // follows once room appears.
    const int room = capacity() - static_cast<int>(particles_.size());
    const int made = std::clamp(n, 0, std::max(room, 0));
    const float life = std::max(lifetime, 0.01f);
    for (int i = 0; i < made; ++i) {
        Particle p;
        p.position = position;
        // A random direction inside the unit ball, so the spread looks round, not boxy.
        glm::vec3 d;
        // Points of the cube outside the ball are drawn again; about half pass, so the number of
        // Random calls varies.
        do d = glm::vec3(Random(), Random(), Random()) * 2.0f - 1.0f;
        while (glm::dot(d, d) > 1.0f);
        p.velocity = baseVelocity + d * spread;
        p.tint = tint;
        // A lifetime of 2 with a spread of 0.5 gives 1 to 3 seconds. The floor below keeps life
        // above zero, since ColorOf and SizeOf divide by it.
        p.life = life * (1.0f + lifetimeSpread * (Random() * 2.0f - 1.0f));
        p.life = std::max(p.life, 0.01f);
        particles_.push_back(p);
    }
    emitted_ += made;
    return made;
}

void ParticleEmitter::Update() {
    const float dt = std::max(engine().time().deltaTime(), 0.0f);
    if (dt <= 0.0f) return;
    const glm::vec3 pull = engine().physics().gravity() * gravity;
    // Exponential decay makes the slowing independent of frame rate: two half steps keep the same
    // share of speed as one whole step.
    const float keep = std::exp(-std::max(drag, 0.0f) * dt);
    // Swap-and-pop keeps the pool dense; the draw order does not matter for soft puffs.
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The index stays put, because the particle moved into this slot has not been stepped
            // yet.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        p.velocity = (p.velocity + pull * dt) * keep;
        p.position += p.velocity * dt;
        ++i;
    }
    // Shrink a pool the quality level lowered.
    const auto cap = static_cast<size_t>(capacity());
    if (particles_.size() > cap) particles_.resize(cap);
    // Emitting comes after the loop, so expired particles have already made room and new ones are
    // not moved until the next Update.
    if (rate > 0.0f) {
        const Transform& t = transform();
        Emit(rate * dt, t.position(), t.rotation() * velocity);
    }
}

glm::vec4 ParticleEmitter::ColorOf(const Particle& p) const {
    const float k = std::clamp(p.age / p.life, 0.0f, 1.0f);
    const glm::vec4 a(startColor.r, startColor.g, startColor.b, startColor.a);
    const glm::vec4 b(endColor.r, endColor.g, endColor.b, endColor.a);
    return glm::mix(a, b, k) * p.tint;
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    // Halfway through its life a puff has covered three quarters of its growth: from 1 to 3, it
    // measures 2.5.
    const float k = std::clamp(p.age / p.life, 0.0f, 1.0f);
    // Puffs grow fast at first and then slow, as smoke does.
    return startSize + (endSize - startSize) * (1.0f - (1.0f - k) * (1.0f - k));
}

}  // namespace sky
