#pragma once
#include <charconv>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sky {

// One level of a group. Id is the level's number as text: the driving scene places level Id-1,
// and the completion screen unlocks the level at list position Id.
struct LevelItem {
    std::string Id;
    std::string Name;
    bool IsLocked = false;
    int EarnedStars = 0;
    int TimeSeconds = 0;
    int MaxReward = 0;

    LevelItem() = default;
    LevelItem(std::string id, std::string name, bool isLocked, int earnedStars, int timeSeconds, int maxReward)
        : Id(std::move(id)), Name(std::move(name)), IsLocked(isLocked), EarnedStars(earnedStars),
          TimeSeconds(timeSeconds), MaxReward(maxReward) {}

    // Id read as a number, which is also the list position of the level after this one; 0 when
    // Id is not a whole number.
    int Number() const {
        int n = 0;
        auto [end, ec] = std::from_chars(Id.data(), Id.data() + Id.size(), n);
        return (ec == std::errc() && end == Id.data() + Id.size()) ? n : 0;
    }
};

using LevelList = std::vector<std::shared_ptr<LevelItem>>;

}  // namespace sky
