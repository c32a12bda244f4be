/*
 * Listens for claims between OnEnable and OnDisable, turns the claimed day into its prize through
 * the calendar, then logs the prize and adds its amount to a stored number.
 */
#include "services/IntegrationDailyRewards.h"

#include "core/GameUtils.h"

#include <string>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace sky {

void IntegrationDailyRewards::Reflect(TypeBuilder<IntegrationDailyRewards>&) {}

void IntegrationDailyRewards::OnEnable() {
    // Already subscribed; a second handler would count each claim twice.
    if (calendar_) return;
    DailyRewards* calendar = DailyRewards::Instance();
    if (!calendar) return;
    token_ = calendar->onClaimPrize.Add([this](int day) { OnClaimPrizeDailyRewards(day); });
    calendar_ = calendar;
}

void IntegrationDailyRewards::OnDisable() {
    if (DailyRewards* calendar = calendar_.get()) calendar->onClaimPrize.Remove(token_);
    calendar_.reset();
}

void IntegrationDailyRewards::OnClaimPrizeDailyRewards(int day) {
    DailyRewards* calendar = calendar_.get();
    if (!calendar) calendar = DailyRewards::Instance();
    const Reward* prize = calendar ? calendar->GetReward(day) : nullptr;
    if (!prize) return;
    Log(prize->unit);
    Log(std::to_string(prize->reward));
    PreferenceStore& prefs = engine().prefs();
    // A missing key counts as 0, so a first prize of 50 stores 50 and a following 20 makes it 70.
    prefs.SetInt(MY_REWARD_KEY, SaturatingAdd(prefs.GetInt(MY_REWARD_KEY, 0), prize->reward));
    prefs.Save();
}

}  // namespace sky
