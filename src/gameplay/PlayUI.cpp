/*
 * Runs the driving scene's panels and buttons: pausing, finishing, failing, respawning and
 * leaving. Each flow hides the driving controls through ShowDriving, shows its own panel and sets
 * the global time scale, which is 1 while driving, 0 when paused or failed and 0.5 after a finish.
 * Several flows are coroutines that wait around adverts, so the game may have moved on when they
 * wake. They guard against that with GameManager's IsGameEnded and the counter failRun_. Whatever
 * puts the player back on the road must also restore the time scale and the controls.
 */
#include "gameplay/PlayUI.h"

#include <string>

#include "core/BestTimes.h"
#include "core/GameManager.h"
#include "core/GameUtils.h"
#include "core/SoundManager.h"
#include "engine/audio/Source.h"
#include "engine/core/Engine.h"
#include "engine/physics/RigidBody.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Text.h"
#include "gameplay/LevelManager.h"
#include "gameplay/Player.h"
#include "services/AdsManager.h"
#include "services/FeedbackMoreGamesGenericShareManager.h"
#include "vehicle/ControlStyle.h"
#include "vehicle/VehicleController.h"

namespace sky {

void PlayUI::Reflect(TypeBuilder<PlayUI>& t) {
    t.Field("MainCamera", &PlayUI::MainCamera)
        .Field("PlayPanel", &PlayUI::PlayPanel)
        .Field("PausePanel", &PlayUI::PausePanel)
        .Field("LevelCompletePanel", &PlayUI::LevelCompletePanel)
        .Field("LevelFailPanel", &PlayUI::LevelFailPanel)
        .Field("ControlsPanel", &PlayUI::ControlsPanel)
        .Field("AdPanel", &PlayUI::AdPanel)
        .Field("NoAdAvailable", &PlayUI::NoAdAvailable)
        .Field("HeadLightOnGlow", &PlayUI::HeadLightOnGlow)
        .Field("SteerImage", &PlayUI::SteerImage)
        .Field("ArrowImage", &PlayUI::ArrowImage)
        .Field("CashEarnedText", &PlayUI::CashEarnedText)
        .Field("FailMessageText", &PlayUI::FailMessageText)
        .Field("FinishTimeText", &PlayUI::FinishTimeText)
        .Field("BestTimeText", &PlayUI::BestTimeText)
        .Field("NextLevelButton", &PlayUI::NextLevelButton)
        .Field("AllTracksDone", &PlayUI::AllTracksDone)
        .Field("AllTracksDoneText", &PlayUI::AllTracksDoneText)
        .Field("PrivacyPolicyUrl", &PlayUI::PrivacyPolicyUrl)
        .Field("CrossPromotionUrls", &PlayUI::CrossPromotionUrls);
    // The strings are separate from the method names, so renaming a method does not change the
    // name a button is bound by.
    t.Handler("OnPauseButtonClick", &PlayUI::OnPauseButtonClick)
        .Handler("OnResumeButtonClick", &PlayUI::OnResumeButtonClick)
        .Handler("OnControlsButtonClick", &PlayUI::OnControlsButtonClick)
        .Handler("OnControlsBackButtonClick", &PlayUI::OnControlsBackButtonClick)
        .Handler("OnReplayButtonClick", &PlayUI::OnReplayButtonClick)
        .Handler("OnGarageButtonClick", &PlayUI::OnGarageButtonClick)
        .Handler("OnNextLevelButtonClick", &PlayUI::OnNextLevelButtonClick)
        .Handler("OnRespawnButtonClick", &PlayUI::OnRespawnButtonClick)
        .Handler("OnLevelFailWatchAdClick", &PlayUI::OnLevelFailWatchAdClick)
        .Handler("OnRateUsButtonClick", &PlayUI::OnRateUsButtonClick)
        .Handler("OnShareButtonClick", &PlayUI::OnShareButtonClick)
        .Handler("OnMoreGamesButtonClick", &PlayUI::OnMoreGamesButtonClick)
        .Handler("OnPrivacyPolicyButtonClick", &PlayUI::OnPrivacyPolicyButtonClick)
        .Handler("OnCrossPromotionButtonClick", &PlayUI::OnCrossPromotionButtonClick)
        .Handler("ChangeControls", &PlayUI::ChangeControls)
        .Handler("OnChangeCameraButtonClicked", &PlayUI::OnChangeCameraButtonClicked)
        .Handler("OnHeadlightsButtonClicked", &PlayUI::OnHeadlightsButtonClicked);
}

namespace {
// An unset reference is skipped, so a scene may leave out panels and images.
void Show(const Ref<GameObject>& o, bool on) {
    if (o) o->SetActive(on);
}

}  // namespace

void PlayUI::SetTimeScale(float s) { engine().time().SetTimeScale(s); }

void PlayUI::ShowDriving(bool on) {
    Show(PlayPanel, on);
    // The keys and the controller drive only while the driving screen shows; behind a panel they
    // work its buttons instead.
    if (Player* p = Player::Instance.get())
        if (VehicleController* vc = p->controller()) vc->readDevices = on;
}

void PlayUI::ClickSound() {
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayButtonClickSound();
}

void PlayUI::Awake() {
    // The time scale belongs to the engine and not to this scene, so one left at 0 or 0.5 must not
    // carry over into the new run.
    SetTimeScale(1.0f);
    Instance = this;
    // Kept before ShowFailReason can overwrite the text, so that it can be put back later.
    if (FailMessageText) sceneFailMessage_ = FailMessageText->text;
    AdsManager::Instance()->HideBanner();
    if (SoundManager* sm = SoundManager::Instance())
        if (sm->BackgroundLoop) sm->BackgroundLoop->SetVolume(0.3f);
    if (engine().OverlayHoldsGame()) StartCoroutine(HoldWhileAdvertShows());
}

// It checks once a frame instead of waiting for a length of game time, which stands still at scale
// 0.
Task PlayUI::HoldWhileAdvertShows() {
    SetTimeScale(0.0f);
    while (engine().OverlayHoldsGame()) co_await NextFrame();
    SetTimeScale(1.0f);
}

// The start is taken from the game clock, the same one LevelSeconds reads, so time spent at scale
// 0 does not count towards the finish time.
void PlayUI::Start() { levelStart_ = engine().time().time(); }

double PlayUI::LevelSeconds() const { return engine().time().time() - levelStart_; }

// ---- outcome ---------------------------------------------------------------------------------

void PlayUI::LevelComplete() {
    ShowDriving(false);
    GameManager* gm = GameManager::Instance();
    // Offroad levels skip the reward, the saving and the times, but still get the sound and the
    // panel.
    if (gm && !gm->IsOffroadLevel) {
        if (auto level = LevelManager::CurrentLevelItem()) {
            int reward = level->MaxReward;
            if (CashEarnedText) CashEarnedText->text = std::to_string(reward);
            gm->UpdateCurrencyStatus(reward);
            SaveGameStatusInImpossibleLevels();
            // Must follow the save, which sets the NextLevelIndex that decides between the
            // next-level button and the all-tracks message.
            ShowFinishTimes(*level, LevelSeconds());
        }
    }
    if (SoundManager* sm = SoundManager::Instance()) sm->PlaySuccess();
    // The panel waits three seconds, leaving the finish in view with the controls already off.
    Invoke([this] { WaitForComplete(); }, 3.0f);
}

void PlayUI::SaveGameStatusInImpossibleLevels() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    auto level = LevelManager::CurrentLevelItem();
    if (!level) return;
    PreferenceStore& prefs = engine().prefs();
    // Numbers start at 1 and list slots at 0, so a level's number is also the slot of the one
    // after it: finishing level 4, in slot 3, gives 4, where level 5 sits. This relies on the list
    // being in number order.
    NextLevelIndex = level->Number();
    // The catalogue entry is updated along with the stored value, because KeyHint looks there to
    // see whether any level has been finished.
    level->EarnedStars = GameUtils::MAX_STARS_TO_EARN;
    prefs.SetInt(level->Name + "EarnedStars", GameUtils::MAX_STARS_TO_EARN);
    Log(std::to_string(NextLevelIndex) + "NextLevel");
    auto& list = gm->ImpossibleTracksLevelsDataList;
    // A non-numeric Id parses as 0, which would "unlock" the first level; treat it like the last.
    if (NextLevelIndex <= 0 || NextLevelIndex >= static_cast<int>(list.size())) return;
    auto& next = list[NextLevelIndex];
    if (!next) return;
    std::string key = next->Name + "IsLocked";
    // A missing key reads as 1, meaning locked. Only the first finish passes this test, so
    // replaying a level does not call UpdatePlayedLevels again.
    if (prefs.GetInt(key, 1) == 1) {
        prefs.SetInt(key, 0);
        Log("Unlocked");
        gm->UpdatePlayedLevels();
    }
    // Set even if the store already had it unlocked, so the list in memory agrees with the store.
    next->IsLocked = false;
    prefs.Save();
}

