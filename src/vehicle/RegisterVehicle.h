#pragma once

namespace sky {

void RegisterVehicleComponents();

}  // namespace sky
