#include "engine/core/Registry.h"

namespace sky {

// Registers this folder's components with the scene loader.
void RegisterUiComponents() {}

}  // namespace sky
