/*
 * Runs the main menu as a set of pages that slide sideways between a shown and a hidden X, with
 * panels that scale in over them and banners that drop from the top. Awake registers the menu,
 * Start fills it and may jump straight to the showroom or level grid after a level. The showroom
 * and the grid both work on the game manager's lists and leave the chosen bus and level there.
 * SelectedIndex ties the bus on the stand to its record, so code that changes it must hide the old
 * bus first.
 */
#include "menus/MainMenu.h"

#include <cmath>

#include "core/BestTimes.h"
#include "core/GameManager.h"
#include "core/GameUtils.h"
#include "core/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/Button.h"
#include "services/AdsManager.h"
#include "services/FeedbackMoreGamesGenericShareManager.h"

namespace sky {

void MainMenu::Reflect(TypeBuilder<MainMenu>& t) {
    using M = MainMenu;
    t.Field("EaseInwards", &M::EaseInwards)
        .Field("EaseOutwards", &M::EaseOutwards)
        .Field("InTime", &M::InTime)
        .Field("MainMenuPanel", &M::MainMenuPanel)
        .Field("BusSelectionPanel", &M::BusSelectionPanel)
        .Field("LevelSelectionPanel", &M::LevelSelectionPanel)
        .Field("DailyRewardPanel", &M::DailyRewardPanel)
        .Field("PrivacyPolicyPanel", &M::PrivacyPolicyPanel)
        .Field("SettingsPanel", &M::SettingsPanel)
        .Field("LoadingPanel", &M::LoadingPanel)
        .Field("BottomBar", &M::BottomBar)
        .Field("BusLockPanel", &M::BusLockPanel)
        .Field("DailyRewardsButton", &M::DailyRewardsButton)
        .Field("VideoAdButton", &M::VideoAdButton)
        .Field("CoinsText", &M::CoinsText)
        .Field("PriceText", &M::PriceText)
        .Field("PowerText", &M::PowerText)
        .Field("SuspensionText", &M::SuspensionText)
        .Field("BrakesText", &M::BrakesText)
        .Field("NosText", &M::NosText)
        .Field("PowerBar", &M::PowerBar)
        .Field("SuspensionBar", &M::SuspensionBar)
        .Field("BrakeBar", &M::BrakeBar)
        .Field("NosBar", &M::NosBar)
        .Field("EarnedCashNotification", &M::EarnedCashNotification)
        .Field("AdNotAvailableNotification", &M::AdNotAvailableNotification)
        .Field("NewVehicleUnlockedNotification", &M::NewVehicleUnlockedNotification)
        .Field("NotEnoughCashNotification", &M::NotEnoughCashNotification)
        .Field("LowGraphicsGlow", &M::LowGraphicsGlow)
        .Field("MediumGraphicsGlow", &M::MediumGraphicsGlow)
        .Field("HighGraphicsGlow", &M::HighGraphicsGlow)
        .Field("SoundsOnGlow", &M::SoundsOnGlow)
        .Field("SoundsOffGlow", &M::SoundsOffGlow)
        .Field("Levels", &M::Levels)
        .Field("LevelButtonGlow", &M::LevelButtonGlow)
        .Field("Buses", &M::Buses)
        .Field("SelectedIndex", &M::SelectedIndex)
        .Field("MaxLevelUnlockedIndex", &M::MaxLevelUnlockedIndex);
    t.Handler("OnMainMenuPlayButtonClicked", &M::OnMainMenuPlayButtonClicked)
        .Handler("OnBusSelectionPlayButtonClicked", &M::OnBusSelectionPlayButtonClicked)
        .Handler("OnLevelSelectionPlayButtonClicked", &M::OnLevelSelectionPlayButtonClicked)
        .Handler("OnBackButtonClicked", &M::OnBackButtonClicked)
        .Handler("OnSettingsButtonClicked", &M::OnSettingsButtonClicked)
        .Handler("OnDailyRewardButtonClick", &M::OnDailyRewardButtonClick)
        .Handler("OnPrivacyButtonClicked", &M::OnPrivacyButtonClicked)
        .Handler("OnGetFreeCoinsButtonClick", &M::OnGetFreeCoinsButtonClick)
        .Handler("OnRateUsButtonClicked", &M::OnRateUsButtonClicked)
        .Handler("OnMoreGamesButtonClicked", &M::OnMoreGamesButtonClicked)
        .Handler("OnShareButtonClick", &M::OnShareButtonClick)
        .Handler("OnLowGraphicsButtonClick", &M::OnLowGraphicsButtonClick)
        .Handler("OnMediumGraphicsButtonClick", &M::OnMediumGraphicsButtonClick)
        .Handler("OnHighGraphicsButtonClick", &M::OnHighGraphicsButtonClick)
        .Handler("OnSoundsOnOffButtonClick", &M::OnSoundsOnOffButtonClick)
        .Handler("OnExitButtonClicked", &M::OnExitButtonClicked)
        .Handler("OnLeftArrowButtonClicked", &M::OnLeftArrowButtonClicked)
        .Handler("OnRightArrowButtonClicked", &M::OnRightArrowButtonClicked)
        .Handler("OnBuyButtonClicked", &M::OnBuyButtonClicked)
        .Handler("OnLevelButtonClick", &M::OnLevelButtonClick);
}

namespace {

void SetActive(const Ref<GameObject>& obj, bool active) {
    if (GameObject* o = obj.get()) o->SetActive(active);
}

void SetText(const Ref<Text>& text, const std::string& value) {
    if (Text* t = text.get()) t->text = value;
}

// The attention shake of the daily-reward and free-coins buttons: a sideways nudge that dies
// away over 1.5 s and starts over, for as long as the menu is up.
ShakeSettings AttentionShake() {
    ShakeSettings s;
    s.duration = 1.5f;
    s.strength = glm::vec3(20.0f, 0.0f, 0.0f);
    s.vibrato = 10;
    s.randomness = 0.0f;
    s.fadeOut = true;
    s.ease = EaseCurve(EaseKind::InCubic);
    s.loops = -1;
    return s;
}

}  // namespace

// Registers the menu under two instances, its own and the RewardedVideoMenu one, before Start
// fills it. The banner advert is hidden here and shown again by Loading on the way into a level.
void MainMenu::Awake() {
    Instance = this;
    RewardedVideoMenu::SetInstance(this);
    if (AdsManager* ads = AdsManager::Instance()) ads->HideBanner();
    TweenManager& tweens = engine().tweens();
    if (GameObject* b = DailyRewardsButton.get()) tweens.Shake(*b, AttentionShake());
    if (GameObject* b = VideoAdButton.get()) tweens.Shake(*b, AttentionShake());
}

// OpenAfterLevel comes last because it may replace the home page. The stand is not ready at this
// point: SetData books its filling for a moment later.
void MainMenu::Start() {
    SetData();
    SetSettingsData();
    OpenAfterLevel();
}

void MainMenu::ShowPageAtOnce(GameObject* page) {
    if (!page) return;
    // The home page is the only one moved away, and not when it is itself the page asked for.
    // Positions are written directly, without a tween, so the player does not see a slide.
    if (GameObject* home = MainMenuPanel.get(); home && home != page) home->transform().localPosition.x = PAGE_HIDDEN_X;
    page->transform().localPosition.x = PAGE_SHOWN_X;
}

void MainMenu::OpenAfterLevel() {
    GameManager* gm = GameManager::Instance();
    // The garage flag is looked at only when IsNextLevelClick is set too; without that flag the
    // menu opens on its home page.
    if (!gm || !gm->IsNextLevelClick) return;
    // The flags stay as the level's exit left them: every way from a level to this menu (next
    // level, garage) sets both again, and the start-up never does.
    if (gm->IsGarageClick) {
        ShowPageAtOnce(BusSelectionPanel.get());
        return;
    }
    // The level just finished, read before the grid's own preselection replaces it.
    const std::shared_ptr<LevelItem> done = gm->SelectedImpossibleTrackLevel;
    // These three calls refresh the grid and preselect the furthest level. They must run before
    // the next level is picked below, since GetMaxLevelUnlockedIndex overwrites the selection and
    // lights a glow of its own.
    CheckLevelsStatus();
    GetMaxLevelUnlockedIndex();
    ShowLevelRecords();
    // The level after the one just finished: its list position is the finished level's Id. When
    // there is none, or it is still locked, the furthest reached level chosen above stands.
    const LevelList& levels = gm->ImpossibleTracksLevelsDataList;
    // An offroad track has no place on this grid; its finish leaves the usual preselection.
    if (done && !gm->IsOffroadLevel) {
        // Numbers count from 1 and the list from 0, so the finished level's number is already the
        // index of the one after it: number 4 gives index 4, the fifth level. Finishing number 10
        // of 10 fails the size test and keeps the preselection.
        const int next = done->Number();
        if (next > 0 && next < static_cast<int>(levels.size()) && !levels[static_cast<size_t>(next)]->IsLocked)
            SelectLevel(static_cast<size_t>(next));
    }
    ShowPageAtOnce(LevelSelectionPanel.get());
}

// Redraws before lowering the flag, so a change is shown once and not redrawn on every frame.
void MainMenu::Update() {
    GameManager* gm = GameManager::Instance();
    if (gm && gm->IsCurrencyUpdated) {
        ShowStoredCoins();
        gm->IsCurrencyUpdated = false;
    }
}

void MainMenu::PlayClick() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
}

