#include "core/GameManager.h"
#include "core/SoundManager.h"
#include "engine/core/Registry.h"

namespace sky {

// Registers this layer's components with the scene loader.
void RegisterCoreComponents() {
    auto& registry = ComponentRegistry::Global();
    registry.Add<GameManager>("GameManager");
    registry.Add<SoundManager>("SoundManager");
}

}  // namespace sky
