/*
 * Fills one calendar tile from its day and reward and colours it by its state. The owner sets
 * those three fields first, then calls Initialize for the texts and picture and Refresh for the
 * look of the current state. Widgets that are not assigned are skipped.
 */
#include "services/DailyRewardUI.h"

#include <string>

#include "engine/core/GameObject.h"

namespace sky {

void DailyRewardUI::Reflect(TypeBuilder<DailyRewardUI>& t) {
    t.Field("showRewardName", &DailyRewardUI::showRewardName)
        .Field("textDay", &DailyRewardUI::textDay)
        .Field("textReward", &DailyRewardUI::textReward)
        .Field("imageRewardBackground", &DailyRewardUI::imageRewardBackground)
        .Field("imageReward", &DailyRewardUI::imageReward)
        .Field("colorClaim", &DailyRewardUI::colorClaim)
        .Field("Glow", &DailyRewardUI::Glow);
}

void DailyRewardUI::Awake() {
    if (imageReward) colorUnclaimed = imageReward->color;
}

void DailyRewardUI::Initialize() {
    if (textDay) textDay->text = "Day " + std::to_string(day);
    if (textReward) {
        // An amount of 50 with the unit "coins" reads "50 coins" when showRewardName is set and
        // "50" otherwise. Below 1 the unit stands alone, which suits a reward that is not counted.
        if (reward.reward >= 1)
            textReward->text = showRewardName ? std::to_string(reward.reward) + " " + reward.unit
                                              : std::to_string(reward.reward);
        else
            textReward->text = reward.unit;
    }
    if (imageReward) imageReward->sprite = reward.sprite;
}

void DailyRewardUI::Refresh() {
    switch (state) {
        case DailyRewardState::UNCLAIMED_AVAILABLE:
            if (Glow) Glow->SetActive(true);
            break;
        case DailyRewardState::UNCLAIMED_UNAVAILABLE:
            if (imageRewardBackground) imageRewardBackground->color = colorUnclaimed;
            break;
        case DailyRewardState::CLAIMED:
            if (imageRewardBackground) imageRewardBackground->color = colorClaim;
            break;
    }
}

}  // namespace sky