void MainMenu::ShowStoredCoins() {
    // The stored balance, not the in-memory one: what the player sees is what is saved.
    SetText(CoinsText, std::to_string(engine().prefs().GetInt(GameUtils::TAG_CURRENCY, 0)));
}

// ---- shell -------------------------------------------------------------------------------------

void MainMenu::SetData() {
    GameManager* gm = GameManager::Instance();
    // The stored selection may name a bus that no longer exists; the stand needs a real one.
    SelectedIndex = gm ? gm->SafeSelectedBusIndex() : 0;
    ShowStoredCoins();
    // SetViewContents works out the index again when it runs, so it does not depend on the value
    // set above staying the same for that 0.1 s.
    Invoke([this] { SetViewContents(); }, 0.1f);
}

void MainMenu::SetSettingsData() {
    PreferenceStore& prefs = engine().prefs();
    // A missing key counts as sound on. The comparisons are exact, so a stored volume other than
    // the two constants leaves both glows as the scene has them.
    float volume = prefs.GetFloat(GameUtils::SOUND_VOLUME, SOUND_ON_DB);
    if (volume == SOUND_OFF_DB) {
        SetActive(SoundsOffGlow, true);
        SetActive(SoundsOnGlow, false);
    } else if (volume == SOUND_ON_DB) {
        SetActive(SoundsOffGlow, false);
        SetActive(SoundsOnGlow, true);
    }
    int quality = prefs.GetInt(GameUtils::QUALITY_LEVEL, 1);
    // A stored level outside 0 to 2 is ignored, which leaves the screen's quality and the glows
    // untouched. A missing key gives 1, the medium button's level.
    if (quality >= 0 && quality <= 2) {
        engine().screen().SetQualityLevel(quality);
        SetGraphicsGlows(quality);
    }
}

