/*
 * Adds the vehicle component types to the global component registry, each under a name equal to
 * its class name.
 */
#include "engine/core/Registry.h"
#include "vehicle/CockpitGauges.h"
#include "vehicle/ControlButton.h"
#include "vehicle/DrivingControls.h"
#include "vehicle/ShowWithDrivingControls.h"
#include "vehicle/SteeringWheel.h"
#include "vehicle/SuspensionBody.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleLamps.h"
#include "vehicle/VehicleEffects.h"
#include "vehicle/VehicleSounds.h"

namespace sky {

// Registers the vehicle layer's components with the scene loader; the app calls it at start-up.
void RegisterVehicleComponents() {
    auto& r = ComponentRegistry::Global();
    // The string is independent of the C++ type: renaming a class does not change the name it is
    // registered under, and a new component of this layer needs its own line here.
    r.Add<VehicleController>("VehicleController");
    r.Add<ControlButton>("ControlButton");
    r.Add<SteeringWheel>("SteeringWheel");
    r.Add<CockpitGauges>("CockpitGauges");
    r.Add<DrivingControls>("DrivingControls");
    r.Add<ShowWithDrivingControls>("ShowWithDrivingControls");
    r.Add<VehicleLamps>("VehicleLamps");
    r.Add<VehicleSounds>("VehicleSounds");
    r.Add<SuspensionBody>("SuspensionBody");
    r.Add<VehicleEffects>("VehicleEffects");
}

}  // namespace sky
