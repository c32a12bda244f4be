// Whatever a store holds under the keys the game reads (an edited file, a value from a future
// version, a flipped bit), the game starts, reaches the menu and drives a level. Where the
// value has a defined meaning the game follows it; otherwise the key reads as its default.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cctype>
#include <cmath>
#include <iterator>
#include <functional>
#include <limits>

#include "RobustSupport.h"
#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"

using namespace robust;

namespace {

struct Case {
    const char* key;
    std::function<void(sky::PreferenceStore&)> store;
    // Script lines checked once the menu is up (may be empty).
    std::string menuChecks;
    std::function<void(sky::Engine&)> check;  // after the session (may be empty)
};

auto Int(const char* key, int v) {
    return [=](sky::PreferenceStore& s) { s.SetInt(key, v); };
}
auto Float(const char* key, float v) {
    return [=](sky::PreferenceStore& s) { s.SetFloat(key, v); };
}
auto Text(const char* key, const char* v) {
    return [=](sky::PreferenceStore& s) { s.SetString(key, v); };
}

constexpr int kMaxInt = std::numeric_limits<int>::max();
constexpr int kMinInt = std::numeric_limits<int>::min();

// Counters and the balance at the top of their range: the next increment must not overflow
// (signed overflow is undefined; the sanitizer build stops on it).
const Case kTopOfRange[] = {
    {"Curreny max", Int("Curreny", kMaxInt), "", {}},
    {"GameStartCount max", Int("GameStartCount", kMaxInt), "", {}},
    {"_totalTimeInGame max", Int("_totalTimeInGame", kMaxInt), "", {}},
    {"MY_REWARD_KEY max", Int("MY_REWARD_KEY", kMaxInt), "", {}},
    {"_playedLevels max", Int("_playedLevels", kMaxInt), "", {}},
    {"_totalGameOvers max", Int("_totalGameOvers", kMaxInt), "", {}},
};

const Case kCases[] = {
    // The selected bus is an index into the catalogue: anything outside it must not pick a bus
    // that is not there.
    {"SelectedBike 99", Int("SelectedBike", 99), "", {}},
    {"SelectedBike -1", Int("SelectedBike", -1), "", {}},
    {"SelectedBike min", Int("SelectedBike", kMinInt), "", {}},
    {"SelectedBike text", Text("SelectedBike", "Bus2"), "", {}},
    {"SelectedBiker 99", Int("SelectedBiker", 99), "", {}},
    // Quality outside 0..2 leaves the engine's level as it was.
    {"QualityLevel 7", Int("QualityLevel", 7), "expect pref QualityLevel 7\n",
     [](sky::Engine& e) { EXPECT_EQ(e.screen().qualityLevel(), 1); }},
    {"QualityLevel -1", Int("QualityLevel", -1), "", [](sky::Engine& e) { EXPECT_EQ(e.screen().qualityLevel(), 1); }},
    {"QualityLevel text", Text("QualityLevel", "high"), "",
     [](sky::Engine& e) { EXPECT_EQ(e.screen().qualityLevel(), 1); }},
    {"QualityLevel 2", Int("QualityLevel", 2), "", [](sky::Engine& e) { EXPECT_EQ(e.screen().qualityLevel(), 2); }},
    // The sound setting is stored back as read, whatever it is.
    {"SoundVolume 1e30", Float("SoundVolume", 1e30f), "", {}},
    {"SoundVolume -1e30", Float("SoundVolume", -1e30f), "", {}},
    {"SoundVolume NaN", Float("SoundVolume", std::numeric_limits<float>::quiet_NaN()), "", {}},
    {"SoundVolume inf", Float("SoundVolume", std::numeric_limits<float>::infinity()), "", {}},
    {"SoundVolume text", Text("SoundVolume", "loud"), "expect pref SoundVolume 0\n", {}},
    // The balance: only an exact 0 is topped up; a wrong type reads as 0.
    {"Curreny -5", Int("Curreny", -5), "expect pref Curreny -5\n", {}},
    {"Curreny text", Text("Curreny", "lots"), "expect pref Curreny 100\n", {}},
    {"Curreny float", Float("Curreny", 5.5f), "expect pref Curreny 100\n", {}},
    {"Curreny min", Int("Curreny", kMinInt), "", {}},
    {"_TotalBikes text", Text("_TotalBikes", "three"), "", {}},
    {"_playedLevels -7", Int("_playedLevels", -7), "", {}},
    // Locks: only 0 unlocks; stars of any size must not break the level grid.
    {"Level2IsLocked 5", Int("Level2IsLocked", 5), "", {}},
    {"Level2IsLocked text", Text("Level2IsLocked", "0"), "", {}},
    {"Level1EarnedStars 99",
     [](sky::PreferenceStore& s) {
         s.SetInt("Level2IsLocked", 0);
         s.SetInt("Level1EarnedStars", 99);
         s.SetInt("Level2EarnedStars", -3);
     },
     "", {}},
    {"Level20IsLocked 0 only", Int("Level20IsLocked", 0), "", {}},
    {"Bus2IsLocked 0", Int("Bus2IsLocked", 0), "", {}},
    {"Bus2IsLocked -1", Int("Bus2IsLocked", -1), "", {}},
    {"0IsLocked text", Text("0IsLocked", "no"), "", {}},
    // Stored bus tuning drives the physics: silly numbers must not take the simulation down.
    {"Bus1BikeSpeed huge",
     [](sky::PreferenceStore& s) {
         s.SetFloat("Bus1BikeSpeed", 1e30f);
         s.SetFloat("Bus1BikeBrakes", -5.0f);
         s.SetFloat("Bus1BikeSuspension", std::numeric_limits<float>::quiet_NaN());
         s.SetFloat("Bus1BikeNos", std::numeric_limits<float>::infinity());
         s.SetInt("Bus1PowerLevel", kMinInt);
     },
     "", {}},
    {"Bus1BikeSpeed text", Text("Bus1BikeSpeed", "fast"), "", {}},
    // Consent: anything but "ShowRelevant" means non-personalised adverts; the panel is not asked again.
    {"Gdpr garbage", Text("Gdpr", "not-a-choice"), "expect pref Gdpr not-a-choice\n", {}},
    {"Gdpr int", Int("Gdpr", 1), "", {}},
    {"PrivacyLink int", Int("PrivacyLink", 3), "", {}},
    // The calendar.
    {"LastRewardTime yesterday", Text("LastRewardTime", "yesterday"), "", {}},
    {"LastRewardTime empty", Text("LastRewardTime", ""), "", {}},
    {"LastRewardTime far future", Text("LastRewardTime", "9999-12-31T23:59:59.9999999+14:00"), "", {}},
    {"LastRewardTime int", Int("LastRewardTime", 5), "", {}},
    {"LastReward 99",
     [](sky::PreferenceStore& s) {
         s.SetInt("LastReward", 99);
         s.SetString("LastRewardTime", "2026-12-22T10:00:00.0000000+00:00");
     },
     "", {}},
    {"LastReward -1",
     [](sky::PreferenceStore& s) {
         s.SetInt("LastReward", -1);
         s.SetString("LastRewardTime", "2026-12-22T10:00:00.0000000+00:00");
     },
     "", {}},
    {"DebugTime max", Int("DebugTime", kMaxInt), "", {}},
    {"DebugTime min", Int("DebugTime", kMinInt), "", {}},
    {"DebugTime float", Float("DebugTime", 1e30f), "", {}},
};

// A value SQLite holds but the store's types cannot: a 64-bit integer, a blob.
void StoreRaw(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

const std::string kSession = R"(waitfor scene MainMenu 30
wait 1
%CHECKS%press MainMenu.OnDailyRewardButtonClick
wait 1
%CLAIM%press OnBackButtonClicked(5)
wait 2
press MainMenu.OnMainMenuPlayButtonClicked
wait 1.5
press MainMenu.OnBusSelectionPlayButtonClicked
wait 1.5
press MainMenu.OnLevelButtonClick(1)
press MainMenu.OnLevelSelectionPlayButtonClicked
waitfor scene GamePlay 20
wait 1
autopilot on
wait 5
)";

void PlayWith(const std::string& name, const std::function<void(const fs::path&)>& prepare,
              const std::string& checks, const std::function<void(sky::Engine&)>& after, bool claim = false) {
    SCOPED_TRACE(name);
    TempDir dir("badvalue");
    fs::path data = dir.path() / "data";
    fs::create_directories(data);
    prepare(data / sky::kPreferenceFileName);

    sky::SessionOptions o;
    o.dataDir = data;
    o.fixedDt = 0.02;
    o.ads.loadLatencyMs = 0;
    o.clock = "2026-12-23T10:00:00+00:00";
    sky::GameSession session(o);
    ASSERT_TRUE(session.ok()) << session.error();
    ASSERT_TRUE(session.Start()) << session.error();
    std::string script = kSession;
    script.replace(script.find("%CHECKS%"), 8, checks);
    script.replace(script.find("%CLAIM%"), 7, claim ? "press @DailyRewards/Popup/Claim\nwait 1\npress @DailyRewards/Popup/PrizePanel/Close\nwait 0.5\n" : "");
    std::string failure;
    EXPECT_TRUE(session.RunScript(script, 300, &failure)) << failure;
    EXPECT_EQ(session.engine().activeSceneName(), "GamePlay");
    if (after) after(session.engine());
}

}  // namespace