void MainMenu::SetGraphicsGlows(int level) {
    SetActive(LowGraphicsGlow, level == 0);
    SetActive(MediumGraphicsGlow, level == 1);
    SetActive(HighGraphicsGlow, level == 2);
}

// Shared by the three quality buttons: applies the level, moves the glow, then stores it under the
// key that SetSettingsData reads at the next start of the menu.
void MainMenu::SetGraphics(int level) {
    engine().screen().SetQualityLevel(level);
    SetGraphicsGlows(level);
    engine().prefs().SetInt(GameUtils::QUALITY_LEVEL, level);
    // A setting the player changed is written when it changes, not at the next save of progress.
    engine().prefs().Save();
    PlayClick();
}

// Both slides start together and last InTime. Either page may be null, in which case only the
// other one moves.
void MainMenu::AdjustPanel(GameObject* InObj, GameObject* OutObj) {
    TweenManager& tweens = engine().tweens();
    if (InObj) tweens.MoveLocalX(*InObj, PAGE_SHOWN_X, InTime, EaseInwards);
    if (OutObj) tweens.MoveLocalX(*OutObj, PAGE_HIDDEN_X, InTime, EaseOutwards);
}

void MainMenu::ShowObjectWithScale(GameObject* InObj) {
    if (InObj) engine().tweens().ScaleTo(*InObj, glm::vec3(1.0f), InTime, EaseInwards);
}

