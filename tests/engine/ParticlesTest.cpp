#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Screen.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/ParticleBatch.h"
#include "engine/render/SkidMarks.h"

namespace sky {
namespace {

constexpr double kFrame = 1.0 / 50.0;

class ParticlesTest : public ::testing::Test {
protected:
    Engine engine{EngineOptions{}};
    ParticleEmitter* emitter = nullptr;
    SkidMarks* marks = nullptr;

    void SetUp() override {
        emitter = engine.CreateObject("Smoke")->AddComponent<ParticleEmitter>();
        emitter->maxParticles = 100;
        emitter->lifetime = 1.0f;
        emitter->lifetimeSpread = 0.0f;
        marks = engine.CreateObject("Marks")->AddComponent<SkidMarks>();
        engine.Frame(kFrame);
    }
    void Run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) engine.Frame(kFrame);
    }
};

// However much is asked for, continuously or in bursts, the pool stays within its bound at each
// quality level, lower levels hold and make fewer, and everything is gone a lifetime later.
TEST_F(ParticlesTest, PoolStaysWithinItsBoundAndLowerQualityMakesFewer) {
    int made[3] = {};
    for (int q : {0, 1, 2}) {
        SCOPED_TRACE(q);
        engine.screen().SetQualityLevel(q);
        emitter->Clear();
        emitter->rate = 5000.0f;
        for (int f = 0; f < 30; ++f) {
            emitter->Emit(40.0f, {0, 1, 0}, {0, 1, 0});
            engine.Frame(kFrame);
            ASSERT_LE(static_cast<int>(emitter->particles().size()), emitter->capacity());
        }
        EXPECT_EQ(static_cast<int>(emitter->particles().size()), emitter->capacity()) << "full, not over";
        EXPECT_LE(emitter->capacity(), emitter->maxParticles);
        emitter->rate = 0.0f;
        emitter->Clear();
        made[q] = emitter->Emit(50.0f, {0, 0, 0}, {0, 0, 0});
        Run(1.1);
        EXPECT_TRUE(emitter->particles().empty()) << "outlived their lifetime";
    }
    EXPECT_EQ(made[2], 50);
    EXPECT_LT(made[0], made[1]);
    EXPECT_LT(made[1], made[2]);
    EXPECT_GT(made[0], 0);
    // A trickle below one a call still comes out at its share, carried from call to call.
    engine.screen().SetQualityLevel(0);
    int total = 0;
    for (int i = 0; i < 100; ++i) total += emitter->Emit(0.5f, {0, 0, 0}, {0, 0, 0});
    EXPECT_NEAR(total, static_cast<int>(50 * ParticleEmitter::QualityShare(0)), 1);
}

TEST_F(ParticlesTest, ParticlesMoveGrowAndFadeOverTheirLife) {
    engine.screen().SetQualityLevel(2);
    emitter->spread = 0.0f;
    emitter->drag = 0.0f;
    emitter->gravity = 1.0f;
    emitter->startColor = {1, 1, 1, 0.8f};
    emitter->endColor = {1, 1, 1, 0.0f};
    emitter->Emit(1.0f, {0, 10, 0}, {2, 0, 0});
    ASSERT_EQ(emitter->particles().size(), 1u);
    Run(0.5);
    const Particle& p = emitter->particles()[0];
    EXPECT_NEAR(p.position.x, 1.0f, 0.05f);
    EXPECT_LT(p.position.y, 9.0f) << "falls with the world's gravity";
    EXPECT_GT(emitter->SizeOf(p), emitter->startSize);
    EXPECT_NEAR(emitter->ColorOf(p).a, 0.4f, 0.05f);
    // Paused, they hang where they are.
    engine.time().SetTimeScale(0.0f);
    const glm::vec3 at = p.position;
    Run(0.5);
    EXPECT_EQ(emitter->particles()[0].position, at);
}

// A long slide fills the ring and then reuses its oldest segments: the newest are always there,
// strips do not jump across a lift or a teleport, and every mark fades to nothing.
TEST_F(ParticlesTest, SkidMarksFadeAndTheRingIsRecycled) {
    engine.screen().SetQualityLevel(2);
    marks->maxSegments = 16;
    marks->minLength = 0.5f;
    marks->fadeTime = 4.0f;
    const glm::vec3 up(0, 1, 0);
    for (int i = 0; i <= 40; ++i) marks->Mark(0, {0.0f, 0.0f, static_cast<float>(i)}, up, 1.0f);
    EXPECT_EQ(marks->laid(), 40);
    ASSERT_EQ(marks->segments().size(), 16u);
    float newest = 0.0f;
    for (const auto& s : marks->segments()) newest = std::max(newest, s.to.z);
    EXPECT_EQ(newest, 40.0f);

    marks->Lift(0);
    marks->Mark(0, {5.0f, 0.0f, 40.0f}, up, 1.0f);  // starts a new strip only
    marks->Mark(0, {5.0f, 0.0f, 41.0f}, up, 1.0f);
    marks->Mark(0, {5.0f, 0.0f, 60.0f}, up, 1.0f);  // a jump is no mark
    marks->Mark(0, {5.0f, 0.0f, 60.1f}, up, 1.0f);  // too short to lay
    EXPECT_EQ(marks->laid(), 41);
    for (const auto& s : marks->segments()) EXPECT_LE(glm::length(s.to - s.from), 1.01f);

    ParticleBatch batch;
    ParticleBatch::Gather(engine, batch);
    EXPECT_EQ(batch.strips.size(), 16u * 6u) << "six vertices a segment";
    const float fresh = marks->Opacity(marks->segments()[0]);
    Run(3.0);
    EXPECT_LT(marks->Opacity(marks->segments()[0]), fresh);
    EXPECT_GT(marks->Opacity(marks->segments()[0]), 0.0f);
    Run(1.1);
    for (const auto& s : marks->segments()) EXPECT_EQ(marks->Opacity(s), 0.0f);
    ParticleBatch::Gather(engine, batch);
    EXPECT_TRUE(batch.strips.empty()) << "faded marks are not drawn";
}

// Glowing sparks are drawn apart from the blended smoke; particles of an inactive emitter are not.
TEST_F(ParticlesTest, BatchesSplitGlowFromSmokeAndSkipHiddenEmitters) {
    auto* sparks = engine.CreateObject("Sparks")->AddComponent<ParticleEmitter>();
    sparks->additive = true;
    emitter->Emit(5.0f, {0, 0, 0}, {0, 0, 0});
    sparks->Emit(3.0f, {0, 0, 0}, {0, 0, 0});
    ParticleBatch batch;
    ParticleBatch::Gather(engine, batch);
    EXPECT_EQ(batch.blended.size(), emitter->particles().size());
    EXPECT_EQ(batch.added.size(), sparks->particles().size());
    EXPECT_GT(batch.added.size(), 0u);
    sparks->gameObject().SetActive(false);
    ParticleBatch::Gather(engine, batch);
    EXPECT_TRUE(batch.added.empty());
}

}  // namespace
}  // namespace sky
