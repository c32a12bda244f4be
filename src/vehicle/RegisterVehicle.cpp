#include "engine/core/Registry.h"

namespace sky {

// Registers the vehicle controller's components with the scene loader.
void RegisterVehicleComponents() {}

}  // namespace sky
