#pragma once
#include <string>
#include <vector>

#include "engine/core/Registry.h"
#include "engine/time/DateTime.h"
#include "services/DailyRewardsCore.h"
#include "services/GameEvent.h"
#include "services/Reward.h"

namespace sky {

// The daily-reward calendar: one claim per day, consecutive days walk through the calendar, a
// missed day or the end of the calendar starts again at day 1. Every claim pays 500 coins.
class DailyRewards : public DailyRewardsCore<DailyRewards> {
public:
    static constexpr const char* LAST_REWARD_TIME = "LastRewardTime";
    static constexpr const char* LAST_REWARD = "LastReward";
    static constexpr const char* DEBUG_TIME = "DebugTime";
    static constexpr const char* FMT = "O";  // the round-trip date-time text
    static constexpr int CLAIM_COINS = 500;
    static constexpr const char* kDefaultObjectName = "DailyRewards";

    std::vector<Reward> rewards;
    DateTime lastRewardTime;
    int availableReward = 0;
    int lastReward = 0;
    bool keepOpen = true;
    GameEvent<int> onClaimPrize;
    TimeSpan debugTime;

    DailyRewards();
    static void Reflect(TypeBuilder<DailyRewards>& t);

    void Start() override;
    void OnApplicationPause(bool paused) override;

    void InitializeTimer();
    void CheckRewards();
    void ClaimPrize();
    // Time left until the next day may be claimed; 0 or less once it may.
    TimeSpan GetTimeDifference() const;
    // The prize of a 1-based day, or null for a day the calendar does not have.
    const Reward* GetReward(int day) const;
    void LoadDebugTime();
    void Reset();
    static std::string GetLastRewardKey() { return LAST_REWARD; }
    static std::string GetLastRewardTimeKey() { return LAST_REWARD_TIME; }
    static std::string GetDebugTimeKey() { return DEBUG_TIME; }
};

}  // namespace sky
