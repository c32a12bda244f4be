#pragma once
#include <string>

namespace sky {

// One calendar day's prize as the scene describes it. The amount is for show: every claim pays
// the same coins whatever the day.
struct Reward {
    std::string unit;
    int reward = 0;       // 0 or less: a prize without an amount
    std::string sprite;   // picture drawn on the tile

    // "500 coins", or the unit alone for a prize without an amount.
    std::string ToString() const { return reward > 0 ? std::to_string(reward) + " " + unit : unit; }
};

}  // namespace sky
