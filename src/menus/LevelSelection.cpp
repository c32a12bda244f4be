/*
 * Fills the level grid from the game manager's records and turns button clicks into the selected
 * level that the driving scene is loaded with. Awake draws one of the two groups and preselects a
 * level; later clicks only move the glow and replace the selection. The coin display runs apart
 * from this, with Update comparing the stored balance with the one last shown. Button, glow and
 * record lists are matched by index and may differ in length.
 */
#include "menus/LevelSelection.h"

#include <algorithm>
#include <string>

#include "core/GameManager.h"
#include "core/GameUtils.h"
#include "core/LevelItem.h"
#include "core/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/ui/Button.h"
#include "menus/MainMenu.h"
#include "menus/MainSceneManager.h"

namespace sky {

void LevelSelection::Reflect(TypeBuilder<LevelSelection>& t) {
    using L = LevelSelection;
    t.Field("CurrencyText", &L::CurrencyText)
        .Field("ImpossibleTrackLevels", &L::ImpossibleTrackLevels)
        .Field("OffroadTrackLevels", &L::OffroadTrackLevels)
        .Field("Levels", &L::Levels)
        .Field("LevelButtonGlow", &L::LevelButtonGlow)
        .Field("OffroadLevels", &L::OffroadLevels)
        .Field("OffroadLevelButtonGlow", &L::OffroadLevelButtonGlow);
    t.Handler("OnLevelButtonClick", &L::OnLevelButtonClick)
        .Handler("OnOffroadLevelButtonClick", &L::OnOffroadLevelButtonClick)
        .Handler("OnPlayButtonClick", &L::OnPlayButtonClick)
        .Handler("OnBackButtonClicked", &L::OnBackButtonClicked);
}

namespace {

void SetActive(const Ref<GameObject>& obj, bool active) {
    if (GameObject* o = obj.get()) o->SetActive(active);
}

void PlayClick() {
    if (SoundManager* sound = SoundManager::Instance()) sound->PlayButtonClickSound();
}

// Only switches pictures on and never off, so it relies on the stars starting out hidden. With
// three pictures, a stored 5 shows three and a stored -1 shows none.
void ShowStars(GameObject& button, int stars) {
    GameObject* base = button.Find("StarBase");
    if (!base) return;
    // Stored stars come from the preference file; never reach past the pictures the scene has.
    int shown = std::clamp(stars, 0, base->childCount());
    for (int s = 0; s < shown; ++s) base->child(s)->SetActive(true);
}

}  // namespace

void LevelSelection::Awake() {
    Instance = this;
    SetData();
}

void LevelSelection::OnEnable() {
    // The menu's own coin display may have taken the change flag while this screen was closed.
    ShowStoredCoins();
}

void LevelSelection::ShowStoredCoins() {
    // The shown balance is remembered even when there is no text object, because Update compares
    // against it to notice a change.
    shownCoins_ = engine().prefs().GetInt(GameUtils::TAG_CURRENCY, 0);
    if (Text* text = CurrencyText.get()) text->text = std::to_string(shownCoins_);
}

// Without a game manager only the coins are drawn and both groups stay as the scene has them.
// IsOffroadLevel decides which group is filled, which selection is set and which of the two
// containers is visible.
void LevelSelection::SetData() {
    ShowStoredCoins();
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (gm->IsOffroadLevel) {
        const LevelList& offroad = gm->OffroadTracksLevelsDataList;
        // The first offroad track shows full marks as soon as the second one is open.
        if (offroad.size() > 1 && !offroad[1]->IsLocked && !OffroadLevels.empty())
            if (GameObject* first = OffroadLevels[0].get()) ShowStars(*first, 3);
        DrawGroup(OffroadLevels, offroad);
        // A null pick means the first level is locked; the selection made earlier is then kept
        // instead of being overwritten with null.
        if (auto pick = Preselect(OffroadLevels, OffroadLevelButtonGlow, offroad)) gm->SelectedOffroadTrackLevel = pick;
        SetActive(OffroadTrackLevels, true);
        SetActive(ImpossibleTrackLevels, false);
    } else {
        const LevelList& tracks = gm->ImpossibleTracksLevelsDataList;
        DrawGroup(Levels, tracks);
        if (auto pick = Preselect(Levels, LevelButtonGlow, tracks)) gm->SelectedImpossibleTrackLevel = pick;
        SetActive(OffroadTrackLevels, false);
        SetActive(ImpossibleTrackLevels, true);
    }
}

void LevelSelection::DrawGroup(const std::vector<Ref<GameObject>>& buttons, const LevelList& records) {
    // Stops at the shorter of the two lists, so spare buttons or spare records are ignored.
    for (size_t i = 0; i < buttons.size() && i < records.size(); ++i) {
        const LevelItem& record = *records[i];
        GameObject* button = buttons[i].get();
        // A locked level is skipped whole: its button keeps the lock, the interactable state and
        // the stars it has in the scene.
        if (record.IsLocked || !button) continue;
        if (Button* b = button->GetComponent<Button>()) b->interactable = true;
        if (GameObject* lock = button->Find("Lock")) lock->SetActive(false);
        EarnedStars = record.EarnedStars;
        ShowStars(*button, EarnedStars);
    }
}

// Counts the open levels from the start and stops at the first locked one. With open, open,
// locked, open the count k is 2, so index 1 is remembered, its glow lit and its record returned;
// the open fourth level is not considered. Other glows are not cleared here.
std::shared_ptr<LevelItem> LevelSelection::Preselect(const std::vector<Ref<GameObject>>& buttons,
                                                     const std::vector<Ref<GameObject>>& glows,
                                                     const LevelList& records) {
    size_t k = 0;
    while (k < buttons.size() && k < records.size() && !records[k]->IsLocked) ++k;
    if (k == 0) return nullptr;
    MaxLevelUnlockedIndex = static_cast<int>(k) - 1;
    if (k - 1 < glows.size()) SetActive(glows[k - 1], true);
    return records[k - 1];
}

void LevelSelection::Update() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // Our menu scene carries this screen beside the main menu, whose coin display waits on the
    // same change flag. Whichever of the two updated first used to take the flag from the other,
    // leaving one display on the old balance. So while the main menu is up it alone clears the
    // flag, and a change it has already taken still shows here: the shown balance is compared
    // with the stored one.
    if (gm->IsCurrencyUpdated) {
        ShowStoredCoins();
        MainMenu* menu = MainMenu::Instance.get();
        // isActiveAndEnabled matters here: a main menu that exists but is switched off cannot
        // clear the flag, so this screen does it.
        if (!menu || !menu->isActiveAndEnabled()) gm->IsCurrencyUpdated = false;
    } else if (engine().prefs().GetInt(GameUtils::TAG_CURRENCY, 0) != shownCoins_) {
        // Reached when the flag is down but the stored balance differs from the shown one, as
        // after the main menu has cleared the flag first.
        ShowStoredCoins();
    }
}

