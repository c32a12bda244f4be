#include "engine/core/Registry.h"

namespace sky {

void RegisterPhysicsComponents();
void RegisterUiComponents();
void RegisterAudioComponents();
void RegisterRenderComponents();
void RegisterTweenComponents();

void RegisterEngineComponents() {
    RegisterPhysicsComponents();
    RegisterUiComponents();
    RegisterAudioComponents();
    RegisterRenderComponents();
    RegisterTweenComponents();
}

}  // namespace sky
