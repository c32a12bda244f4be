#include "engine/audio/Source.h"
#include "engine/core/Registry.h"

namespace sky {

// Registers this folder's components with the scene loader.
void RegisterAudioComponents() { ComponentRegistry::Global().Add<Source>("AudioSource"); }

}  // namespace sky
