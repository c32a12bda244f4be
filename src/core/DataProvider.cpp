/*
 * Builds the game's fixed catalogues of buses, levels, riders, flags and LEDs in code. Levels and
 * customisation items come from loops that number them from 1 and attach a table row or price,
 * while buses and riders are written out singly. Nothing is cached or shared between calls.
 */
#include "core/DataProvider.h"

#include <array>

namespace sky {
namespace {

struct LevelRow {
    int timeSeconds;
    int maxReward;
};

// Both groups share these rows; the offroad group uses the first ten.
constexpr std::array<LevelRow, 20> kLevelRows{{
    {120, 1000}, {110, 1200}, {110, 1500}, {70, 1500}, {90, 1500},
    {100, 1600}, {90, 1600},  {30, 1600},  {90, 1800}, {90, 1800},
    {120, 1800}, {90, 2000},  {110, 2000}, {100, 2000}, {100, 2000},
    {120, 2000}, {130, 3000}, {110, 3500}, {120, 4000}, {160, 5000},
}};

// The count must not exceed the 20 rows, since the index is unchecked. With "OffLevel" and i = 2
// the record is "3", "OffLevel3", 110 seconds and a reward of 1500.
LevelList BuildLevels(const char* prefix, int count) {
    LevelList list;
    for (int i = 0; i < count; ++i) {
        std::string number = std::to_string(i + 1);
        list.push_back(std::make_shared<LevelItem>(number, prefix + number, i != 0, 0,
                                                   kLevelRows[static_cast<size_t>(i)].timeSeconds,
                                                   kLevelRows[static_cast<size_t>(i)].maxReward));
    }
    return list;
}

// The price array sets the list's length. Only the first item starts unlocked; index 3 of the
// flags becomes "Flag4", locked, at 700.
template <size_t N>
CustomizationList BuildCustomizations(const char* prefix, const std::array<int, N>& prices) {
    CustomizationList list;
    for (size_t i = 0; i < N; ++i) {
        std::string number = std::to_string(i + 1);
        list.push_back(std::make_shared<CustomizationItem>(number, prefix + number, i != 0, prices[i]));
    }
    return list;
}

std::shared_ptr<VehicleItem> Bus(const char* id, const char* name, bool locked, int price, float power,
                                 float suspension, float brakes, float nos) {
    // Upgrades are not offered, but every bus carries the same steps and prices.
    return std::make_shared<VehicleItem>(id, name, locked, price, power, suspension, brakes, nos, 0.05f, 0.06f,
                                         0.05f, 0.05f, 0, 0, 0, 0, 500, 600, 500, 800);
}

}  // namespace

// The bus names become part of the best-time keys, so changing one cuts players off from their
// times.
VehicleList DataProvider::GetVehiclesDataList() {
    return {
        Bus("1", "Bus1", false, 0, 0.4f, 0.3f, 0.3f, 0.4f),
        Bus("2", "Bus2", true, 5000, 0.5f, 0.4f, 0.3f, 0.45f),
        Bus("3", "Bus3", true, 8000, 0.6f, 0.5f, 0.4f, 0.5f),
    };
}

LevelList DataProvider::GetImpossibleTracksLevelsDataList() { return BuildLevels("Level", 20); }

LevelList DataProvider::GetOffroadTracksLevelsDataList() { return BuildLevels("OffLevel", 10); }

BikerList DataProvider::GetBikersDataList() {
    // The riders' names are digits; their keys are "0IsLocked" and "1IsLocked".
    return {
        std::make_shared<BikerItem>("1", "0", false, 0),
        std::make_shared<BikerItem>("2", "1", true, 5000),
    };
}

// The size is spelled out because it cannot be deduced from a braced list. It must match the
// prices: too many fail to compile, too few leave extra flags priced 0.
CustomizationList DataProvider::GetFlagsDataList() {
    return BuildCustomizations<10>("Flag", {0, 500, 600, 700, 800, 900, 1000, 1200, 1400, 1500});
}

CustomizationList DataProvider::GetLedsDataList() {
    return BuildCustomizations<6>("Led", {0, 500, 1000, 1500, 2000, 2500});
}

}  // namespace sky