// One case a test, so the cases run side by side.
class EveryKeyItReads : public ::testing::TestWithParam<size_t> {};

TEST_P(EveryKeyItReads, GameStartsPlaysAndFallsBack) {
    sky::SetLogQuiet(true);
    const Case& c = kCases[GetParam()];
    PlayWith(
        c.key,
        [&](const fs::path& file) {
            sky::PreferenceStore s(file);
            s.SetInt("OneTime", 1);  // past the first-start consent
            c.store(s);
            ASSERT_TRUE(s.Save());
        },
        c.menuChecks, c.check);
    sky::SetLogQuiet(false);
}

INSTANTIATE_TEST_SUITE_P(BadStoredValues, EveryKeyItReads, ::testing::Range(size_t{0}, std::size(kCases)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = std::to_string(info.param) + "_";
                             for (const char* k = kCases[info.param].key; *k; ++k)
                                 name += std::isalnum(static_cast<unsigned char>(*k)) ? *k : '_';
                             return name;
                         });

// Disabled until the increments in GameManager (GameStartCount, UpdateCurrencyStatus, the
// statistics counters) and the daily-reward total saturate instead of overflowing.
TEST(BadStoredValues, CountersAtTheTopOfTheirRangeDoNotOverflow) {
    sky::SetLogQuiet(true);
    for (const Case& c : kTopOfRange) {
        PlayWith(
            c.key,
            [&](const fs::path& file) {
                sky::PreferenceStore s(file);
                s.SetInt("OneTime", 1);
                c.store(s);
                ASSERT_TRUE(s.Save());
            },
            c.menuChecks, c.check, true);
    }
    sky::SetLogQuiet(false);
}

TEST(BadStoredValues, ValuesOutsideTheStoresTypesReadAsDefaults) {
    sky::SetLogQuiet(true);
    const struct {
        const char* name;
        const char* sql;
        const char* checks;
    } raw[] = {
        {"64-bit balance", "INSERT INTO prefs VALUES ('Curreny', 'int', 1099511627776)", "expect pref Curreny 100\n"},
        {"blob balance", "INSERT INTO prefs VALUES ('Curreny', 'int', x'00ff')", "expect pref Curreny 100\n"},
        {"float beyond float", "INSERT INTO prefs VALUES ('SoundVolume', 'float', 1e300)", "expect pref SoundVolume 0\n"},
        {"text claim time as blob", "INSERT INTO prefs VALUES ('LastRewardTime', 'string', x'ff00ff')", ""},
    };
    for (const auto& r : raw) {
        PlayWith(
            r.name,
            [&](const fs::path& file) {
                {
                    sky::PreferenceStore s(file);
                    s.SetInt("OneTime", 1);
                    ASSERT_TRUE(s.Save());
                }
                StoreRaw(file, r.sql);
            },
            r.checks, {});
    }
    sky::SetLogQuiet(false);
}
