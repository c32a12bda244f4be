#pragma once
#include "core/BikerItem.h"
#include "core/CustomizationItem.h"
#include "core/LevelItem.h"
#include "core/VehicleItem.h"

namespace sky {

// The built-in catalogues. Every call builds a new list of new records, so the game manager's
// copy is the only one that carries stored progress.
struct DataProvider {
    DataProvider() = delete;
    static VehicleList GetVehiclesDataList();
    static LevelList GetImpossibleTracksLevelsDataList();
    static LevelList GetOffroadTracksLevelsDataList();
    static BikerList GetBikersDataList();
    static CustomizationList GetFlagsDataList();
    static CustomizationList GetLedsDataList();
};

}  // namespace sky
