/*
 * Holds the pop-up's scene references together with its own state: the calendar it shows, the
 * tiles it has built, and the subscription that links the two while the component is enabled.
 */
#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "services/DailyRewardUI.h"
#include "services/DailyRewards.h"
#include "services/GameEvent.h"

namespace sky {

// The calendar pop-up: one tile a day, the claim button, the prize panel and the countdown.
class DailyRewardsInterface : public Component {
public:
    Ref<Canvas> canvas;
    Ref<GameObject> dailyRewardPrefab;  // the tile template, a scene object with a DailyRewardUI
    bool isDebug = false;
    Ref<GameObject> panelReward;
    Ref<Text> textReward;
    Ref<Button> buttonCloseReward;
    Ref<Image> imageReward;
    Ref<Button> buttonClaim;
    Ref<Text> textTimeDue;
    Ref<GridLayout> dailyRewardsGroup;
    Ref<ScrollView> scrollRect;
    // True while a day is due, which stops the countdown; UpdateUI recomputes it from the tiles.
    bool readyToClaim = false;
    // Filled in day order by InitializeDailyRewardsUI; an entry whose tile is gone reads as null
    // and is skipped.
    std::vector<Ref<DailyRewardUI>> dailyRewardsUI;
    Ref<DailyRewards> dailyRewards;

    static void Reflect(TypeBuilder<DailyRewardsInterface>& t);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

    void InitializeDailyRewardsUI();
    void UpdateUI();
    void SnapToReward();
    void CheckTimeDifference();
    void OnClaimPrize(int day);
    void OnInitialize(bool error, std::string errorMessage);

private:
    void ShowCanvas(bool show);

    // The calendar that issued the two tokens below; empty means not subscribed.
    Ref<DailyRewards> subscribedTo_;
    // GameEvent numbers its tokens from 1, so 0 matches no subscription.
    GameEvent<int>::Token claimToken_ = 0;
    GameEvent<bool, std::string>::Token initToken_ = 0;
};

}  // namespace sky
