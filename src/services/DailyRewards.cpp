/*
 * Works out which day's reward is due and records claims, using the last claimed day and its time
 * from the preference store. InitializeTimer obtains the date, then the debug offset, and only
 * then lets CheckRewards set availableReward, where 0 means nothing is due and other values are a
 * day counted from 1. ClaimPrize announces, stores and pays, then checks again. Comparisons use
 * the current time plus debugTime, so the offset moves the whole calendar.
 */
#include "services/DailyRewards.h"

#include <cmath>
#include <cstdint>

#include "core/GameManager.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace sky {

DailyRewards::DailyRewards() {
    isSingleton = true;
    maxRetries = 3;
}

void DailyRewards::Reflect(TypeBuilder<DailyRewards>& t) {
    t.Custom(
         "rewards", "list of rewards",
         [](DailyRewards& c, const Json& j, LoadContext&) {
             if (!j.is_array()) throw FieldError("expected a list of {unit, reward, sprite}, got " + j.dump());
             // Collected in a local list and moved in at the end, so a bad entry throws without
             // leaving half a calendar in the component.
             std::vector<Reward> list;
             for (auto& e : j) {
                 if (!e.is_object()) throw FieldError("expected {unit, reward, sprite}, got " + e.dump());
                 Reward r;
                 for (auto& [key, value] : e.items()) {
                     // Key and type are tested together, so a known key with a value of the wrong
                     // type ends in the same error as an unknown key.
                     if (key == "unit" && value.is_string())
                         r.unit = value.get<std::string>();
                     else if (key == "reward" && value.is_number_integer())
                         r.reward = value.get<int>();
                     else if (key == "sprite" && value.is_string())
                         r.sprite = value.get<std::string>();
                     else
                         throw FieldError("reward entry: unknown or mistyped \"" + key + "\": " + value.dump());
                 }
                 list.push_back(std::move(r));
             }
             c.rewards = std::move(list);
         },
         [](DailyRewards& d, const DailyRewards& s, const CloneMap&) { d.rewards = s.rewards; })
        .Field("keepOpen", &DailyRewards::keepOpen)
        .Field("isSingleton", &DailyRewards::isSingleton);
}

void DailyRewards::Start() {
    if (!IsRegistered()) return;
    InitializeTimer();
}

void DailyRewards::OnApplicationPause(bool paused) {
    // Until the date has been obtained there is no time to compare against.
    if (!isInitialized) return;
    // Time has passed while the game was in the background, so the clock is brought up to date
    // before the check.
    if (!paused) RefreshTime();
    CheckRewards();
}

void DailyRewards::InitializeTimer() {
    InitializeDate();
    if (!isErrorConnect) {
        LoadDebugTime();
        CheckRewards();
        // Raised after CheckRewards, so listeners can already read which day is due.
        onInitialize.Raise(false, "");
    } else {
        onInitialize.Raise(true, errorMessage);
    }
}

void DailyRewards::LoadDebugTime() {
    debugTime = TimeSpan::FromHours(engine().prefs().GetInt(DEBUG_TIME, 0));
}

void DailyRewards::CheckRewards() {
    PreferenceStore& prefs = engine().prefs();
    std::string stored = prefs.GetString(LAST_REWARD_TIME);
    lastReward = prefs.GetInt(LAST_REWARD, 0);
    if (stored.empty()) {
        availableReward = 1;
        return;
    }
    auto parsed = DateTime::ParseRoundTrip(stored);
    if (!parsed) {
        // Only the claim writes this key; text it cannot read is treated as no claim at all,
        // rather than locking the calendar for good.
        Log("daily rewards: stored " + std::string(LAST_REWARD_TIME) + " \"" + Abbreviate(stored) +
            "\" is not a date-time; treating it as no claim yet");
        availableReward = 1;
        lastReward = 0;
        return;
    }
    lastRewardTime = *parsed;
    DateTime adjusted = now + debugTime;
    double hours = (adjusted - lastRewardTime).TotalHours();
    Log(" Last claim was " + std::to_string(static_cast<int64_t>(hours)) + " hours ago.");

    // A claim time ahead of the clock means the clock was set back since: nothing is due until a
    // day after that time, or setting the date back and forth would pay out on every start.
    int64_t days = hours < 0 ? 0 : static_cast<int64_t>(hours / 24.0);
    int calendarDays = static_cast<int>(rewards.size());
    // Whole days are cut off, not rounded: 23.9 hours gives 0 and nothing is due, 24 to just under
    // 48 gives 1 and the run goes on, and from 48 the run starts over at day 1.
    if (days == 0) {
        availableReward = 0;
    } else if (days == 1) {
        // A stored day beyond the calendar (a calendar shortened since) also ends the run.
        if (lastReward >= calendarDays || lastReward < 0) {
            availableReward = 1;
            lastReward = 0;
        } else {
            availableReward = lastReward + 1;
            Log(" Player can claim prize " + std::to_string(availableReward));
        }
    } else {
        availableReward = 1;
        lastReward = 0;
        Log(" Prize reset ");
    }
}

void DailyRewards::ClaimPrize() {
    if (availableReward >= 1) {
        // Copied so that the day announced is also the day stored, even if a listener causes
        // another check in between.
        int day = availableReward;
        onClaimPrize.Raise(day);
        const Reward* prize = GetReward(day);
        Log(" Reward [" + (prize ? prize->ToString() : std::string()) + "] Claimed!");
        PreferenceStore& prefs = engine().prefs();
        prefs.SetInt(LAST_REWARD, day);
        // Stored with the offset included, because CheckRewards compares it with a time that
        // includes it too.
        prefs.SetString(LAST_REWARD_TIME, (now + debugTime).ToRoundTrip());
        prefs.SetInt(DEBUG_TIME, static_cast<int>(debugTime.TotalHours()));
        if (GameManager* gm = GameManager::Instance()) {
            gm->UpdateCurrencyStatus(CLAIM_COINS);
        } else {
            Log("daily rewards: no game manager to pay the claim to");
            prefs.Save();
        }
    } else if (availableReward == 0) {
        Log("Error! The player is trying to claim the same reward twice.");
    }
    // The claim just stored is 0 days old, so this sets availableReward to 0 and a second claim
    // takes the other branch.
    CheckRewards();
}

TimeSpan DailyRewards::GetTimeDifference() const {
    // Time left until 24 hours after the last claim. Claimed at 10:00 and asked at 16:00 with no
    // offset: -6 + 24 = 18 hours. The result is negative once that moment has passed.
    return (lastRewardTime - now) - debugTime + TimeSpan::FromHours(24);
}

const Reward* DailyRewards::GetReward(int day) const {
    // Days count from 1, so 0 and anything past the list give null. The pointer refers into
    // rewards and is valid only until that list is replaced.
    if (day < 1 || day > static_cast<int>(rewards.size())) return nullptr;
    return &rewards[static_cast<size_t>(day - 1)];
}

void DailyRewards::Reset() {
    PreferenceStore& prefs = engine().prefs();
    // Clears only the stored values; the fields in memory keep theirs until CheckRewards and
    // LoadDebugTime run again.
    prefs.DeleteKey(LAST_REWARD);
    prefs.DeleteKey(LAST_REWARD_TIME);
    prefs.DeleteKey(DEBUG_TIME);
}

}  // namespace sky
