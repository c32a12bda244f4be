/*
 * Carries the player's progress between the preference store and the in-memory catalogues. Start
 * clears the flags of the run, SetData fills the lists, then SetSavedStates and
 * SetOffroadLevelsStatus lay the stored values over them; that order matters, because the merges
 * walk the lists SetData fills. From then on the Update methods write changes back to the store,
 * the counters through AddToStoredInt, while the GamePlayTime coroutine adds up seconds in the
 * background. Instance, Awake and Start share _instance to keep a second copy from taking over.
 */
#include "core/GameManager.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/DataProvider.h"
#include "core/GameUtils.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/time/DeviceClock.h"
#include "engine/time/Time.h"

namespace sky {

void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    // The only two flags a scene may preset; start-up resets every other one.
    t.Field("IsOffroadLevel", &GameManager::IsOffroadLevel).Field("IsNextLevelClick", &GameManager::IsNextLevelClick);
}

// Searches the loaded objects only while nothing is registered, so a caller that runs before Awake
// still gets the manager. Without an engine the answer is null.
GameManager* GameManager::Instance() {
    if (GameManager* gm = _instance.get()) return gm;
    Engine* engine = Engine::TryGet();
    if (!engine) return nullptr;
    GameManager* found = engine->FindObjectOfType<GameManager>(true);
    if (found) {
        _instance = found;
        found->gameObject().DontDestroyOnLoad();
    }
    return found;
}

// The comparison with this matters because Instance() may have registered this very object before
// its Awake ran; a plain else would destroy the registered manager.
void GameManager::Awake() {
    Log("GameManager awake on \"" + gameObject().name + "\"");
    if (!_instance) {
        _instance = this;
        gameObject().DontDestroyOnLoad();
    } else if (_instance.get() != this) {
        engine().Destroy(&gameObject());
    }
}

void GameManager::Start() {
    // A copy that slipped past Awake (found by Instance() elsewhere) must not run the start-up twice.
    if (_instance.get() != this) return;
    Log("GameManager start");
    RewardedVideoCount = 0;
    SelectedImpossibleTrackLevel.reset();
    SelectedOffroadTrackLevel.reset();
    SelectedBike.reset();
    IsGamePaused = false;
    IsGameEnded = false;
    IsRewardedVideoAvailable = false;
    IsVideoRewardEarned = false;
    // Cleared before SetSavedStates runs, which raises it again when it grants the starting coins.
    IsCurrencyUpdated = false;
    IsGameLoaded = false;
    IsGameFirstLoop = true;
    // Counted afresh every launch: the merge below adds one per bus found bought.
    Prefs().SetInt(GameUtils::TOTAL_BIKES, 1);
    SetData();
    SetSavedStates();
    SetOffroadLevelsStatus();
    StartCoroutine(GamePlayTime());
}

PreferenceStore& GameManager::Prefs() const { return engine().prefs(); }

// Reads, adds and flushes in one step. A missing key counts as 0, and a counter already at INT_MAX
// stays there.
void GameManager::AddToStoredInt(const char* key, int amount) {
    PreferenceStore& prefs = Prefs();
    prefs.SetInt(key, SaturatingAdd(prefs.GetInt(key, 0), amount));
    prefs.Save();
}

void GameManager::SetData() {
    BikesDataList = DataProvider::GetVehiclesDataList();
    ImpossibleTracksLevelsDataList = DataProvider::GetImpossibleTracksLevelsDataList();
    OffroadTracksLevelsDataList = DataProvider::GetOffroadTracksLevelsDataList();
    BikersDataList = DataProvider::GetBikersDataList();
    FlagsDataList = DataProvider::GetFlagsDataList();
    LedsDataList = DataProvider::GetLedsDataList();

    PreferenceStore& prefs = Prefs();
    GameStartCount = prefs.GetInt(GameUtils::GAME_START_COUNT, 0);
    // The member ends up with this launch included: a stored 4 is read, 5 is written and 5 is read
    // back. The very first launch gives 1.
    prefs.SetInt(GameUtils::GAME_START_COUNT, SaturatingAdd(GameStartCount, 1));
    GameStartCount = prefs.GetInt(GameUtils::GAME_START_COUNT, 0);

    engine().screen().SetKeepAwake(true);
}