void PlayUI::ShowFinishTimes(const LevelItem& level, double seconds) {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    auto bus = gm->SelectedBus();
    PreferenceStore& prefs = engine().prefs();
    float run = static_cast<float>(seconds);
    if (FinishTimeText) FinishTimeText->text = "Time " + BestTimes::Format(run);
    if (bus) {
        // Read before Record, which may replace the stored best, as the text needs the old one. A
        // value of 0 counts as no earlier time, so a first finish says "Best" and not "NEW BEST!".
        float before = BestTimes::Get(prefs, level, *bus);
        bool beaten = BestTimes::Record(prefs, level, *bus, run);
        // A first finish is a best too, but "new" only means something against an earlier one.
        std::string best = beaten && before > 0.0f ? "NEW BEST! was " + BestTimes::Format(before)
                           : beaten                ? "Best " + BestTimes::Format(run)
                                                   : "Best " + BestTimes::Format(before);
        if (BestTimeText) BestTimeText->text = best;
    }
    const auto& list = gm->ImpossibleTracksLevelsDataList;
    // In a list of 20, finishing level 19 gives 19 and offers the next level, while level 20 gives
    // 20 and counts as the last.
    const bool last = NextLevelIndex >= static_cast<int>(list.size());
    Show(NextLevelButton, !last);
    Show(AllTracksDone, last);
    if (last && AllTracksDoneText) {
        // A track may be finished without a stored time, so the total can cover only part of the
        // list. With 18 of 20 timed, the line ends in "(18 of 20 timed)".
        BestTimes::Total total = BestTimes::TotalOfBests(prefs, list, gm->BikesDataList);
        std::string line = "Total of best times " + BestTimes::Format(total.seconds);
        if (total.timed < static_cast<int>(list.size()))
            line += " (" + std::to_string(total.timed) + " of " + std::to_string(list.size()) + " timed)";
        AllTracksDoneText->text = "You have finished every track!\n" + line;
    }
}

