/*
 * Starts GameManager in a small engine and checks how stored preferences and the built-in
 * catalogue combine at launch, and what is written back afterwards. Most tests set keys first,
 * then create the component and run one frame, because its start-up work is done in that frame.
 * Item keys are an item's name followed by a suffix, such as "Bus2IsLocked". Tests with several
 * cases build a separate Engine for each, so no case sees another's store or manager.
 */
#include <gtest/gtest.h>

#include <memory>

#include <string>
#include <vector>

#include "core/DataProvider.h"
#include "core/GameManager.h"
#include "core/GameUtils.h"
#include "core/SoundManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/time/DeviceClock.h"

namespace sky {
// Declared in sky and not in the unnamed namespace below, where it would be a different function
// with no definition.
void RegisterCoreComponents();
}

using namespace sky;

namespace {

// The log is the first member, so it already listens while the engine is constructed, and it is
// destroyed last.
struct GameManagerTest : ::testing::Test {
    LogCapture log;
    Engine engine{EngineOptions{}};
    // A reference into the engine, which therefore has to be declared before it.
    PreferenceStore& prefs = engine.prefs();

    void SetUp() override {
        RegisterCoreComponents();
        // The device's clock follows the frames here, as in a fixed-step run of the game.
        engine.SetClock(std::make_unique<SimulatedClock>(*DateTime::FromParts(2026, 3, 10, 10, 0, 0, 0, 60),
                                                         [this] { return engine.time().realtime(); }));
    }