namespace {

// The item's name is part of its stored identity, so renaming a catalogue item cuts it off from
// the progress saved under the old name.
std::string Key(const std::string& name, const char* suffix) { return name + suffix; }

// A group is judged by its second level: while that one is still locked only the first level's
// key is written; once it is open every level stands on its own stored key.
template <class OnLevel>
void MergeLevelGroup(PreferenceStore& prefs, LevelList& levels, OnLevel&& onLevel) {
    // The test below reads levels[1], so a group of one level or none is left as the catalogue
    // built it.
    if (levels.size() < 2) return;
    // A missing key reads as 1, locked, so a new player takes this branch. It changes the store
    // alone; the records in memory keep their catalogue values.
    if (prefs.GetInt(Key(levels[1]->Name, GameUtils::TAG_IS_LOCKED), 1) == 1) {
        prefs.SetInt(Key(levels[0]->Name, GameUtils::TAG_IS_LOCKED), 0);
        prefs.Save();
        return;
    }
    for (auto& level : levels) {
        int locked = prefs.GetInt(Key(level->Name, GameUtils::TAG_IS_LOCKED), 1);
        int stars = prefs.GetInt(Key(level->Name, GameUtils::TAG_EARNED_STARS), 0);
        bool unlock = locked == 0;
        // Runs before the record is changed and for locked levels too, so the callback gets the
        // stored stars and lock state as arguments.
        onLevel(*level, stars, unlock);
        // Stars are taken over only together with the unlock: a level with 2 stored stars but no
        // unlock key keeps its catalogue values.
        if (unlock) {
            level->EarnedStars = stars;
            level->IsLocked = false;
        }
    }
}

// Only ever opens items. One that the catalogue ships unlocked stays open even when its key is
// missing or holds 1.
template <class List>
void MergeLockStates(PreferenceStore& prefs, List& items) {
    for (auto& item : items)
        if (prefs.GetInt(Key(item->Name, GameUtils::TAG_IS_LOCKED), 1) == 0) item->IsLocked = false;
}

}  // namespace

void GameManager::SetSavedStates() {
    PreferenceStore& prefs = Prefs();
    Currency = prefs.GetInt(GameUtils::TAG_CURRENCY, 0);
    SelectedBusIndex = prefs.GetInt(GameUtils::SELECTED_BIKE, 0);
    SelectedBikerIndex = prefs.GetInt(GameUtils::SELECTED_BIKER, 0);
    // With 5 buses a stored 7 or -1 becomes 0, and so does any index while the list is empty. Only
    // the member is corrected; the stored value stays until the next selection.
    if (SelectedBusIndex < 0 || SelectedBusIndex >= static_cast<int>(BikesDataList.size())) {
        Log("stored SelectedBike " + std::to_string(SelectedBusIndex) + " names no bus; using bus 0");
        SelectedBusIndex = 0;
    }

    // A missing balance and one spent down to 0 look the same here, and both receive the 100
    // starting coins.
    if (Currency == 0) UpdateCurrencyStatus(GameUtils::START_CURRENCY);
    Log("set");

    for (auto& bus : BikesDataList) {
        // The catalogue figure is the fallback, so a bus that was never upgraded keeps its factory
        // values. The upgrade levels further down fall back to 0 instead.
        bus->Power = prefs.GetFloat(Key(bus->Name, GameUtils::BIKE_POWER), bus->Power);
        bus->Brakes = prefs.GetFloat(Key(bus->Name, GameUtils::BIKE_BRAKES), bus->Brakes);
        bus->Suspension = prefs.GetFloat(Key(bus->Name, GameUtils::BIKE_SUSPENSION), bus->Suspension);
        bus->Nos = prefs.GetFloat(Key(bus->Name, GameUtils::BIKE_NOS), bus->Nos);
        bus->PowerLevel = prefs.GetInt(Key(bus->Name, GameUtils::POWER_LEVEL), 0);
        bus->BrakesLevel = prefs.GetInt(Key(bus->Name, GameUtils::BRAKE_LEVEL), 0);
        bus->SuspensionLevel = prefs.GetInt(Key(bus->Name, GameUtils::SUSPENSION_LEVEL), 0);
        bus->NosLevel = prefs.GetInt(Key(bus->Name, GameUtils::NOS_LEVEL), 0);
        if (prefs.GetInt(Key(bus->Name, GameUtils::TAG_IS_LOCKED), 1) == 0) {
            bus->IsLocked = false;
            // Start put the counter at 1, so two buses with a stored unlock bring it to 3. Without
            // that reset the same buses would be counted again at each launch.
            UpdateTotalBikes();
        }
    }

    MergeLockStates(prefs, BikersDataList);
    MergeLockStates(prefs, FlagsDataList);
    MergeLockStates(prefs, LedsDataList);

    MergeLevelGroup(prefs, ImpossibleTracksLevelsDataList, [](LevelItem&, int, bool) { Log("LevelsLocked"); });
}

