#include "engine/core/Registry.h"

namespace sky {

// Registers this layer's components with the scene loader.
void RegisterServicesComponents() {}

}  // namespace sky
