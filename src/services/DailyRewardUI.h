/*
 * Declares the widgets, colours and day data that make up a calendar tile.
 */
#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/DailyRewardState.h"
#include "services/Reward.h"

namespace sky {

// One day's tile in the calendar pop-up.
class DailyRewardUI : public Component {
public:
    // Has no effect for amounts below 1, where the unit is shown either way.
    bool showRewardName = false;
    Ref<Text> textDay;
    Ref<Text> textReward;
    Ref<Image> imageRewardBackground;
    Ref<Image> imageReward;
    Color colorClaim;
    // Not reflected: Awake overwrites it with the reward picture's colour.
    Color colorUnclaimed;
    Ref<GameObject> Glow;
    // Day, reward and state are not reflected either, so code must set them before Initialize and
    // Refresh.
    int day = 0;
    Reward reward;
    DailyRewardState state = DailyRewardState::UNCLAIMED_AVAILABLE;

    static void Reflect(TypeBuilder<DailyRewardUI>& t);

    void Awake() override;
    void Initialize();
    void Refresh();
};

}  // namespace sky
