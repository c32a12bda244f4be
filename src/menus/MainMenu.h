#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/time/Task.h"
#include "engine/tween/EaseCurve.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "services/RewardedVideoListeners.h"

namespace sky {

class GameManager;

// The main menu: home page, bus showroom and level grid sliding in and out, the settings,
// daily-reward and privacy pop-ups growing over them, the notification banners dropping in from
// the top, and the loading sequence that leads into the driving scene. Nothing of its own is
// stored: settings go to the preference store, selections to the game manager.
class MainMenu : public Component, public RewardedVideoMenu {
public:
    // Where the transitions take things, in each object's local units.
    static constexpr float PAGE_SHOWN_X = 0.0f;
    static constexpr float PAGE_HIDDEN_X = -4000.0f;
    // Where a notice comes to rest on the page it speaks of, hiding no heading, label or button:
    // on the home page (coins from a video, no video) along the bottom edge between the corner
    // buttons, under the row of tiles; in the showroom (a purchase, too few coins) under the top
    // bar, above the bus.
    static constexpr float BANNER_SHOWN_Y = -490.0f;
    static constexpr float SHOWROOM_BANNER_SHOWN_Y = 355.0f;
    static constexpr float BANNER_HIDDEN_Y = 2000.0f;
    static constexpr float BANNER_STAY_SECONDS = 2.0f;
    static constexpr float SOUND_ON_DB = 0.0f;
    static constexpr float SOUND_OFF_DB = -80.0f;
    static constexpr int STAND_SIZE = 3;

    static inline Ref<MainMenu> Instance;

    EaseCurve EaseInwards;
    EaseCurve EaseOutwards;
    float InTime = 1.0f;
    Ref<GameObject> MainMenuPanel;
    Ref<GameObject> BusSelectionPanel;
    Ref<GameObject> LevelSelectionPanel;
    Ref<GameObject> DailyRewardPanel;
    Ref<GameObject> PrivacyPolicyPanel;
    Ref<GameObject> SettingsPanel;
    Ref<GameObject> LoadingPanel;
    Ref<GameObject> BottomBar;
    Ref<GameObject> BusLockPanel;
    Ref<GameObject> DailyRewardsButton;
    Ref<GameObject> VideoAdButton;
    Ref<Text> CoinsText;
    Ref<Text> PriceText;
    Ref<Text> PowerText;
    Ref<Text> SuspensionText;
    Ref<Text> BrakesText;
    Ref<Text> NosText;
    Ref<Image> PowerBar;
    Ref<Image> SuspensionBar;
    Ref<Image> BrakeBar;
    Ref<Image> NosBar;
    Ref<GameObject> EarnedCashNotification;
    Ref<GameObject> AdNotAvailableNotification;
    Ref<GameObject> NewVehicleUnlockedNotification;
    Ref<GameObject> NotEnoughCashNotification;
    Ref<GameObject> LowGraphicsGlow;
    Ref<GameObject> MediumGraphicsGlow;
    Ref<GameObject> HighGraphicsGlow;
    Ref<GameObject> SoundsOnGlow;
    Ref<GameObject> SoundsOffGlow;
    std::vector<Ref<GameObject>> Levels;
    std::vector<Ref<GameObject>> LevelButtonGlow;
    std::vector<Ref<GameObject>> Buses;
    int SelectedIndex = 0;
    int MaxLevelUnlockedIndex = 0;

    static void Reflect(TypeBuilder<MainMenu>& t);

    void Awake() override;
    void Start() override;
    void Update() override;

    // ---- shell ---------------------------------------------------------------------------------
    void SetData();
    void SetSettingsData();
    void AdjustPanel(GameObject* InObj, GameObject* OutObj);
    void ShowObjectWithScale(GameObject* InObj);
    void HideObjectWithScale(GameObject* InObj);
    void ShowNotificationMsgFromTop(GameObject* InObj);
    void HideNotification();
    float NoticeRestY(const GameObject* notice) const;
    Task Loading();

    void OnMainMenuPlayButtonClicked();
    void OnBusSelectionPlayButtonClicked();
    void OnLevelSelectionPlayButtonClicked();
    void OnBackButtonClicked(int i);
    void OnSettingsButtonClicked();
    void OnDailyRewardButtonClick();
    void OnPrivacyButtonClicked();
    void OnGetFreeCoinsButtonClick();
    void OnRateUsButtonClicked();
    void OnMoreGamesButtonClicked();
    void OnShareButtonClick();
    void OnLowGraphicsButtonClick();
    void OnMediumGraphicsButtonClick();
    void OnHighGraphicsButtonClick();
    void OnSoundsOnOffButtonClick(int s);
    void OnExitButtonClicked();

    // ---- showroom ------------------------------------------------------------------------------
    void SetViewContents();
    void ShowCarOnStand();
    void HideCarOnStand();
    void UpdateSelectedIndex(int value);
    void OnLeftArrowButtonClicked();
    void OnRightArrowButtonClicked();
    void OnBuyButtonClicked();

    // ---- level grid ----------------------------------------------------------------------------
    void CheckLevelsStatus();
    void GetMaxLevelUnlockedIndex();
    void OnLevelButtonClick(int level);
    // Each level button's best time with the selected bus, and the mark of a finished level.
    void ShowLevelRecords();
    // Coming back from a level's exit buttons: the next level chosen on the grid, one press from
    // driving it, or the showroom after the garage button.
    void OpenAfterLevel();

    // ---- what a granted rewarded video reaches ---------------------------------------------------
    void ShowEarnedCashNotification() override;
    void ShowAdNotAvailableNotification() override;

    // "45%": the fill read back from the bar, times 100 in single precision, rounded down.
    static std::string PercentText(float fill);

private:
    void PlayClick();
    void ShowStoredCoins();
    void SetGraphicsGlows(int level);
    void SetGraphics(int level);
    void StepStand(int direction);
    GameObject* Bus(int index) const;
    void SelectLevel(size_t index);
    // Puts one page in view at once, with no slide, and parks the home page.
    void ShowPageAtOnce(GameObject* page);
};

}  // namespace sky
