#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/time/Task.h"
#include "services/RewardedVideoListeners.h"

namespace sky {

class Text;
struct LevelItem;

// The driving scene's screen: the controls panel, pause, level complete and level failed panels,
// the advert overlay and the no-video message. It carries out the level's outcome (coins, stars,
// the next level's unlock, the game-over count), the advert sequences around the panels, the
// exits, the free and the paid respawn, the link buttons and the controls, camera and headlight
// toggles.
class PlayUI : public Component, public RewardedVideoPlayScreen {
public:
    static inline Ref<PlayUI> Instance;

    Ref<GameObject> MainCamera;
    Ref<GameObject> PlayPanel;
    Ref<GameObject> PausePanel;
    Ref<GameObject> LevelCompletePanel;
    Ref<GameObject> LevelFailPanel;
    Ref<GameObject> ControlsPanel;  // every key and button, opened from the pause panel
    Ref<GameObject> AdPanel;
    Ref<GameObject> NoAdAvailable;
    Ref<GameObject> HeadLightOnGlow;
    Ref<GameObject> SteerImage;
    Ref<GameObject> ArrowImage;
    Ref<Text> CashEarnedText;
    Ref<Text> FailMessageText;  // the level-failed panel's line saying what happened
    // The level-complete panel's times: this run, the best with this bus (or "NEW BEST!"), and,
    // after the last level, the line that the game is done in place of the next-level button.
    Ref<Text> FinishTimeText;
    Ref<Text> BestTimeText;
    Ref<GameObject> NextLevelButton;
    Ref<GameObject> AllTracksDone;
    Ref<Text> AllTracksDoneText;
    int NextLevelIndex = 0;
    bool IsHeadLightOn = false;
    bool IsFpsCamOn = false;
    bool IsSteeringWheel = false;
    bool isLevelFailWatchAdClick = false;  // read through IsLevelFailWatchAdClick()
    // Addresses the link buttons open; set in the scene.
    std::string PrivacyPolicyUrl;
    std::vector<std::string> CrossPromotionUrls;

    static void Reflect(TypeBuilder<PlayUI>& t);

    void Awake() override;
    void Start() override;

    // Outcome.
    void LevelComplete();
    void SaveGameStatusInImpossibleLevels();
    void WaitForComplete();
    Task WaitForAdOnComplete();
    void LevelFail();
    // Sets the level-failed panel's message; empty brings back the scene's own wording.
    void ShowFailReason(const std::string& message);
    Task WaitForAdOnFail();
    // Pause and exits.
    void OnPauseButtonClick();
    // Leaving the window (minimised, sent to the background) pauses a level being driven, at
    // once and without the pause's adverts: the player did not ask for it and is not looking.
    void OnApplicationPause(bool paused) override;
    Task WaitForAdOnPause();
    void OnResumeButtonClick();
    void OnControlsButtonClick();
    void OnControlsBackButtonClick();
    void OnReplayButtonClick();
    void OnGarageButtonClick();
    void OnNextLevelButtonClick();
    // Respawns.
    void OnRespawnButtonClick();
    void OnLevelFailWatchAdClick();
    void RespawnPlayer() override;
    void Nexxxt();
    void NoAdAvailableMsg() override;
    Task NoAdAvailableCo();
    bool IsLevelFailWatchAdClick() const override { return isLevelFailWatchAdClick; }
    // Links.
    void OnRateUsButtonClick();
    void OnShareButtonClick();
    void OnMoreGamesButtonClick();
    void OnPrivacyPolicyButtonClick();
    void OnCrossPromotionButtonClick(int index);
    // Driving controls, cameras and headlights.
    void ChangeControls();
    void OnChangeCameraButtonClicked();
    void OnHeadlightsButtonClicked();

    // Game seconds since the level started; a paused or frozen level does not count on.
    double LevelSeconds() const;

private:
    void SetTimeScale(float s);
    // Stores the run's time as the level's best with this bus when it is one, and fills the
    // panel's time lines; after the last level it swaps the next-level button for the final line.
    void ShowFinishTimes(const LevelItem& level, double seconds);
    // Shows or hides the driving screen, and with it the keyboard and controller driving.
    void ShowDriving(bool on);
    void ClickSound();
    Task RespawnAfterVideo();
    // The loading sequence's interstitial may still be up as the level opens: the level waits,
    // frozen, until it is closed.
    Task HoldWhileAdvertShows();
    // Bumped by every respawn after a failure, so a fail sequence still running from before the
    // respawn cannot freeze the level the player is driving again.
    int failRun_ = 0;
    std::string sceneFailMessage_;
    double levelStart_ = 0.0;
};

}  // namespace sky