// Only the scale is changed; the panel is not deactivated, which is why ShowObjectWithScale can
// bring it back with nothing but a tween to 1.
void MainMenu::HideObjectWithScale(GameObject* InObj) {
    if (InObj) engine().tweens().ScaleTo(*InObj, glm::vec3(0.0f), InTime, EaseOutwards);
}

// The hide is booked even for a null banner, and it sweeps the whole set of banners, not just this
// one.
void MainMenu::ShowNotificationMsgFromTop(GameObject* InObj) {
    if (InObj) engine().tweens().MoveLocalY(*InObj, NoticeRestY(InObj), InTime, EaseInwards);
    // Every show books its own hide; a banner dropped in while an earlier hide is pending leaves
    // with that one, so a burst of messages never piles up on screen.
    Invoke([this] { HideNotification(); }, BANNER_STAY_SECONDS);
}

// The two banners raised by the showroom rest at a height of their own; other notices, and null,
// get the common height.
float MainMenu::NoticeRestY(const GameObject* notice) const {
    bool showroom = notice && (notice == NewVehicleUnlockedNotification.get() || notice == NotEnoughCashNotification.get());
    return showroom ? SHOWROOM_BANNER_SHOWN_Y : BANNER_SHOWN_Y;
}

// Sends the four banners up without tracking which is down. For one already at the hidden height
// the tween ends where it starts.
void MainMenu::HideNotification() {
    TweenManager& tweens = engine().tweens();
    for (const Ref<GameObject>* banner :
         {&EarnedCashNotification, &AdNotAvailableNotification, &NewVehicleUnlockedNotification, &NotEnoughCashNotification})
        if (GameObject* b = banner->get()) tweens.MoveLocalY(*b, BANNER_HIDDEN_Y, InTime, EaseOutwards);
}

// Covers the screen for three seconds in total: one before the adverts are called, two more before
// the driving scene is requested. Without an AdsManager the waits are the same.
Task MainMenu::Loading() {
    SetActive(LoadingPanel, true);
    // Real time: the cover must lead on to the level even if something stopped the clock.
    co_await WaitRealtime(1.0);
    if (AdsManager* ads = AdsManager::Instance()) {
        ads->ShowAdOnLoading();
        ads->ShowBanner();
    }
    co_await WaitRealtime(2.0);
    engine().LoadScene("GamePlay");
}

void MainMenu::OnMainMenuPlayButtonClicked() {
    AdjustPanel(BusSelectionPanel.get(), MainMenuPanel.get());
    PlayClick();
}

// The grid is brought up to date before it slides in, because the best times on it belong to the
// selected bus and that may just have changed on the stand.
void MainMenu::OnBusSelectionPlayButtonClicked() {
    CheckLevelsStatus();
    GetMaxLevelUnlockedIndex();
    ShowLevelRecords();
    AdjustPanel(LevelSelectionPanel.get(), BusSelectionPanel.get());
    PlayClick();
}

void MainMenu::OnLevelSelectionPlayButtonClicked() {
    StartCoroutine(Loading());
    PlayClick();
}

void MainMenu::OnBackButtonClicked(int i) {
    // The argument names the screen being left. 0 goes from the showroom to the home page, 1 and 2
    // from the level grid to the showroom, and 4 to 6 shrink a panel in place; 3 and other values
    // do nothing.
    switch (i) {
        case 0: AdjustPanel(MainMenuPanel.get(), BusSelectionPanel.get()); break;
        case 1:
        case 2: AdjustPanel(BusSelectionPanel.get(), LevelSelectionPanel.get()); break;
        case 4: HideObjectWithScale(SettingsPanel.get()); break;
        case 5: HideObjectWithScale(DailyRewardPanel.get()); break;
        case 6: HideObjectWithScale(PrivacyPolicyPanel.get()); break;
        default: break;
    }
}

void MainMenu::OnSettingsButtonClicked() {
    ShowObjectWithScale(SettingsPanel.get());
    PlayClick();
}