    // Creates the game manager and runs the frame on which it starts.
    GameManager* Launch() {
        // The engine owns the component. The pointer stays usable only while its object lives.
        auto* gm = engine.CreateObject("GameManager")->AddComponent<GameManager>();
        engine.Frame(1 / 60.0);
        return gm;
    }
    void Frames(int n, double dt = 1 / 60.0) {
        for (int i = 0; i < n; ++i) engine.Frame(dt);
    }
};

TEST_F(GameManagerTest, FirstLaunchWritesTheStartingStore) {
    engine.CreateObject("SoundManager")->AddComponent<SoundManager>();
    GameManager* gm = Launch();

    EXPECT_EQ(gm->Currency, 100);
    // The default of -1 is a value the game does not store here, so a missing key cannot pass for
    // a written one.
    EXPECT_EQ(prefs.GetInt("Curreny", -1), 100);
    EXPECT_TRUE(gm->IsCurrencyUpdated);
    EXPECT_EQ(prefs.GetInt("GameStartCount", -1), 1);
    EXPECT_EQ(gm->GameStartCount, 1);
    EXPECT_EQ(prefs.GetInt("_TotalBikes", -1), 1);
    EXPECT_EQ(prefs.GetInt("Level1IsLocked", -1), 0);
    EXPECT_EQ(prefs.GetInt("OffLevel1IsLocked", -1), 0);
    // The missing key matters: the second level's key decides at the next launch how the whole
    // group is merged.
    EXPECT_FALSE(prefs.HasKey("Level2IsLocked"));
    EXPECT_FALSE(prefs.HasUnsavedChanges()) << "the start-up flushes what it wrote";
    EXPECT_TRUE(engine.screen().keepAwake());

    // Lists the names of the open items. The parameter is generic because the lists hold different
    // record types.
    auto unlocked = [](const auto& list) {
        std::vector<std::string> names;
        for (auto& item : list)
            if (!item->IsLocked) names.push_back(item->Name);
        return names;
    };
    EXPECT_EQ(unlocked(gm->BikesDataList), std::vector<std::string>{"Bus1"});
    EXPECT_EQ(unlocked(gm->ImpossibleTracksLevelsDataList), std::vector<std::string>{"Level1"});
    EXPECT_EQ(unlocked(gm->OffroadTracksLevelsDataList), std::vector<std::string>{"OffLevel1"});
    EXPECT_EQ(unlocked(gm->BikersDataList), std::vector<std::string>{"0"});
    EXPECT_EQ(unlocked(gm->FlagsDataList), std::vector<std::string>{"Flag1"});
    EXPECT_EQ(unlocked(gm->LedsDataList), std::vector<std::string>{"Led1"});
    EXPECT_EQ(gm->SelectedBusIndex, 0);
    EXPECT_FALSE(gm->SelectedBike);
    EXPECT_FALSE(gm->SelectedImpossibleTrackLevel);
    EXPECT_TRUE(gm->IsGameFirstLoop);
    EXPECT_TRUE(log.Contains("set"));

    EXPECT_TRUE(prefs.HasKey("SoundVolume"));
    // The default of 5 shows that the 0 was really stored and is not just the answer for a missing
    // key.
    EXPECT_FLOAT_EQ(prefs.GetFloat("SoundVolume", 5.0f), 0.0f);
    // The play-time count began on the launch frame, so sixty more frames complete its first
    // second.
    Frames(60);
    EXPECT_EQ(prefs.GetInt("_totalTimeInGame"), 1);
}

TEST_F(GameManagerTest, StartingGrantAppliesWheneverTheStoredBalanceIsZero) {
    struct Case {
        int stored;
        int expected;
        bool updated;
    };
    // The grant applies to a balance of exactly 0. A debt of 40 is left as it is, and the updated
    // flag is raised only when the grant was made.
    for (Case c : {Case{0, 100, true}, Case{250, 250, false}, Case{-40, -40, false}}) {
        Engine e{EngineOptions{}};
        e.prefs().SetInt("Curreny", c.stored);
        // Not a first launch: the grant depends on the balance and not on the number of starts.
        e.prefs().SetInt("GameStartCount", 4);
        auto* gm = e.CreateObject("GM")->AddComponent<GameManager>();
        e.Frame(1 / 60.0);
        EXPECT_EQ(gm->Currency, c.expected) << c.stored;
        EXPECT_EQ(e.prefs().GetInt("Curreny"), c.expected) << c.stored;
        EXPECT_EQ(gm->IsCurrencyUpdated, c.updated) << c.stored;
        EXPECT_EQ(gm->GameStartCount, 5);
    }
}

TEST_F(GameManagerTest, BoughtBusIsUnlockedAndCounted) {
    prefs.SetInt("Bus2IsLocked", 0);
    prefs.SetInt("Bus3IsLocked", 7);  // anything but 0 is locked
    prefs.SetInt("_TotalBikes", 9);   // recounted from 1 every launch
    GameManager* gm = Launch();
    EXPECT_FALSE(gm->BikesDataList[1]->IsLocked);
    EXPECT_TRUE(gm->BikesDataList[2]->IsLocked);
    // One for the first bus plus one for Bus2; the stored 9 plays no part.
    EXPECT_EQ(prefs.GetInt("_TotalBikes"), 2);
    // The count follows the label without a space, so this is "Total Bikes" and 2.
    EXPECT_TRUE(log.Contains("Total Bikes2"));
}

TEST_F(GameManagerTest, StoredUpgradesOverrideTheCatalogueAndAbsentOnesKeepIt) {
    // The stored names differ from the fields: "BikeSpeed" fills Power, and further down
    // "BrakeLevel" fills BrakesLevel.
    prefs.SetFloat("Bus2BikeSpeed", 0.9f);
    prefs.SetFloat("Bus2BikeNos", 0.1f);
    prefs.SetInt("Bus2PowerLevel", 3);
    prefs.SetInt("Bus2NosLevel", 1);
    GameManager* gm = Launch();
    const VehicleItem& bus1 = *gm->BikesDataList[0];
    EXPECT_FLOAT_EQ(bus1.Power, 0.4f);
    EXPECT_FLOAT_EQ(bus1.Suspension, 0.3f);
    EXPECT_FLOAT_EQ(bus1.Brakes, 0.3f);
    EXPECT_FLOAT_EQ(bus1.Nos, 0.4f);
    EXPECT_EQ(bus1.PowerLevel + bus1.BrakesLevel + bus1.SuspensionLevel + bus1.NosLevel, 0);
    const VehicleItem& bus2 = *gm->BikesDataList[1];
    EXPECT_FLOAT_EQ(bus2.Power, 0.9f);
    EXPECT_FLOAT_EQ(bus2.Nos, 0.1f);
    // No brake value was stored for Bus2, so the catalogue's 0.3 stays beside the two changed
    // values.
    EXPECT_FLOAT_EQ(bus2.Brakes, 0.3f);
    EXPECT_EQ(bus2.PowerLevel, 3);
    EXPECT_EQ(bus2.NosLevel, 1);

    prefs.SetFloat("Bus1BikeBrakes", 0.8f);
    prefs.SetInt("Bus1BrakeLevel", 2);
    // Reads the store again for this one bus, so an upgrade can take effect without a new launch.
    gm->UpdateValues(*gm->BikesDataList[0]);
    EXPECT_FLOAT_EQ(gm->BikesDataList[0]->Brakes, 0.8f);
    EXPECT_EQ(gm->BikesDataList[0]->BrakesLevel, 2);
}

TEST_F(GameManagerTest, ItemsUnlockByTheirNamesKeys) {
    prefs.SetInt("1IsLocked", 0);  // the rider named "1", Id "2"
    prefs.SetInt("Flag3IsLocked", 0);
    prefs.SetInt("Led6IsLocked", 0);
    GameManager* gm = Launch();
    EXPECT_FALSE(gm->BikersDataList[1]->IsLocked);
    // The key names "Flag3", which is at index 2; its neighbour Flag2 has no key and stays locked.
    EXPECT_FALSE(gm->FlagsDataList[2]->IsLocked);
    EXPECT_TRUE(gm->FlagsDataList[1]->IsLocked);
    EXPECT_FALSE(gm->LedsDataList[5]->IsLocked);
}

// Both groups follow one rule, decided by the group's second level.
struct LevelMergeCase {
    // Shown when the case fails, together with the name of the group.
    const char* what;
    std::vector<std::pair<int, int>> lockKeys;  // level number -> stored IsLocked
    std::vector<std::pair<int, int>> starKeys;  // level number -> stored EarnedStars
    std::vector<int> unlocked;                  // level numbers unlocked after start-up
    std::vector<std::pair<int, int>> stars;     // level number -> EarnedStars after start-up
    int firstKey;  // "…1IsLocked" afterwards, -1 when absent
};

TEST_F(GameManagerTest, LevelGroupsMergeByTheSecondLevelAndThenEachOwnKey) {
    // When the second level is absent or stored as 1, the group counts as new: the first level's
    // key is written as 0 and other keys are ignored. Any other value makes each level follow its
    // own key, and a level without one keeps its catalogue state. Stars are read only for levels
    // whose own key opens them: in the fourth case the three stars stored for level 1 are left
    // unread because it has no lock key.
    const std::vector<LevelMergeCase> cases = {
        {"second level absent: only the first key is written, no stars read",
         {}, {{1, 3}}, {1}, {{1, 0}}, 0},
        {"second level locked with 1: later keys are ignored",
         {{2, 1}, {3, 0}}, {{3, 2}}, {1}, {{3, 0}}, 0},
        {"second open: a level without a key stays locked even after an open one",
         {{1, 0}, {2, 0}, {4, 0}}, {{1, 3}, {2, 2}, {4, 1}}, {1, 2, 4}, {{1, 3}, {2, 2}, {3, 0}, {4, 1}}, 0},
        {"second open, first never stored: the first keeps its catalogue state",
         {{2, 0}}, {{1, 3}, {2, 1}}, {1, 2}, {{1, 0}, {2, 1}}, -1},
        {"second stored as 2: judged per level, the first stays open from the catalogue",
         {{2, 2}, {3, 0}}, {}, {1, 3}, {}, -1},
    };
    for (const char* group : {"Level", "OffLevel"}) {
        for (const auto& c : cases) {
            Engine e{EngineOptions{}};
            // Builds a full key from its parts: for "OffLevel", 2 and "IsLocked" it gives
            // "OffLevel2IsLocked".
            auto key = [&](int n, const char* suffix) { return group + std::to_string(n) + suffix; };
            for (auto [n, v] : c.lockKeys) e.prefs().SetInt(key(n, "IsLocked"), v);
            for (auto [n, v] : c.starKeys) e.prefs().SetInt(key(n, "EarnedStars"), v);
            auto* gm = e.CreateObject("GM")->AddComponent<GameManager>();
            e.Frame(1 / 60.0);
            // The group is turned into a std::string because comparing two character pointers
            // would compare addresses and not text.
            const LevelList& levels =
                std::string(group) == "Level" ? gm->ImpossibleTracksLevelsDataList : gm->OffroadTracksLevelsDataList;
            // Collects level numbers, which are one higher than the list index.
            std::vector<int> unlocked;
            for (size_t i = 0; i < levels.size(); ++i)
                if (!levels[i]->IsLocked) unlocked.push_back(static_cast<int>(i) + 1);
            EXPECT_EQ(unlocked, c.unlocked) << group << ": " << c.what;
            for (auto [n, s] : c.stars) EXPECT_EQ(levels[n - 1]->EarnedStars, s) << group << n << ": " << c.what;
            // The default of -1 matches firstKey for a key that was never written.
            EXPECT_EQ(e.prefs().GetInt(key(1, "IsLocked"), -1), c.firstKey) << group << ": " << c.what;
        }
    }
}

TEST_F(GameManagerTest, OffroadMergeLogsEachLevelsStarsAndUnlocks) {
    prefs.SetInt("OffLevel2IsLocked", 0);
    prefs.SetInt("OffLevel2EarnedStars", 3);
    Launch();
    // This is the name "OffLevel2" followed directly by its 3 stars, not a level 23.
    EXPECT_TRUE(log.Contains("OffLevel23"));
    EXPECT_TRUE(log.Contains("OffLevel2IsUnlockeddddddd"));
    // Level 3 has no key, so it stays locked and its unlock line must not appear.
    EXPECT_FALSE(log.Contains("OffLevel3IsUnlockeddddddd"));
}

TEST_F(GameManagerTest, PlayTimeFollowsTheDeviceUptimeThroughStallsButNotDateChanges) {
    auto owned = std::make_unique<ManualClock>(*DateTime::FromParts(2026, 3, 10, 10, 0, 0, 0, 60));
    // The engine takes ownership of the clock below; this pointer keeps it within reach for moving
    // the time, as long as the engine holds it.
    ManualClock* clock = owned.get();
    // Replaces the clock from SetUp before the launch, so the count starts on this one.
    engine.SetClock(std::move(owned));
    Launch();
    struct Step {
        const char* what;
        double frame;    // the frame's step, which the game's loop caps at 0.1 s
        double passes;   // seconds the device clock moves meanwhile
        double setDays;  // the player moves the date by this many days (uptime stays)
        int total;
    };
    // The uptime runs to 1.0, 11.0, 11.5 and 12.0 s, and the stored total holds its whole seconds:
    // 1, 11, 11 and 12. The half second of the third step is not lost but completes the twelfth in
    // the last one. Neither change of date moves the total.
    const Step steps[] = {
        {"a second of frames", 1 / 60.0, 1.0, 0, 1},
        {"the process stopped for ten seconds", 0.1, 10.0, 0, 11},
        {"the date set back by a day", 0.1, 0.5, -1, 11},
        {"the date set forward again", 0.5, 0.5, 1, 12},
    };
    for (const Step& s : steps) {
        // Set changes only the date and Advance lets real time pass, so each step can do either
        // without the other.
        clock->Set(clock->Now() + TimeSpan::FromHours(24 * s.setDays));
        clock->Advance(TimeSpan::FromSeconds(s.passes));
        // A second of frames: the count's wait, never longer than that, has ended.
        const double until = engine.time().realtime() + 1.0;
        while (engine.time().realtime() < until - 1e-9) engine.Frame(s.frame);
        EXPECT_EQ(prefs.GetInt("_totalTimeInGame"), s.total) << s.what;
    }
}

TEST_F(GameManagerTest, PlayTimeCountsRealSecondsAlsoWhilePaused) {
    Launch();
    // A time scale of 0 stops game time; the count has to run on real time.
    engine.time().SetTimeScale(0.0f);
    Frames(59);  // the counter started on the first frame: exactly one second ago is not yet past
    EXPECT_FALSE(prefs.HasKey("_totalTimeInGame"));
    Frames(1);
    EXPECT_EQ(prefs.GetInt("_totalTimeInGame"), 1);
    // Two more seconds, on top of the one already stored.
    Frames(120);
    EXPECT_EQ(prefs.GetInt("_totalTimeInGame"), 3);
    // Each counted second is also flushed, so closing the game loses less than a second or so of
    // play time.
    EXPECT_FALSE(prefs.HasUnsavedChanges());
}

TEST_F(GameManagerTest, LaterCopyIsDestroyedAndTheFirstKeepsItsState) {
    GameManager* first = Launch();
    // Moves the first manager away from its start values, 100 - 30 = 70, so that a copy which
    // reloaded or replaced it would be noticed.
    first->UpdateCurrencyStatus(-30);
    first->UpdateSelectedBikeIndex(2);
    // A Ref turns empty when its component is destroyed, whereas a plain pointer could not be
    // tested afterwards.
    Ref<GameManager> copy = engine.CreateObject("GM copy")->AddComponent<GameManager>();
    Frames(1);
    EXPECT_FALSE(copy);
    EXPECT_EQ(GameManager::Instance(), first);
    EXPECT_TRUE(first->gameObject().persistent());
    EXPECT_EQ(first->Currency, 70);
    EXPECT_EQ(first->SelectedBusIndex, 2);
    // The copy must go before it does any start-up work, or this would be 2.
    EXPECT_EQ(prefs.GetInt("GameStartCount"), 1);
}

TEST_F(GameManagerTest, UpdateOperationsWriteAndFlushTheirKeys) {
    GameManager* gm = Launch();
    // The starting grant has already raised this flag, so it is lowered to show that the update
    // raises it again.
    gm->IsCurrencyUpdated = false;
    gm->UpdateCurrencyStatus(-150);  // no lower bound
    // 100 - 150 = -50, stored as it is.
    EXPECT_EQ(gm->Currency, -50);
    EXPECT_EQ(prefs.GetInt("Curreny"), -50);
    EXPECT_TRUE(gm->IsCurrencyUpdated);

    gm->UpdateSelectedBikeIndex(1);
    gm->UpdateSelectedBikerIndex(1);
    gm->UpdateSelectedFlagIndex(4);
    gm->UpdateSelectedLedIndex(5);
    gm->UpdatePlayerControls(2);
    gm->UpdatePlayedLevels();
    gm->UpdatePlayedLevels();
    gm->UpdateTotalGameOvers();
    gm->UpdateTotalBikes();
    // No frame has run since the launch, so the updates must have flushed by themselves.
    EXPECT_FALSE(prefs.HasUnsavedChanges());
    EXPECT_EQ(prefs.GetInt("SelectedBike"), 1);
    EXPECT_EQ(prefs.GetInt("SelectedBiker"), 1);
    EXPECT_EQ(prefs.GetInt("SelectedFlag"), 4);
    EXPECT_EQ(prefs.GetInt("SelectedLed"), 5);
    EXPECT_EQ(prefs.GetInt("PlayerControl"), 2);
    EXPECT_EQ(gm->SelectedLedIndex, 5);
    // Returns the number of UpdatePlayedLevels calls, two here, and not the number of a level.
    EXPECT_EQ(gm->GetMaximumLevelNo(), 2);
    EXPECT_EQ(gm->GetTotalGameOvers(), 1);
    // One bus counted at launch plus one from UpdateTotalBikes.
    EXPECT_EQ(gm->GetMostBikes(), 2);
    EXPECT_EQ(gm->GetTotalCash(), -50);
    // Only the launch frame has run, far short of a full second.
    EXPECT_EQ(gm->GetTotalGamePlayTime(), 0);
}

TEST_F(GameManagerTest, StoredBusIndexOutsideTheCatalogueFallsBackToTheFirstBus) {
    struct Case {
        int stored;
        int expected;
    };
    // With three buses the valid indexes are 0 to 2. The first value past the end, 3, falls back
    // just as a negative or a very large one does.
    for (Case c : {Case{2, 2}, Case{3, 0}, Case{-1, 0}, Case{1000, 0}}) {
        Engine e{EngineOptions{}};
        e.prefs().SetInt("SelectedBike", c.stored);
        auto* gm = e.CreateObject("GM")->AddComponent<GameManager>();
        e.Frame(1 / 60.0);
        EXPECT_EQ(gm->SafeSelectedBusIndex(), c.expected) << c.stored;
        EXPECT_EQ(gm->SelectedBus(), gm->BikesDataList[static_cast<size_t>(c.expected)]) << c.stored;
    }
    // An index set later is guarded the same way.
    GameManager* gm = Launch();
    // Written straight to the field after start-up, which shows that the guard works on reading
    // and not only when the store is loaded.
    gm->SelectedBusIndex = 5;
    EXPECT_EQ(gm->SafeSelectedBusIndex(), 0);
}

TEST_F(GameManagerTest, SelectionsShareTheRecordsOfTheLists) {
    GameManager* gm = Launch();
    // Copies the pointer and not the record. Stars and unlocks set through the selection therefore
    // appear in the list at once, with no step to copy them back.
    gm->SelectedImpossibleTrackLevel = gm->ImpossibleTracksLevelsDataList[3];
    gm->SelectedImpossibleTrackLevel->EarnedStars = 3;
    gm->SelectedImpossibleTrackLevel->IsLocked = false;
    EXPECT_EQ(gm->ImpossibleTracksLevelsDataList[3]->EarnedStars, 3);
    EXPECT_FALSE(gm->ImpossibleTracksLevelsDataList[3]->IsLocked);
}

}  // namespace