// Levels count from 1 on the buttons and from 0 in the lists, so button 3 selects record 2. A
// number outside the list returns before anything changes, click sound included.
void LevelSelection::OnLevelButtonClick(int level) {
    GameManager* gm = GameManager::Instance();
    if (!gm || level < 1 || level > static_cast<int>(gm->ImpossibleTracksLevelsDataList.size())) return;
    size_t index = static_cast<size_t>(level - 1);
    gm->SelectedImpossibleTrackLevel = gm->ImpossibleTracksLevelsDataList[index];
    // Clearing the whole row first also removes the glow that Preselect lit, so at most one stays
    // on.
    for (auto& glow : LevelButtonGlow) SetActive(glow, false);
    if (index < LevelButtonGlow.size()) SetActive(LevelButtonGlow[index], true);
    Log("selected level " + gm->SelectedImpossibleTrackLevel->Id);
    PlayClick();
}

// Works like OnLevelButtonClick, but on the offroad records, glows and selection, leaving the
// other group's selection alone.
void LevelSelection::OnOffroadLevelButtonClick(int level) {
    GameManager* gm = GameManager::Instance();
    if (!gm || level < 1 || level > static_cast<int>(gm->OffroadTracksLevelsDataList.size())) return;
    size_t index = static_cast<size_t>(level - 1);
    gm->SelectedOffroadTrackLevel = gm->OffroadTracksLevelsDataList[index];
    for (auto& glow : OffroadLevelButtonGlow) SetActive(glow, false);
    if (index < OffroadLevelButtonGlow.size()) SetActive(OffroadLevelButtonGlow[index], true);
    Log("selected offroad level " + gm->SelectedOffroadTrackLevel->Id);
    PlayClick();
}

void LevelSelection::OnPlayButtonClick() {
    // The loading cover is switched on before the scene change is requested.
    if (MainSceneManager* manager = MainSceneManager::Instance.get()) SetActive(manager->Loading, true);
    PlayClick();
    engine().LoadScene("GamePlay");
}

void LevelSelection::OnBackButtonClicked() {
    if (MainSceneManager* manager = MainSceneManager::Instance.get()) {
        // The panel is switched off and the flag lowered before the mode selection is scaled in,
        // so the two screens do not overlap.
        SetActive(manager->LevelsPanel, false);
        manager->IsLevelSelectionOn = false;
        manager->SetActiveTrueWithScale(manager->ModeSelectionPanel.get());
    }
    PlayClick();
}

}  // namespace sky