void PlayUI::WaitForComplete() {
    Show(LevelCompletePanel, true);
    StartCoroutine(WaitForAdOnComplete());
}

// The waits run on game time: the advert is asked for one second after the panel shows, and the
// overlay goes one second later.
Task PlayUI::WaitForAdOnComplete() {
    Show(AdPanel, true);
    AdsManager::Instance()->ShowBanner();
    co_await Wait(1.0);
    AdsManager::Instance()->ShowAdOnGameComplete();
    co_await Wait(1.0);
    Show(AdPanel, false);
    // Half speed and not 0, so the scene keeps moving slowly behind the panel.
    SetTimeScale(0.5f);
}

// Takes the controls away at once but leaves the clock running. WaitForAdOnFail freezes the game
// about two seconds later.
void PlayUI::LevelFail() {
    ShowDriving(false);
    Show(LevelFailPanel, true);
    if (GameManager* gm = GameManager::Instance()) gm->UpdateTotalGameOvers();
    if (SoundManager* sm = SoundManager::Instance()) sm->PlayFailure();
    StartCoroutine(WaitForAdOnFail());
}

// An empty message brings back the text the scene came with, so a reason from an earlier fail does
// not linger.
void PlayUI::ShowFailReason(const std::string& message) {
    if (FailMessageText) FailMessageText->text = message.empty() ? sceneFailMessage_ : message;
}

Task PlayUI::WaitForAdOnFail() {
    // Remembers which fail this sequence belongs to. Nexxxt raises failRun_ on a respawn, so a
    // sequence started at 0 wakes to find 1 and stops. Without the check after each wait it would
    // set the time scale to 0 while the player is driving again.
    const int run = failRun_;
    Show(AdPanel, true);
    AdsManager::Instance()->ShowBanner();
    co_await WaitRealtime(1.0);
    if (run != failRun_) co_return;
    AdsManager::Instance()->ShowAdsOnGameOver();
    co_await WaitRealtime(1.0);
    if (run != failRun_) co_return;
    Show(AdPanel, false);
    SetTimeScale(0.0f);
}

// ---- pause and exits -------------------------------------------------------------------------

