#pragma once
#include <string>

#include "core/LevelItem.h"
#include "core/VehicleItem.h"

namespace sky {

class PreferenceStore;

// The fastest finish of each level with each bus, kept under keys of their own beside the stored
// progress: the level's Name, the bus's Name and "BestTime" ("Level7Bus2BestTime"), in seconds.
// An absent key, or one holding nothing a finish could take (0, negative, not a number), means
// the level was never finished with that bus; such a value is simply overwritten by the next one.
struct BestTimes {
    BestTimes() = delete;

    static constexpr const char* TAG_BEST_TIME = "BestTime";

    static std::string Key(const LevelItem& level, const VehicleItem& bus);
    // The stored best in seconds, or 0 when there is none.
    static float Get(const PreferenceStore& prefs, const LevelItem& level, const VehicleItem& bus);
    // The best of the level with any bus of the catalogue, or 0.
    static float BestOfAnyBus(const PreferenceStore& prefs, const LevelItem& level, const VehicleList& buses);
    // Stores `seconds` and flushes when it beats the stored best or there is none; true then.
    // A time no finish could take (not above 0, not finite) is refused and changes nothing.
    static bool Record(PreferenceStore& prefs, const LevelItem& level, const VehicleItem& bus, float seconds);

    struct Total {
        float seconds = 0.0f;  // sum of the levels' bests
        int timed = 0;         // how many levels have one
    };
    static Total TotalOfBests(const PreferenceStore& prefs, const LevelList& levels, const VehicleList& buses);

    // "0:42.3", "12:05.0": minutes, seconds and tenths, rounded down to the tenth.
    static std::string Format(float seconds);
};

}  // namespace sky
