// What runs beside the game on its data folder: a second copy of the game, and another program
// holding the store locked. Progress is never lost or counted twice, and when it cannot be
// saved the game says so.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>

#include "RobustSupport.h"
#include "app/GameSession.h"
#include "app/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

using namespace robust;

namespace {

const std::string kPlayLevelOne =
    "wait 1\npress MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5\n"
    "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5\n"
    "press MainMenu.OnLevelButtonClick(1)\npress MainMenu.OnLevelSelectionPlayButtonClicked\n"
    "waitfor scene GamePlay 20\nwait 0.5\nad close\nwait 0.5\nautopilot on\n"
    "waitfor active PlayCanvas/LevelCompletePanel true 300\nwait 1\n";

std::vector<std::string> Args(const fs::path& data, const fs::path& script) {
    return {"--headless", "--data-dir", data.string(), "--script", script.string(), "--fixed-dt", "0.02",
            "--ad-latency-ms", "0"};
}

// Waits until the running game's output holds `text`; false when it ended or took too long.
bool WaitForOutput(Child& c, const std::string& text, double seconds) {
    auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() < seconds) {
        if (c.Output().find(text) != std::string::npos) return true;
        int status;
        if (waitpid(c.pid, &status, WNOHANG) == c.pid) return false;
        usleep(5000);
    }
    return false;
}

// Another program's connection holding the write lock, the way a shell inside BEGIN does.
struct OtherProgramLock {
    sqlite3* db = nullptr;
    explicit OtherProgramLock(const fs::path& file, int patienceMs = 5000) {
        sqlite3_open(file.c_str(), &db);
        sqlite3_busy_timeout(db, patienceMs);  // the game may be in the middle of a save
        locked = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void Release() {
        if (locked) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        locked = false;
    }
    ~OtherProgramLock() {
        Release();
        sqlite3_close(db);
    }
    bool locked = false;
};

}  // namespace

TEST(SecondCopy, IsRefusedWithOneLineAndTheFirstKeepsAllItsProgress) {
    TempDir dir("secondcopy");
    fs::path data = dir.path() / "data";
    fs::path script = dir.path() / "first.txt";
    WriteFile(script, ToMenuScript(true) + kPlayLevelOne + "quit\n");
    Child first = Spawn(Args(data, script), dir.path() / "first.log");
    ASSERT_TRUE(WaitForOutput(first, "waitfor scene GamePlay", 60)) << first.Output();
    // Frozen mid-level, so the second copy surely starts while the first is running.
    kill(first.pid, SIGSTOP);

    // The second copy plays the same session: were it let in, its start would count once more
    // and its level would pay out a second time.
    fs::path second = dir.path() / "second.txt";
    WriteFile(second, ToMenuScript(false) + kPlayLevelOne + "quit\n");
    auto t0 = std::chrono::steady_clock::now();
    Exit refused = RunGame(Args(data, second), dir.path() / "second.log", 60);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(refused.exited) << refused.output;
    EXPECT_NE(refused.code, 0);
    EXPECT_LT(took, 10.0);
    std::string expected = "skybus: the game is already running on the data folder " + data.string() + " (process " +
                           std::to_string(first.pid) + ")";
    EXPECT_EQ(refused.output.rfind(expected, 0), 0u) << refused.output;
    EXPECT_EQ(std::count(refused.output.begin(), refused.output.end(), '\n'), 1) << refused.output;
    kill(first.pid, SIGCONT);

    Exit done = Wait(first, 300);
    ASSERT_TRUE(done.exited && done.code == 0) << done.output;
    Rows rows;
    std::string integrity, err;
    ASSERT_TRUE(ReadStore(data / sky::kPreferenceFileName, &rows, &integrity, &err)) << err;
    EXPECT_EQ(integrity, "ok");
    EXPECT_EQ(IntOf(rows, "GameStartCount"), 1);
    EXPECT_EQ(IntOf(rows, "Level2IsLocked", 1), 0);
    EXPECT_EQ(IntOf(rows, "Level1EarnedStars"), 3);
    EXPECT_EQ(IntOf(rows, "_playedLevels"), 1);
    int coins = IntOf(rows, "Curreny");
    EXPECT_GT(coins, 100);

    // Once the first has gone, the folder is free again.
    WriteFile(second, ToMenuScript(false) + "expect pref Curreny " + std::to_string(coins) + "\nquit\n");
    Exit again = RunGame(Args(data, second), dir.path() / "again.log");
    EXPECT_TRUE(again.exited && again.code == 0) << again.output;
}

