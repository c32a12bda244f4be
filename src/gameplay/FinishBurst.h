#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/time/Task.h"

namespace sky {

class ParticleEmitter;

// The celebration at the finish: a few bursts of bright confetti thrown up over the bus, one after
// another, falling back slowly. The confetti's emitter is made at creation under "Effects".
class FinishBurst : public Component {
public:
    int bursts = 3;
    float interval = 0.45f;  // seconds between bursts
    float perBurst = 140.0f;  // pieces in each
    float height = 3.0f;     // metres above the bus where they burst
    float speed = 9.0f;      // m/s they fly out at

    static void Reflect(TypeBuilder<FinishBurst>& t);

    void Play();
    ParticleEmitter* confetti() const { return confetti_.get(); }
    int played() const { return played_; }

    void Awake() override;

private:
    Task Bursts();
    Ref<ParticleEmitter> confetti_;
    int played_ = 0;
};

}  // namespace sky