void MainMenu::OnDailyRewardButtonClick() {
    ShowObjectWithScale(DailyRewardPanel.get());
    PlayClick();
}

void MainMenu::OnPrivacyButtonClicked() {
    ShowObjectWithScale(PrivacyPolicyPanel.get());
    PlayClick();
}

void MainMenu::OnGetFreeCoinsButtonClick() {
    if (AdsManager* ads = AdsManager::Instance()) ads->ShowRewardedVideoAdOnMain();
    PlayClick();
}

void MainMenu::OnRateUsButtonClicked() {
    if (auto* links = FeedbackMoreGamesGenericShareManager::Instance()) links->OpenFeedback();
    PlayClick();
}

void MainMenu::OnMoreGamesButtonClicked() {
    if (auto* links = FeedbackMoreGamesGenericShareManager::Instance()) links->OpenMoreGames();
    PlayClick();
}

void MainMenu::OnShareButtonClick() {
    if (auto* links = FeedbackMoreGamesGenericShareManager::Instance()) links->OpenShareIt();
    PlayClick();
}

void MainMenu::OnLowGraphicsButtonClick() { SetGraphics(0); }
void MainMenu::OnMediumGraphicsButtonClick() { SetGraphics(1); }
void MainMenu::OnHighGraphicsButtonClick() { SetGraphics(2); }

// 1 turns the sound on and 0 turns it off. Another value changes neither glow nor volume, though
// the preferences are still saved and the click played.
void MainMenu::OnSoundsOnOffButtonClick(int s) {
    if (s == 1) {
        SetActive(SoundsOffGlow, false);
        SetActive(SoundsOnGlow, true);
        if (SoundManager* sound = SoundManager::Instance()) sound->SetSoundVolume(SOUND_ON_DB);
    } else if (s == 0) {
        SetActive(SoundsOffGlow, true);
        SetActive(SoundsOnGlow, false);
        if (SoundManager* sound = SoundManager::Instance()) sound->SetSoundVolume(SOUND_OFF_DB);
    }
    engine().prefs().Save();
    PlayClick();
}

void MainMenu::OnExitButtonClicked() {
    PlayClick();
    engine().application().Quit();
}

// ---- showroom ----------------------------------------------------------------------------------

GameObject* MainMenu::Bus(int index) const {
    // An index without an entry yields null, which callers test for, so the vehicle list may be
    // longer than the list of bus objects.
    if (index < 0 || index >= static_cast<int>(Buses.size())) return nullptr;
    return Buses[static_cast<size_t>(index)].get();
}

// Rounds down, so a fill of 0.756 reads 75% and 100% appears only once the bar is full.
std::string MainMenu::PercentText(float fill) {
    float product = fill * 100.0f;
    return std::to_string(static_cast<int>(std::floor(product))) + "%";
}

void MainMenu::SetViewContents() {
    GameManager* gm = GameManager::Instance();
    // An empty vehicle list returns here, before the list is indexed below.
    if (!gm || gm->BikesDataList.empty()) return;
    SelectedIndex = gm->SafeSelectedBusIndex();
    gm->SelectedBike = gm->BikesDataList[static_cast<size_t>(SelectedIndex)];
    // Clears the stand first, since the scene may start with several buses active; ShowCarOnStand
    // then switches on just the selected one.
    for (int i = 0; i < STAND_SIZE; ++i)
        if (GameObject* bus = Bus(i)) bus->SetActive(false);
    ShowCarOnStand();
}

