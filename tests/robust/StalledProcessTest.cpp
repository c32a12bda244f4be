#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "RobustSupport.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/time/DateTime.h"
#include "engine/time/DeviceClock.h"

namespace robust {
namespace {

double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The stored play time, or -1 while the store cannot be read (the game may be writing it).
int StoredPlayTime(const fs::path& file) {
    Rows rows;
    if (!ReadStore(file, &rows, nullptr, nullptr)) return -1;
    return IntOf(rows, "_totalTimeInGame", 0);
}

// A run stopped for ten seconds (a debugger, a suspended laptop) and continued: the frame loop
// caps that frame's step, but the daily reward falls due on time and the stored times are the
// device's.
TEST(StalledProcess, CalendarAndStoredTimesFollowTheDeviceClock) {
    TempDir dir("stall");
    const fs::path data = dir.path() / "data";
    fs::create_directories(data);
    const fs::path file = data / sky::kPreferenceFileName;
    auto deviceClock = sky::CreateSystemClock();
    {
        sky::PreferenceStore s(file);
        s.SetInt("OneTime", 1);  // past the first-start consent
        s.SetString("Gdpr", "ShowIrrelevant");
        // Day 2 falls due 12 s after the start: while the process is stopped.
        s.SetInt("LastReward", 1);
        s.SetString("LastRewardTime", (deviceClock->Now() - sky::TimeSpan::FromHours(24) +
                                       sky::TimeSpan::FromSeconds(12)).ToRoundTrip());
        ASSERT_TRUE(s.Save());
    }
    const fs::path script = dir.path() / "stall.txt";
    WriteFile(script,
              "waitfor scene MainMenu 30\n"
              "press MainMenu.OnDailyRewardButtonClick\n"
              "wait 1\n"
              "expect active DailyRewards/Popup/Claim false\n"
              "wait 4\n"  // stopped for ten seconds in here
              "expect active DailyRewards/Popup/Claim true\n"
              "press @DailyRewards/Popup/Claim\n"
              "wait 1\n"
              "quit\n");

    Child game = Spawn({"--headless", "--data-dir", data.string(), "--script", script.string()}, dir.path() / "log.txt");
    // Stop it a second into the last wait before the claim: found by the line the script logs as
    // it starts, so a slow start (a loaded machine) cannot move the stop before the first check.
    bool inLastWait = false;
    while (SecondsSince(game.started) < 40 && !inLastWait) {
        inLastWait = game.Output().find("script: line 5: wait 4") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(inLastWait) << game.Output();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    int before = -1;
    for (int tries = 0; before < 0 && tries < 200; ++tries) {
        before = StoredPlayTime(file);
        if (before < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(before, 0) << game.Output();
    const auto stoppedAt = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(game.pid, SIGSTOP), 0);
    std::this_thread::sleep_for(std::chrono::seconds(10));
    ASSERT_EQ(kill(game.pid, SIGCONT), 0);

    Exit e = Wait(game, 30);
    const double sinceStop = SecondsSince(stoppedAt);
    const sky::DateTime exitedAt = deviceClock->Now();
    ASSERT_TRUE(e.exited && e.code == 0) << "the prize was not due after the stop\n" << e.output;

    Rows rows;
    std::string err;
    ASSERT_TRUE(ReadStore(file, &rows, nullptr, &err)) << err;
    // The counter holds whole seconds, and `sinceStop` also holds the time the game took to quit
    // after its last count (long under the sanitizers): within two seconds, where the fault this
    // guards against loses all ten of the stop.
    EXPECT_NEAR(IntOf(rows, "_totalTimeInGame") - before, sinceStop, 2.0) << "play time lost to the stop";
    EXPECT_EQ(IntOf(rows, "LastReward"), 2);
    auto claimed = sky::DateTime::ParseRoundTrip(rows["LastRewardTime"].value);
    ASSERT_TRUE(claimed) << rows["LastRewardTime"].value;
    // The claim came a second of play before the quit.
    EXPECT_NEAR((exitedAt - *claimed).TotalSeconds(), 1.0, 1.0) << rows["LastRewardTime"].value;
}

}  // namespace
}  // namespace robust
