#include "engine/core/Registry.h"
#include "vehicle/VehicleController.h"

namespace sky {

// Registers the vehicle layer's components with the scene loader; the app calls it at start-up.
void RegisterVehicleComponents() { ComponentRegistry::Global().Add<VehicleController>("VehicleController"); }

}  // namespace sky