// Shows SelectedBike's figures beside the bus object at SelectedIndex. The two are set separately,
// so callers have to update both before calling this.
void MainMenu::ShowCarOnStand() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->SelectedBike) return;
    const VehicleItem& bike = *gm->SelectedBike;
    if (GameObject* bus = Bus(SelectedIndex)) bus->SetActive(true);

    auto rating = [](const Ref<Image>& bar, const Ref<Text>& text, float value) {
        if (Image* img = bar.get()) {
            img->SetFillAmount(value);
            // The label is made from the fill amount read back from the bar, not from the raw
            // rating, so the number agrees with what the bar shows. Without a bar the label is
            // left alone.
            SetText(text, PercentText(img->fillAmount()));
        }
    };
    rating(PowerBar, PowerText, bike.Power);
    rating(SuspensionBar, SuspensionText, bike.Suspension);
    rating(BrakeBar, BrakesText, bike.Brakes);
    rating(NosBar, NosText, bike.Nos);

    // A locked bus swaps the bottom bar for the price panel and is not recorded as the player's
    // choice. Only an open bus reaches UpdateSelectedBikeIndex, so browsing past locked ones keeps
    // the last open bus as the selection.
    if (bike.IsLocked) {
        SetActive(BottomBar, false);
        SetText(PriceText, std::to_string(bike.Price));
        SetActive(BusLockPanel, true);
    } else {
        SetActive(BottomBar, true);
        SetActive(BusLockPanel, false);
        gm->UpdateSelectedBikeIndex(SelectedIndex);
    }
}

void MainMenu::HideCarOnStand() {
    GameObject* bus = Bus(SelectedIndex);
    if (!bus) return;
    bus->transform().localPosition.y = 1.0f;
    bus->SetActive(false);
}

// Wraps round at both ends: with five buses, stepping right from 4 gives 0 and stepping left from
// 0 gives 4. With an empty list the result is 0 or -1, and StepStand's range check turns both
// away.
void MainMenu::UpdateSelectedIndex(int value) {
    GameManager* gm = GameManager::Instance();
    int count = gm ? static_cast<int>(gm->BikesDataList.size()) : 0;
    SelectedIndex += value;
    if (SelectedIndex >= count)
        SelectedIndex = 0;
    else if (SelectedIndex < 0)
        SelectedIndex = count - 1;
}

void MainMenu::StepStand(int direction) {
    // Has to run before the index changes, because it finds the bus to hide through SelectedIndex;
    // the other way round the old bus would stay on the stand.
    HideCarOnStand();
    UpdateSelectedIndex(direction);
    GameManager* gm = GameManager::Instance();
    if (gm && SelectedIndex >= 0 && SelectedIndex < static_cast<int>(gm->BikesDataList.size())) {
        // SelectedBike is replaced before the redraw, since ShowCarOnStand takes ratings, price
        // and lock state from it.
        gm->SelectedBike = gm->BikesDataList[static_cast<size_t>(SelectedIndex)];
        ShowCarOnStand();
    }
    PlayClick();
}

void MainMenu::OnLeftArrowButtonClicked() { StepStand(-1); }
void MainMenu::OnRightArrowButtonClicked() { StepStand(+1); }

void MainMenu::OnBuyButtonClicked() {
    PlayClick();
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->SelectedBike) return;
    VehicleItem& bike = *gm->SelectedBike;
    // An owned bus stops here, so a second press cannot charge for it again.
    if (!bike.IsLocked) return;
    // A balance equal to the price is enough: 5000 coins buy a 5000 bus. With less, the banner is
    // shown and nothing is stored or unlocked.
    if (gm->Currency < bike.Price) {
        ShowNotificationMsgFromTop(NotEnoughCashNotification.get());
        return;
    }
    PreferenceStore& prefs = engine().prefs();
    // The lock is stored under the bus's name followed by the tag, with 0 meaning open, so a
    // renamed bus would no longer find its stored unlock.
    prefs.SetInt(bike.Name + GameUtils::TAG_IS_LOCKED, 0);
    prefs.Save();
    bike.IsLocked = false;
    // The price goes in as a negative change. The coin display below is refreshed only after this
    // call.
    gm->UpdateCurrencyStatus(-bike.Price);
    gm->UpdateSelectedBikeIndex(SelectedIndex);
    gm->UpdateTotalBikes();
    ShowStoredCoins();
    // Swaps the panels by hand, as the bus is already on the stand and its ratings have not
    // changed, so no full redraw is needed.
    SetActive(BottomBar, true);
    SetActive(BusLockPanel, false);
    ShowNotificationMsgFromTop(NewVehicleUnlockedNotification.get());
}

// ---- level grid --------------------------------------------------------------------------------