void GameManager::SetOffroadLevelsStatus() {
    MergeLevelGroup(Prefs(), OffroadTracksLevelsDataList, [](LevelItem& level, int stars, bool unlock) {
        Log(level.Name + std::to_string(stars));
        if (unlock) Log(level.Name + "IsUnlockeddddddd");
    });
}

Task GameManager::GamePlayTime() {
    // Real time on purpose: paused play and level-end panels count as time in the game. The
    // seconds come from the device's uptime rather than from frame steps, which the frame loop
    // caps: a stalled process or a sleeping machine is caught up at the next count.
    DeviceClock* clock = &engine().clock();
    // Elapsed time is always measured from this one start and compared with the seconds already
    // stored, so late wake-ups do not add up to drift.
    double start = clock->Uptime();
    int counted = 0;
    for (;;) {
        double elapsed = clock->Uptime() - start;
        // Sleeps up to the next whole second: at 2.3 s elapsed the wait is 0.7 s. The epsilon
        // treats a reading just under a second as that second, which can push the result slightly
        // over 1, hence the clamp.
        double untilNext = std::floor(elapsed + Time::kEpsilon) + 1.0 - elapsed;
        co_await WaitRealtime(std::clamp(untilNext, 0.0, 1.0));
        if (&engine().clock() != clock) {
            // A clock put in place later (a test's, a script's) starts counting where this one stopped.
            clock = &engine().clock();
            // With 7 seconds counted and a new clock reading 100, start becomes 93, so elapsed is
            // 7 again and nothing is counted twice or lost but the unfinished second.
            start = clock->Uptime() - counted;
        }
        int whole = static_cast<int>(std::floor(clock->Uptime() - start + Time::kEpsilon));
        // A wake-up just short of the second adds nothing and waits again. After a stall from 2 to
        // 5.2 seconds, whole is 5 and 3 seconds are stored at once.
        if (whole <= counted) continue;
        AddToStoredInt(GameUtils::TOTAL_TIME_IN_GAME, whole - counted);
        counted = whole;
    }
}

// Adds to the balance rather than setting it; a negative value takes coins away, and checking that
// the balance covers it is up to the caller. Member and store change together, and the flag stays
// raised for whoever watches the balance.
void GameManager::UpdateCurrencyStatus(int value) {
    Currency = SaturatingAdd(Currency, value);
    PreferenceStore& prefs = Prefs();
    prefs.SetInt(GameUtils::TAG_CURRENCY, Currency);
    prefs.Save();
    IsCurrencyUpdated = true;
}

// Stores the index as given. Code that needs a bus from it goes through SafeSelectedBusIndex() or
// SelectedBus(), which check the range.
void GameManager::UpdateSelectedBikeIndex(int index) {
    SelectedBusIndex = index;
    Prefs().SetInt(GameUtils::SELECTED_BIKE, index);
    Prefs().Save();
}

void GameManager::UpdateSelectedBikerIndex(int index) {
    SelectedBikerIndex = index;
    Prefs().SetInt(GameUtils::SELECTED_BIKER, index);
    Prefs().Save();
}

