#include "app/Demo.h"

#include "engine/core/Engine.h"

namespace sky {

std::string DemoScript() {
    return R"(# The first start: consent, then the menu.
wait 0.5
screenshot demo-01-consent.png
press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)
waitfor scene MainMenu 10
wait 1
screenshot demo-02-home.png
press MainMenu.OnMainMenuPlayButtonClicked
wait 1.5
screenshot demo-03-showroom.png
press MainMenu.OnBusSelectionPlayButtonClicked
wait 1.5
screenshot demo-04-levels.png
press MainMenu.OnLevelButtonClick(1)
press MainMenu.OnLevelSelectionPlayButtonClicked
waitfor scene GamePlay 10
wait 1
screenshot demo-05-driving.png
autopilot on
waitfor active PlayCanvas/LevelCompletePanel true 200
wait 1
screenshot demo-06-complete.png
expect pref Level2IsLocked 0
)";
}

bool SetAutopilot(Engine&, bool, std::string* error) {
    if (error) *error = "there is no autopilot yet";
    return false;
}

}  // namespace sky
