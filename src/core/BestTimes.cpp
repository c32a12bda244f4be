/*
 * Turns finish times into stored records, reads them back and formats them for display. Key gives
 * each pairing of level and bus its own entry, and the other lookups reach the store through Get,
 * which turns unusable values into 0. That 0 then means "no time" in the comparisons and the
 * total.
 */
#include "core/BestTimes.h"

#include <cmath>
#include <cstdio>

#include "engine/platform/PreferenceStore.h"

namespace sky {

namespace {
bool Usable(float seconds) { return std::isfinite(seconds) && seconds > 0.0f; }
}  // namespace

// Built from the names, not the ids, so renaming a level or bus leaves its old times unreachable.
std::string BestTimes::Key(const LevelItem& level, const VehicleItem& bus) {
    return level.Name + bus.Name + TAG_BEST_TIME;
}

float BestTimes::Get(const PreferenceStore& prefs, const LevelItem& level, const VehicleItem& bus) {
    float stored = prefs.GetFloat(Key(level, bus), 0.0f);
    return Usable(stored) ? stored : 0.0f;
}

float BestTimes::BestOfAnyBus(const PreferenceStore& prefs, const LevelItem& level, const VehicleList& buses) {
    float best = 0.0f;
    for (const auto& bus : buses) {
        if (!bus) continue;
        float t = Get(prefs, level, *bus);
        // A best of 0 means nothing found yet; without that test no time could ever be smaller.
        if (t > 0.0f && (best == 0.0f || t < best)) best = t;
    }
    return best;
}

bool BestTimes::Record(PreferenceStore& prefs, const LevelItem& level, const VehicleItem& bus, float seconds) {
    if (!Usable(seconds)) return false;
    float best = Get(prefs, level, bus);
    // A tie counts as no improvement, so nothing is written.
    if (best > 0.0f && seconds >= best) return false;
    prefs.SetFloat(Key(level, bus), seconds);
    prefs.Save();
    return true;
}

BestTimes::Total BestTimes::TotalOfBests(const PreferenceStore& prefs, const LevelList& levels,
                                         const VehicleList& buses) {
    Total total;
    for (const auto& level : levels) {
        if (!level) continue;
        float t = BestOfAnyBus(prefs, *level, buses);
        if (t <= 0.0f) continue;
        total.seconds += t;
        ++total.timed;
    }
    return total;
}

std::string BestTimes::Format(float seconds) {
    if (!Usable(seconds)) seconds = 0.0f;
    // Whole tenths first, so 59.97 reads 0:59.9 and never 0:60.0; the nudge keeps a float such as
    // 42.3f (42.29999...) on its own tenth.
    long long tenths = static_cast<long long>(std::floor(static_cast<double>(seconds) * 10.0 + 1e-4));
    // 83.4 seconds gives 834 tenths: 1 minute, rest 234, printed as "1:23.4".
    long long minutes = tenths / 600;
    long long rest = tenths % 600;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%lld:%02lld.%lld", minutes, rest / 10, rest % 10);
    return buf;
}

}  // namespace sky
