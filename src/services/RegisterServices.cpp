/*
 * Ties each component type of this layer to a text name in the global registry, from which the
 * scene loader can create it.
 */
#include "engine/core/Registry.h"
#include "services/AdsManager.h"
#include "services/DailyRewardUI.h"
#include "services/DailyRewards.h"
#include "services/DailyRewardsInterface.h"
#include "services/FeedbackMoreGamesGenericShareManager.h"
#include "services/IntegrationDailyRewards.h"

namespace sky {

// Registers this layer's components with the scene loader.
void RegisterServicesComponents() {
    auto& registry = ComponentRegistry::Global();
    // The string is the key, separate from the C++ type name; a new component in this layer needs
    // its own line here.
    registry.Add<AdsManager>("AdsManager");
    registry.Add<FeedbackMoreGamesGenericShareManager>("FeedbackMoreGamesGenericShareManager");
    registry.Add<DailyRewards>("DailyRewards");
    registry.Add<DailyRewardsInterface>("DailyRewardsInterface");
    registry.Add<DailyRewardUI>("DailyRewardUI");
    registry.Add<IntegrationDailyRewards>("IntegrationDailyRewards");
}

}  // namespace sky
