#pragma once
#include <memory>

#include "core/BikerItem.h"
#include "core/CustomizationItem.h"
#include "core/LevelItem.h"
#include "core/VehicleItem.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/time/Task.h"

namespace sky {

class PreferenceStore;

// The game's persistent state: the catalogues with the stored progress merged in, the coin
// balance, the selections and the flags the menus and the driving scene exchange. One instance
// lives from the first scene to the end of the process; a copy in a later scene removes itself.
class GameManager : public Component {
public:
    VehicleList BikesDataList;
    LevelList ImpossibleTracksLevelsDataList;
    LevelList OffroadTracksLevelsDataList;
    BikerList BikersDataList;
    CustomizationList FlagsDataList;
    CustomizationList LedsDataList;
    bool IsGameFirstLoop = false;
    bool IsRewardedVideoAvailable = false;
    bool IsVideoRewardEarned = false;
    bool IsCurrencyUpdated = false;
    int Currency = 0;
    int SelectedBusIndex = 0;
    int SelectedBikerIndex = 0;
    int SelectedFlagIndex = 0;
    int SelectedLedIndex = 0;
    int GameStartCount = 0;
    int rewardedVideoCount = 0;
    int RewardedVideoCount = 0;
    // Records inside the lists above (shared, never copies), or empty.
    std::shared_ptr<LevelItem> SelectedImpossibleTrackLevel;
    std::shared_ptr<LevelItem> SelectedOffroadTrackLevel;
    std::shared_ptr<VehicleItem> SelectedBike;
    std::shared_ptr<BikerItem> SelectedBiker;
    std::shared_ptr<CustomizationItem> SelectedFlag;
    std::shared_ptr<CustomizationItem> SelectedLed;
    bool IsGamePaused = false;
    bool IsGameEnded = false;
    bool IsOffroadLevel = false;
    bool IsGameLoaded = false;
    bool IsNextLevelClick = false;
    // Set with IsNextLevelClick by the garage exit: the menu then opens at the showroom rather than
    // at the level grid.
    bool IsGarageClick = false;

    static void Reflect(TypeBuilder<GameManager>& t);

    // The registered instance; when none is registered yet, the one among the loaded objects
    // (registered and kept across loads from then on). Null when there is none at all.
    static GameManager* Instance();

    void Awake() override;
    void Start() override;

    void UpdateCurrencyStatus(int value);
    void UpdateSelectedBikeIndex(int index);
    void UpdateSelectedBikerIndex(int index);
    void UpdateSelectedFlagIndex(int index);
    void UpdateSelectedLedIndex(int index);
    void UpdateTotalBikes();
    void UpdatePlayedLevels();
    void UpdateTotalGameOvers();
    void UpdateTotalGamePlayTime();
    int GetTotalGameOvers() const;
    int GetTotalCash() const;
    int GetMostBikes() const;
    int GetMaximumLevelNo() const;
    int GetTotalGamePlayTime() const;
    void UpdatePlayerControls(int value);
    void UpdateValues(VehicleItem& item);

    // SelectedBusIndex when it names a bus of BikesDataList, else 0: the stored "SelectedBike"
    // may hold anything, and every caller uses it as an index.
    int SafeSelectedBusIndex() const;
    // The bus at SafeSelectedBusIndex(); empty only while the catalogue is not built yet.
    std::shared_ptr<VehicleItem> SelectedBus() const;

private:
    void SetData();
    void SetSavedStates();
    void SetOffroadLevelsStatus();
    Task GamePlayTime();
    PreferenceStore& Prefs() const;
    void AddToStoredInt(const char* key, int amount);

    static inline Ref<GameManager> _instance;
};

}  // namespace sky