void GameManager::UpdateSelectedFlagIndex(int index) {
    SelectedFlagIndex = index;
    Prefs().SetInt(GameUtils::SELECTED_FLAG, index);
    Prefs().Save();
}

void GameManager::UpdateSelectedLedIndex(int index) {
    SelectedLedIndex = index;
    Prefs().SetInt(GameUtils::SELECTED_LED, index);
    Prefs().Save();
}

void GameManager::UpdateTotalBikes() {
    AddToStoredInt(GameUtils::TOTAL_BIKES, 1);
    Log("Total Bikes" + std::to_string(Prefs().GetInt(GameUtils::TOTAL_BIKES, 0)));
}

void GameManager::UpdatePlayedLevels() { AddToStoredInt(GameUtils::PLAYED_LEVELS, 1); }
void GameManager::UpdateTotalGameOvers() { AddToStoredInt(GameUtils::TOTAL_GAME_OVERS, 1); }
// Adds one second to the same key that GamePlayTime feeds.
void GameManager::UpdateTotalGamePlayTime() { AddToStoredInt(GameUtils::TOTAL_TIME_IN_GAME, 1); }

int GameManager::GetTotalGameOvers() const { return Prefs().GetInt(GameUtils::TOTAL_GAME_OVERS, 0); }
// Reads the store, not the Currency member; the two agree as long as changes go through
// UpdateCurrencyStatus.
int GameManager::GetTotalCash() const { return Prefs().GetInt(GameUtils::TAG_CURRENCY, 0); }
int GameManager::GetMostBikes() const { return Prefs().GetInt(GameUtils::TOTAL_BIKES, 0); }
int GameManager::GetMaximumLevelNo() const { return Prefs().GetInt(GameUtils::PLAYED_LEVELS, 0); }
int GameManager::GetTotalGamePlayTime() const { return Prefs().GetInt(GameUtils::TOTAL_TIME_IN_GAME, 0); }

void GameManager::UpdatePlayerControls(int value) {
    Prefs().SetInt(GameUtils::PLAYER_CONTROL, value);
    Prefs().Save();
}

// Refreshes one record the way SetSavedStates does for the whole list, without touching its lock
// or the bus counter. Missing figures keep what the record holds now, missing levels become 0.
void GameManager::UpdateValues(VehicleItem& item) {
    PreferenceStore& prefs = Prefs();
    item.Power = prefs.GetFloat(Key(item.Name, GameUtils::BIKE_POWER), item.Power);
    item.Brakes = prefs.GetFloat(Key(item.Name, GameUtils::BIKE_BRAKES), item.Brakes);
    item.Suspension = prefs.GetFloat(Key(item.Name, GameUtils::BIKE_SUSPENSION), item.Suspension);
    item.Nos = prefs.GetFloat(Key(item.Name, GameUtils::BIKE_NOS), item.Nos);
    item.PowerLevel = prefs.GetInt(Key(item.Name, GameUtils::POWER_LEVEL), 0);
    item.BrakesLevel = prefs.GetInt(Key(item.Name, GameUtils::BRAKE_LEVEL), 0);
    item.SuspensionLevel = prefs.GetInt(Key(item.Name, GameUtils::SUSPENSION_LEVEL), 0);
    item.NosLevel = prefs.GetInt(Key(item.Name, GameUtils::NOS_LEVEL), 0);
}

int GameManager::SafeSelectedBusIndex() const {
    // The size is cast to int because comparing a negative index with an unsigned size would turn
    // it into a huge number.
    return SelectedBusIndex >= 0 && SelectedBusIndex < static_cast<int>(BikesDataList.size()) ? SelectedBusIndex : 0;
}

std::shared_ptr<VehicleItem> GameManager::SelectedBus() const {
    // Index 0 is also the answer for an empty list, where it names no element, so that case has to
    // be caught first.
    if (BikesDataList.empty()) return nullptr;
    return BikesDataList[static_cast<size_t>(SafeSelectedBusIndex())];
}

}  // namespace sky