void PlayUI::OnPauseButtonClick() {
    // The controls go at once, though the game itself freezes only after the advert's second has
    // passed.
    ShowDriving(false);
    StartCoroutine(WaitForAdOnPause());
}

void PlayUI::OnApplicationPause(bool paused) {
    GameManager* gm = GameManager::Instance();
    // A hidden play panel means another panel already has the screen, and an ended game is about
    // to get its own. Stopping in either case would stack the pause panel on top.
    bool driving = PlayPanel && PlayPanel->activeInHierarchy() && !(gm && gm->IsGameEnded);
    // Coming back to the application does not resume the game; the player does that with the
    // resume button.
    if (!paused || !driving) return;
    ShowDriving(false);
    Show(PausePanel, true);
    // Unlike the pause button, this path freezes the game at once, with no advert or delay.
    SetTimeScale(0.0f);
}

Task PlayUI::WaitForAdOnPause() {
    auto ended = [] {
        GameManager* gm = GameManager::Instance();
        return gm && gm->IsGameEnded;
    };
    // Only an ending that happens during the wait cancels the pause. If the flag was already set
    // when the button was pressed, the pause panel still comes up.
    const bool endedBefore = ended();
    Show(AdPanel, true);
    AdsManager::Instance()->ShowBanner();
    AdsManager::Instance()->ShowAdOnLoading();
    co_await Wait(1.0);
    Show(AdPanel, false);
    // The bus drives on for that second and may reach the finish or a hazard. The outcome's own
    // panel and time scale win then: a pause panel stacked on it would freeze the finish, and its
    // resume button would bring the driving controls back onto a level that is over.
    if (ended() && !endedBefore) co_return;
    Show(PausePanel, true);
    SetTimeScale(0.0f);
}

// Undoes the pause: banner, controls, panel and time scale all have to go back, or the player
// returns to a game that is frozen or cannot be steered.
void PlayUI::OnResumeButtonClick() {
    ClickSound();
    AdsManager::Instance()->HideBanner();
    ShowDriving(true);
    Show(PausePanel, false);
    SetTimeScale(1.0f);
}

// The controls page takes the pause panel's place, and gives it back: the game stays paused.
void PlayUI::OnControlsButtonClick() {
    ClickSound();
    Show(PausePanel, false);
    Show(ControlsPanel, true);
}

void PlayUI::OnControlsBackButtonClick() {
    ClickSound();
    Show(ControlsPanel, false);
    Show(PausePanel, true);
}

void PlayUI::OnReplayButtonClick() {
    SetTimeScale(1.0f);
    ClickSound();
    // The flag sits in GameManager and not in this scene. Left set, it would make
    // OnApplicationPause ignore the new run.
    if (GameManager* gm = GameManager::Instance()) gm->IsGameEnded = false;
    engine().LoadScene("GamePlay");
}

void PlayUI::OnGarageButtonClick() {
    ClickSound();
    SetTimeScale(1.0f);
    if (GameManager* gm = GameManager::Instance()) {
        gm->IsGameEnded = false;
        // The two flags together tell the exits apart: the garage sets both, while the next-level
        // button sets IsNextLevelClick and clears IsGarageClick.
        gm->IsNextLevelClick = true;
        gm->IsGarageClick = true;
    }
    engine().LoadScene("Loading");
}

void PlayUI::OnNextLevelButtonClick() {
    SetTimeScale(1.0f);
    ClickSound();
    if (GameManager* gm = GameManager::Instance()) {
        gm->IsGameEnded = false;
        gm->IsNextLevelClick = true;
        // Cleared explicitly because an earlier visit to the garage may have left it set.
        gm->IsGarageClick = false;
    }
    engine().LoadScene("MainMenu");
}

// ---- respawns --------------------------------------------------------------------------------

void PlayUI::OnRespawnButtonClick() {
    if (Player* p = Player::Instance.get()) {
        // The body is made kinematic first, so forces and leftover speed do not act on it while it
        // is being moved.
        if (RigidBody* rb = p->body()) rb->SetKinematic(true);
        p->Respawn();
    }
    ClickSound();
}

// Only asks for the video. The flag goes up before the request and stays up until Nexxxt clears
// it, and the respawn itself comes through RespawnPlayer.
void PlayUI::OnLevelFailWatchAdClick() {
    isLevelFailWatchAdClick = true;
    AdsManager::Instance()->ShowRewardedVideoAdOnResume();
}

