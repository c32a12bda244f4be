#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "services/DailyRewards.h"
#include "services/GameEvent.h"

namespace sky {

// Keeps a stored running total of the prize amounts of every claim made while it is enabled.
// Nothing reads the total; the coins of a claim are paid by the calendar itself.
class IntegrationDailyRewards : public Component {
public:
    static constexpr const char* MY_REWARD_KEY = "MY_REWARD_KEY";

    static void Reflect(TypeBuilder<IntegrationDailyRewards>& t);

    void OnEnable() override;
    void OnDisable() override;
    void OnClaimPrizeDailyRewards(int day);

private:
    Ref<DailyRewards> calendar_;
    GameEvent<int>::Token token_ = 0;
};

}  // namespace sky