void MainMenu::CheckLevelsStatus() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const LevelList& levels = gm->ImpossibleTracksLevelsDataList;
    for (size_t i = 0; i < Levels.size() && i < levels.size(); ++i) {
        // Works in one direction only: open levels lose their lock and become clickable, while
        // locked ones keep the look the scene gives them.
        if (levels[i]->IsLocked) continue;
        GameObject* button = Levels[i].get();
        if (!button) continue;
        if (Button* b = button->GetComponent<Button>()) b->interactable = true;
        if (GameObject* lock = button->Find("Lock")) lock->SetActive(false);
    }
}

void MainMenu::GetMaxLevelUnlockedIndex() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const LevelList& levels = gm->ImpossibleTracksLevelsDataList;
    // Counts the unbroken run of open levels from the first. If levels 1 to 3 are open and 4 is
    // locked, k ends at 3, index 2 is remembered and lit, and the third record becomes the
    // selection, even if a later level is open.
    size_t k = 0;
    while (k < Levels.size() && k < levels.size() && !levels[k]->IsLocked) ++k;
    // With the first level locked there is nothing to preselect; the old selection stays.
    if (k == 0) return;
    MaxLevelUnlockedIndex = static_cast<int>(k) - 1;
    if (k - 1 < LevelButtonGlow.size()) SetActive(LevelButtonGlow[k - 1], true);
    gm->SelectedImpossibleTrackLevel = levels[k - 1];
}

void MainMenu::OnLevelButtonClick(int level) {
    GameManager* gm = GameManager::Instance();
    if (!gm || level < 1 || level > static_cast<int>(gm->ImpossibleTracksLevelsDataList.size())) return;
    // SelectLevel repeats the range check and is certain to pass it here, so the selection is set
    // by the time the log line reads its Id.
    SelectLevel(static_cast<size_t>(level - 1));
    Log("selected level " + gm->SelectedImpossibleTrackLevel->Id);
    PlayClick();
}

// Takes an index from 0, unlike the button handler. The whole row of glows is cleared first, which
// also removes the one lit by the preselection, and a level without a glow of its own is still
// selected.
void MainMenu::SelectLevel(size_t index) {
    GameManager* gm = GameManager::Instance();
    if (!gm || index >= gm->ImpossibleTracksLevelsDataList.size()) return;
    gm->SelectedImpossibleTrackLevel = gm->ImpossibleTracksLevelsDataList[index];
    for (auto& glow : LevelButtonGlow) SetActive(glow, false);
    if (index < LevelButtonGlow.size()) SetActive(LevelButtonGlow[index], true);
}

// Marks finished levels and writes best times. The time is for the selected bus alone while the
// finished mark counts any bus, so a level driven only with another bus shows the mark without a
// time.
void MainMenu::ShowLevelRecords() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    const LevelList& levels = gm->ImpossibleTracksLevelsDataList;
    auto bus = gm->SelectedBus();
    const PreferenceStore& prefs = engine().prefs();
    for (size_t i = 0; i < Levels.size() && i < levels.size(); ++i) {
        GameObject* button = Levels[i].get();
        if (!button || !levels[i]) continue;
        const LevelItem& level = *levels[i];
        // 0 stands for no time, both when no bus is selected and in the tests below.
        float best = bus ? BestTimes::Get(prefs, level, *bus) : 0.0f;
        // Finished with any bus, or before times were kept (the stars say so then).
        bool finished = level.EarnedStars > 0 || BestTimes::BestOfAnyBus(prefs, level, gm->BikesDataList) > 0.0f;
        if (GameObject* done = button->Find("Done")) done->SetActive(finished);
        if (GameObject* time = button->Find("BestTime")) {
            // The text is written even while hidden, so a time left from a previously selected bus
            // does not linger in it.
            time->SetActive(best > 0.0f);
            if (Text* t = time->GetComponent<Text>()) t->text = BestTimes::Format(best);
        }
    }
}

// ---- rewarded video ----------------------------------------------------------------------------

void MainMenu::ShowEarnedCashNotification() { ShowNotificationMsgFromTop(EarnedCashNotification.get()); }
// Goes through the shared notice path, so the banner also leaves by itself after
// BANNER_STAY_SECONDS.
void MainMenu::ShowAdNotAvailableNotification() { ShowNotificationMsgFromTop(AdNotAvailableNotification.get()); }

}  // namespace sky