// Returns at once; the player is back on the road one real second later.
void PlayUI::RespawnPlayer() { StartCoroutine(RespawnAfterVideo()); }

Task PlayUI::RespawnAfterVideo() {
    // Real time: the fail sequence has frozen the game by now.
    co_await WaitRealtime(1.0);
    Nexxxt();
}

// Ends a fail and hands the level back to the player. Raising failRun_ makes a WaitForAdOnFail
// that is still waiting give up, and the rest reverses what LevelFail and that sequence did to the
// panels, the controls and the clock.
void PlayUI::Nexxxt() {
    ++failRun_;
    // The fail sequence that this respawn cuts short would have hidden its overlay.
    Show(AdPanel, false);
    if (Player* p = Player::Instance.get()) p->Respawn();
    ShowDriving(true);
    Show(LevelFailPanel, false);
    // With the flag down, losing the application's focus pauses the game again, and a pause can
    // once more notice the level ending.
    if (GameManager* gm = GameManager::Instance()) gm->IsGameEnded = false;
    isLevelFailWatchAdClick = false;
    SetTimeScale(1.0f);
}

void PlayUI::NoAdAvailableMsg() { StartCoroutine(NoAdAvailableCo()); }

Task PlayUI::NoAdAvailableCo() {
    Show(NoAdAvailable, true);
    // Real time, because the message can appear over the fail panel with the game frozen, where a
    // game-time wait would not end.
    co_await WaitRealtime(2.0);
    Show(NoAdAvailable, false);
}

// ---- links -----------------------------------------------------------------------------------

void PlayUI::OnRateUsButtonClick() {
    // Without the manager no page opens, but the button still clicks.
    if (auto* m = FeedbackMoreGamesGenericShareManager::Instance()) m->OpenFeedback();
    ClickSound();
}

void PlayUI::OnShareButtonClick() {
    if (auto* m = FeedbackMoreGamesGenericShareManager::Instance()) m->OpenShareIt();
    ClickSound();
}

void PlayUI::OnMoreGamesButtonClick() {
    if (auto* m = FeedbackMoreGamesGenericShareManager::Instance()) m->OpenMoreGames();
    ClickSound();
}

void PlayUI::OnPrivacyPolicyButtonClick() {
    engine().application().OpenURL(PrivacyPolicyUrl);
    ClickSound();
}

void PlayUI::OnCrossPromotionButtonClick(int index) {
    // The index comes from the button's binding and may not match the list, so a wrong one is
    // logged and ignored.
    if (index < 0 || index >= static_cast<int>(CrossPromotionUrls.size())) {
        Log("PlayUI: no cross-promotion page " + std::to_string(index));
        return;
    }
    engine().application().OpenURL(CrossPromotionUrls[index]);
}

// ---- controls, cameras, headlights -----------------------------------------------------------

void PlayUI::ChangeControls() {
    // ArrowImage goes with the steering wheel and SteerImage with the touch buttons, the reverse
    // of what their names suggest. The flag, the style and both images have to change together.
    if (IsSteeringWheel) {
        SetControlStyle(ControlStyle::TouchButtons);
        IsSteeringWheel = false;
        Show(ArrowImage, false);
        Show(SteerImage, true);
    } else {
        SetControlStyle(ControlStyle::SteeringWheel);
        IsSteeringWheel = true;
        Show(ArrowImage, true);
        Show(SteerImage, false);
    }
}

void PlayUI::OnChangeCameraButtonClicked() {
    Player* p = Player::Instance.get();
    // Looked up on each press, so the camera is the one on the current player's bus. With no
    // player the reference is empty and Show skips it.
    Ref<GameObject> fps = p ? p->FpsCamera : Ref<GameObject>();
    if (IsFpsCamOn) {
        IsFpsCamOn = false;
        Show(fps, false);
        Show(MainCamera, true);
    } else {
        IsFpsCamOn = true;
        Show(fps, true);
        Show(MainCamera, false);
    }
}

void PlayUI::OnHeadlightsButtonClicked() {
    Player* p = Player::Instance.get();
    Ref<GameObject> lights = p ? p->Headlights : Ref<GameObject>();
    // The flag flips even when there are no headlights to switch, and the glow follows the flag,
    // not the lamps.
    IsHeadLightOn = !IsHeadLightOn;
    Show(lights, IsHeadLightOn);
    Show(HeadLightOnGlow, IsHeadLightOn);
}

}  // namespace sky
