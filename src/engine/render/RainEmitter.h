#pragma once
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Rain falling around the camera while this component's object is active. The emitter usually
// rides on the bus; the drops are drawn around whichever camera is looking, so they never run out.
class RainEmitter : public Component {
public:
    float density = 2.0f;      // drops per square metre of ground at medium quality
    float radius = 18.0f;      // metres around the camera
    float fallSpeed = 14.0f;   // metres per second
    float streakLength = 0.6f; // metres

    static void Reflect(TypeBuilder<RainEmitter>& t);
};

}  // namespace sky