// A lock held by another program for a whole level: frames never wait for it, nothing is lost,
// and the level's result lands soon after the lock goes.
TEST(LockedStore, AcrossAWholeLevelSavesCatchUpWithoutCostingFrames) {
    TempDir dir("lockedstore");
    sky::SessionOptions o;
    o.dataDir = dir.path() / "data";
    o.fixedDt = 0.02;
    o.ads.loadLatencyMs = 0;
    sky::GameSession session(o);
    ASSERT_TRUE(session.ok()) << session.error();
    ASSERT_TRUE(session.Start()) << session.error();
    std::string failure;
    ASSERT_TRUE(session.RunScript(ToMenuScript(true), 120, &failure)) << failure;
    const fs::path file = o.dataDir / sky::kPreferenceFileName;

    sky::LogCapture log;
    OtherProgramLock other(file);
    ASSERT_TRUE(other.locked);
    ASSERT_TRUE(session.BeginScript(kPlayLevelOne, &failure)) << failure;
    std::vector<double> frames;
    while (!session.script()->finished()) {
        auto t0 = std::chrono::steady_clock::now();
        session.Step(o.fixedDt);
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        ASSERT_LT(frames.size(), 100000u);
    }
    ASSERT_FALSE(session.script()->failed()) << session.script()->failure();
    sky::PreferenceStore& prefs = session.engine().prefs();
    EXPECT_EQ(prefs.GetInt("Level2IsLocked", 1), 0);
    EXPECT_TRUE(prefs.IsUnsaved("Level2IsLocked"));
    EXPECT_EQ(log.Count("could not save"), 1) << "one line for the whole lock";
    std::sort(frames.begin(), frames.end());
    std::printf("%zu frames with the store locked: median %.2f ms, 99th percentile %.2f ms, longest %.2f ms\n",
                frames.size(), frames[frames.size() / 2], frames[frames.size() * 99 / 100], frames.back());

    other.Release();
    auto released = std::chrono::steady_clock::now();
    while (prefs.HasUnsavedChanges() &&
           std::chrono::steady_clock::now() - released < std::chrono::seconds(5))
        session.Step(o.fixedDt);
    double catchUp = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - released).count();
    std::printf("the unsaved progress reached the disk %.0f ms after the lock went\n", catchUp);
    EXPECT_FALSE(prefs.HasUnsavedChanges());
    EXPECT_TRUE(log.Contains("works again"));
    Rows rows;
    std::string err;
    ASSERT_TRUE(ReadStore(file, &rows, nullptr, &err)) << err;
    EXPECT_EQ(IntOf(rows, "Level2IsLocked", 1), 0);
    EXPECT_EQ(IntOf(rows, "Level1EarnedStars"), 3);
    EXPECT_EQ(IntOf(rows, "Curreny"), prefs.GetInt("Curreny"));
}

// Through the real program: a lock that goes before quit costs nothing; one held past quit ends
// the game non-zero with the values it could not write named.
TEST(LockedStore, AtQuitIsWaitedForAWhileAndThenReportedWithANonZeroExit) {
    for (bool releaseBeforeQuit : {true, false}) {
        SCOPED_TRACE(releaseBeforeQuit ? "released before quit" : "held past quit");
        TempDir dir("lockedquit");
        fs::path data = dir.path() / "data";
        fs::path script = dir.path() / "s.txt";
        WriteFile(script, ToMenuScript(true) + "wait 1\nquit\n");
        Exit first = RunGame(Args(data, script), dir.path() / "first.log");
        ASSERT_TRUE(first.exited && first.code == 0) << first.output;

        WriteFile(script, ToMenuScript(false) + kPlayLevelOne + "quit\n");
        Child game = Spawn(Args(data, script), dir.path() / "run.log");
        ASSERT_TRUE(WaitForOutput(game, "waitfor scene MainMenu", 60)) << game.Output();
        // Taken while the game stands still at the menu, so the whole level runs under it; a
        // stop that caught the game mid-save lets it finish first.
        std::unique_ptr<OtherProgramLock> other;
        for (int attempt = 0; attempt < 100 && !(other && other->locked); ++attempt) {
            kill(game.pid, SIGSTOP);
            int status = 0;
            waitpid(game.pid, &status, WUNTRACED);
            other = std::make_unique<OtherProgramLock>(data / sky::kPreferenceFileName, 0);
            kill(game.pid, SIGCONT);
            usleep(1000);
        }
        ASSERT_TRUE(other && other->locked);
        if (releaseBeforeQuit) {
            ASSERT_TRUE(WaitForOutput(game, "LevelCompletePanel true", 120)) << game.Output();
            other.reset();
        }
        Exit e = Wait(game, 300);
        other.reset();
        ASSERT_TRUE(e.exited) << e.output;
        Rows rows;
        std::string err;
        ASSERT_TRUE(ReadStore(data / sky::kPreferenceFileName, &rows, nullptr, &err)) << err;
        if (releaseBeforeQuit) {
            EXPECT_EQ(e.code, 0) << e.output;
            EXPECT_EQ(IntOf(rows, "Level2IsLocked", 1), 0);
            EXPECT_EQ(IntOf(rows, "GameStartCount"), 2);
        } else {
            EXPECT_NE(e.code, 0);
            EXPECT_NE(e.output.find("skybus: progress not saved:"), std::string::npos) << e.output;
            EXPECT_NE(e.output.find("Level2IsLocked"), std::string::npos) << e.output;
            EXPECT_NE(e.output.find("another program keeps it locked"), std::string::npos) << e.output;
            EXPECT_EQ(IntOf(rows, "Level2IsLocked", 1), 1) << "nothing was written after all";
        }
    }
}
