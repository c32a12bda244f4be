/*
 * Supplies the text of the built-in demo session and switches the autopilot on the player's bus.
 * GameSession parses the text like any other script and routes the runner's autopilot hook to
 * SetAutopilot. That function finds the bus through Player and the route through the active level,
 * and reuses one Autopilot component across switches.
 */
#include "app/Demo.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "gameplay/Autopilot.h"
#include "gameplay/AutopilotPath.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"

namespace sky {

// The order of the steps matters: the autopilot command comes after the wait for the driving
// scene, because SetAutopilot refuses while there is no active player bus.
std::string DemoScript() {
    // Each screenshot is followed by a short wait: the next press would otherwise already show
    // its pressed tint in the captured frame.
    return R"(# The first start: the consent panel waits for a choice.
wait 0.5
screenshot demo-01-consent.png
wait 0.1
press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)
waitfor scene MainMenu 10
wait 1
expect active MenuCanvas/Home true
screenshot demo-02-home.png
wait 0.1
# Home, showroom, level grid: the way a player goes.
press MainMenu.OnMainMenuPlayButtonClicked
wait 1.5
screenshot demo-03-showroom.png
wait 0.1
press MainMenu.OnBusSelectionPlayButtonClicked
wait 1.5
screenshot demo-04-levels.png
wait 0.1
press MainMenu.OnLevelButtonClick(1)
press MainMenu.OnLevelSelectionPlayButtonClicked
# The loading cover shows an interstitial that covers the driving screen until it is closed;
# it may be closed 2 s after it appeared, which is when the driving scene has just loaded.
waitfor scene GamePlay 10
wait 0.5
ad close
wait 0.5
screenshot demo-05-driving.png
wait 0.1
autopilot on
waitfor active PlayCanvas/LevelCompletePanel true 300
# The panel's advert overlay goes after 2 s; no interstitial is loaded again by then, since the
# loading one was closed.
wait 2.5
screenshot demo-06-complete.png
wait 0.1
expect pref Level1EarnedStars 3
expect pref Level2IsLocked 0
)";
}

namespace {

// Returns false in every case, so a caller can set the reason and leave in one statement; error
// may be null.
bool Refuse(std::string* error, const char* why) {
    if (error) *error = why;
    return false;
}

// The path of the level being played: the level manager's active level, else whichever level
// is active in the scene.
AutopilotPath* ActiveLevelPath(Engine& engine) {
    // An index out of range, an empty entry, an inactive level or one without a path each fall
    // through to the search of the scene.
    if (LevelManager* lm = LevelManager::Instance.get()) {
        int i = lm->SelectedLevel;
        if (i >= 0 && i < static_cast<int>(lm->Levels.size()))
            if (GameObject* level = lm->Levels[static_cast<size_t>(i)].get(); level && level->activeInHierarchy())
                if (auto* path = level->GetComponent<AutopilotPath>()) return path;
    }
    return engine.FindObjectOfType<AutopilotPath>();
}

}  // namespace

// Switching off succeeds even if the bus never had a pilot, but both directions need an active
// player.
bool SetAutopilot(Engine& engine, bool on, std::string* error) {
    Player* player = Player::Instance.get();
    if (!player || !player->isActiveAndEnabled()) return Refuse(error, "there is no player bus in this scene");
    GameObject& bus = player->gameObject();
    auto* pilot = bus.GetComponent<Autopilot>();
    // The component is disabled, not removed, so a later switch-on finds it again.
    if (!on) {
        if (pilot) pilot->SetEnabled(false);
        return true;
    }
    // Checked before a pilot is added, so a refusal leaves the bus as it was. A path of one point
    // gives no stretch to drive along.
    AutopilotPath* path = ActiveLevelPath(engine);
    if (!path || path->points.size() < 2) return Refuse(error, "the level has no autopilot path");
    if (!pilot) {
        pilot = bus.AddComponent<Autopilot>();
    } else if (pilot->enabled()) {
        return true;  // already driving; keep where it is along the path
    }
    // The path is set before enabling, for a new pilot and a disabled one alike. Off and then on
    // therefore hands over the path of the level active now.
    pilot->path = Ref<AutopilotPath>(path);
    pilot->SetPath(*path);
    pilot->SetEnabled(true);
    return true;
}

}  // namespace sky
