#pragma once
#include <memory>
#include <vector>

#include "core/LevelItem.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/ui/Text.h"

namespace sky {

// The track overview: one of the two level groups as a grid of buttons with their earned stars,
// the furthest open level of the unbroken run from level 1 preselected, and Play straight into
// the driving scene. It draws once, when it is created, from the game manager's records.
class LevelSelection : public Component {
public:
    static inline Ref<LevelSelection> Instance;

    Ref<Text> CurrencyText;
    Ref<GameObject> ImpossibleTrackLevels;
    Ref<GameObject> OffroadTrackLevels;
    std::vector<Ref<GameObject>> Levels;
    std::vector<Ref<GameObject>> LevelButtonGlow;
    std::vector<Ref<GameObject>> OffroadLevels;
    std::vector<Ref<GameObject>> OffroadLevelButtonGlow;

    static void Reflect(TypeBuilder<LevelSelection>& t);

    void Awake() override;
    void OnEnable() override;
    void Update() override;

    void SetData();
    void OnLevelButtonClick(int level);
    void OnOffroadLevelButtonClick(int level);
    void OnPlayButtonClick();
    void OnBackButtonClicked();

    int maxLevelUnlockedIndex() const { return MaxLevelUnlockedIndex; }

private:
    void DrawGroup(const std::vector<Ref<GameObject>>& buttons, const LevelList& records);
    // Returns the record to select, or null when the group's first level is locked.
    std::shared_ptr<LevelItem> Preselect(const std::vector<Ref<GameObject>>& buttons,
                                         const std::vector<Ref<GameObject>>& glows, const LevelList& records);
    void ShowStoredCoins();

    int SelectedIndex = 0;
    int EarnedStars = 0;
    int MaxLevelUnlockedIndex = 0;
    int shownCoins_ = 0;  // the balance CurrencyText shows
};

}  // namespace sky
