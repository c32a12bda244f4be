/*
 * Puts the registration of every component group behind one call; a new group needs both a
 * declaration and a call here.
 */
#include "engine/core/Registry.h"

namespace sky {

void RegisterPhysicsComponents();
void RegisterUiComponents();
void RegisterAudioComponents();
void RegisterRenderComponents();
void RegisterTweenComponents();
void RegisterSceneComponents();

void RegisterEngineComponents() {
    RegisterPhysicsComponents();
    RegisterUiComponents();
    RegisterAudioComponents();
    RegisterRenderComponents();
    RegisterTweenComponents();
    RegisterSceneComponents();
}

}  // namespace sky
