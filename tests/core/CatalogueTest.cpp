/*
 * Pins the built-in catalogue that DataProvider hands out: buses, two groups of levels, riders,
 * flags and LEDs. These are the values before any stored progress is applied, so a change in
 * price, name or order shows up here. Names matter beyond display, because stored progress is
 * looked up by them. The last test checks that each call returns records of its own.
 */
#include <gtest/gtest.h>

#include "core/DataProvider.h"

using namespace sky;

TEST(CatalogueTest, BusesCarryTheirBuiltInValues) {
    VehicleList buses = DataProvider::GetVehiclesDataList();
    ASSERT_EQ(buses.size(), 3u);
    struct Row {
        const char* id;
        const char* name;
        bool locked;
        int price;
        float power, suspension, brakes, nos;
    };
    // Only the first bus is open and free. The floats are compared with EXPECT_FLOAT_EQ, which
    // allows for the last bits of rounding.
    const Row rows[] = {{"1", "Bus1", false, 0, 0.4f, 0.3f, 0.3f, 0.4f},
                        {"2", "Bus2", true, 5000, 0.5f, 0.4f, 0.3f, 0.45f},
                        {"3", "Bus3", true, 8000, 0.6f, 0.5f, 0.4f, 0.5f}};
    for (size_t i = 0; i < 3; ++i) {
        const VehicleItem& b = *buses[i];
        EXPECT_EQ(b.Id, rows[i].id);
        EXPECT_EQ(b.Name, rows[i].name);
        EXPECT_EQ(b.IsLocked, rows[i].locked);
        EXPECT_EQ(b.Price, rows[i].price);
        EXPECT_FLOAT_EQ(b.Power, rows[i].power);
        EXPECT_FLOAT_EQ(b.Suspension, rows[i].suspension);
        EXPECT_FLOAT_EQ(b.Brakes, rows[i].brakes);
        EXPECT_FLOAT_EQ(b.Nos, rows[i].nos);
        // The upgrade step and these two upgrade prices are the same for all three buses.
        EXPECT_FLOAT_EQ(b.HandlingUpgradeValue, 0.06f);
        EXPECT_EQ(b.NosUpgradePrice, 800);
        EXPECT_EQ(b.SuspensionUpgradePrice, 600);
    }
}

TEST(CatalogueTest, LevelGroupsShareTheirRowsAndDifferInNames) {
    LevelList levels = DataProvider::GetImpossibleTracksLevelsDataList();
    LevelList offroad = DataProvider::GetOffroadTracksLevelsDataList();
    ASSERT_EQ(levels.size(), 20u);
    ASSERT_EQ(offroad.size(), 10u);
    EXPECT_EQ(levels[7]->TimeSeconds, 30);
    // Indexes count from 0 and names from 1, so index 19 is "Level20".
    EXPECT_EQ(levels[19]->Name, "Level20");
    EXPECT_EQ(levels[19]->Id, "20");
    EXPECT_EQ(levels[19]->MaxReward, 5000);
    EXPECT_EQ(levels[16]->MaxReward, 3000);
    for (size_t i = 0; i < 20; ++i) {
        // The first level alone starts open.
        EXPECT_EQ(levels[i]->IsLocked, i != 0);
        EXPECT_EQ(levels[i]->EarnedStars, 0);
    }
    // The off-road rows repeat the first ten rows of the other group, Id included. Only the name
    // tells the groups apart, so an Id alone does not identify a level.
    for (size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(offroad[i]->Name, "OffLevel" + std::to_string(i + 1));
        EXPECT_EQ(offroad[i]->Id, levels[i]->Id);
        EXPECT_EQ(offroad[i]->IsLocked, levels[i]->IsLocked);
        EXPECT_EQ(offroad[i]->TimeSeconds, levels[i]->TimeSeconds);
        EXPECT_EQ(offroad[i]->MaxReward, levels[i]->MaxReward);
    }
}

TEST(CatalogueTest, RidersFlagsAndLedsInOrder) {
    BikerList riders = DataProvider::GetBikersDataList();
    ASSERT_EQ(riders.size(), 2u);
    // Rider names are digits and run one behind the Ids: name "0" has Id "1". Mixing the two up
    // would pick the neighbouring rider.
    EXPECT_EQ(riders[0]->Name, "0");
    EXPECT_EQ(riders[0]->Id, "1");
    EXPECT_EQ(riders[1]->Name, "1");
    EXPECT_EQ(riders[1]->Price, 5000);
    CustomizationList flags = DataProvider::GetFlagsDataList();
    ASSERT_EQ(flags.size(), 10u);
    EXPECT_EQ(flags[9]->Name, "Flag10");
    EXPECT_EQ(flags[9]->Price, 1500);
    EXPECT_FALSE(flags[0]->IsLocked);
    EXPECT_TRUE(flags[1]->IsLocked);
    CustomizationList leds = DataProvider::GetLedsDataList();
    ASSERT_EQ(leds.size(), 6u);
    EXPECT_EQ(leds[5]->Name, "Led6");
    EXPECT_EQ(leds[5]->Price, 2500);
}

TEST(CatalogueTest, EveryCallBuildsItsOwnRecords) {
    VehicleList a = DataProvider::GetVehiclesDataList();
    VehicleList b = DataProvider::GetVehiclesDataList();
    // The records are held by pointer, so equal addresses would mean that two lists share one bus.
    EXPECT_NE(a[1].get(), b[1].get());
    // Unlocking a bus in one list must leave it locked in the other.
    a[1]->IsLocked = false;
    EXPECT_TRUE(b[1]->IsLocked);
}
