/*
 * Exposes the four rain settings by name through the type builder, each tied to its member.
 */
#include "engine/render/RainEmitter.h"

namespace sky {

void RainEmitter::Reflect(TypeBuilder<RainEmitter>& t) {
    t.Field("density", &RainEmitter::density)
        .Field("radius", &RainEmitter::radius)
        .Field("fallSpeed", &RainEmitter::fallSpeed)
        .Field("streakLength", &RainEmitter::streakLength);
}

}  // namespace sky
