/*
 * Throws confetti above the object it sits on. Awake finds or makes the emitter and keeps a Ref to
 * it; Play starts a coroutine that emits the bursts one by one and waits between them without
 * holding up the frame. Awake has to come before Play, since without an emitter the coroutine only
 * waits.
 */
#include "gameplay/FinishBurst.h"

#include <iterator>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/ParticleEmitter.h"
#include "vehicle/VehicleParts.h"

namespace sky {
namespace {

// The livery colours of a party.
constexpr glm::vec4 kPalette[] = {
    {1.0f, 0.25f, 0.2f, 1.0f}, {1.0f, 0.85f, 0.15f, 1.0f}, {0.2f, 0.8f, 0.35f, 1.0f},
    {0.25f, 0.55f, 1.0f, 1.0f}, {0.95f, 0.4f, 0.9f, 1.0f},
};

}  // namespace

void FinishBurst::Reflect(TypeBuilder<FinishBurst>& t) {
    t.Field("bursts", &FinishBurst::bursts)
        .Field("interval", &FinishBurst::interval)
        .Field("perBurst", &FinishBurst::perBurst)
        .Field("height", &FinishBurst::height)
        .Field("speed", &FinishBurst::speed);
}

void FinishBurst::Awake() {
    GameObject& o = VehicleParts::Object(engine(), gameObject(), VehicleParts::kEffects, "Finish Burst");
    ParticleEmitter* e = o.GetComponent<ParticleEmitter>();
    // An emitter that is already there keeps its own settings.
    if (!e) {
        e = o.AddComponent<ParticleEmitter>();
        // Room for all the default bursts at once: 3 * 140 = 420 pieces.
        e->maxParticles = 600;
        e->lifetime = 3.0f;
        e->lifetimeSpread = 0.35f;
        e->startSize = 0.6f;
        e->endSize = 0.45f;
        e->startColor = {1.0f, 1.0f, 1.0f, 1.0f};
        e->endColor = {1.0f, 1.0f, 1.0f, 0.0f};
        e->gravity = 0.25f;
        e->drag = 1.1f;
    }
    confetti_ = Ref<ParticleEmitter>(e);
}

void FinishBurst::Play() {
    ++played_;
    StartCoroutine(Bursts());
}

// Each burst over the bus where it is by then, as it rolls on under the finish camera.
Task FinishBurst::Bursts() {
    for (int b = 0; b < bursts; ++b) {
        // Looked up again for each burst, as the emitter may be gone after a wait.
        if (ParticleEmitter* e = confetti_.get()) {
            e->spread = speed;
            // Each burst goes 0.6 higher than the last: 3.0, 3.6 and 4.2 by default.
            const glm::vec3 centre = transform().position() + glm::vec3(0.0f, height + 0.6f * static_cast<float>(b), 0.0f);
            // An equal share per colour: 140 / 5 = 28 pieces.
            const float share = perBurst / static_cast<float>(std::size(kPalette));
            for (const glm::vec4& c : kPalette) e->Emit(share, centre, glm::vec3(0.0f, speed * 0.6f, 0.0f), c);
        }
        co_await Wait(interval);
    }
}

}  // namespace sky
