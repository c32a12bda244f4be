// The real program told to stop by the desktop: SIGTERM (logout, a process manager), SIGINT
// (Ctrl+C) and SIGHUP (its terminal closed), with and without a window. Each must end the game
// the way closing the window does: everything saved, the store closed cleanly, exit 0. The
// consent answer and the settings are on disk the moment they change, so even a kill -9 right
// after them keeps them.
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "gui/VirtualDisplay.h"
#include "robust/RobustSupport.h"

namespace {
namespace fs = std::filesystem;
using namespace robust;

const char* kScript =
    "press LoadingGame.RelevantOrIrrelevantAds(ShowIrrelevant)\n"
    "waitfor scene MainMenu 30\n"
    "press MainMenu.OnSettingsButtonClicked\n"
    "wait 1.2\n"
    "press MainMenu.OnSoundsOnOffButtonClick(0)\n"
    "press MainMenu.OnLowGraphicsButtonClick\n"
    "wait 600\n";

struct Stopped {
    const char* what;
    bool windowed;
    int signal;
    const char* after;  // the script line that must have started first
    std::unique_ptr<TempDir> dir{};
    Child child{};
    bool signalled = false;
    bool wallClock = false;
};

TEST(QuitSignals, EachSignalSavesAndQuitsLikeClosingTheWindowInBothModes) {
    std::string why;
    const bool display = sky::test::EnsureVirtualDisplay(&why);
    if (!display) std::printf("[ skipped  ] the windowed rows: %s\n", why.c_str());
    std::vector<Stopped> runs;
    for (bool windowed : {false, true})
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
            if (windowed && !display) continue;
            runs.push_back({windowed ? "windowed" : "headless", windowed, sig, "script: line 7: wait 600"});
        }
    // Killed the moment the consent is answered: the answer is on disk already. On the wall
    // clock, so the kill lands within a few frames of the answer.
    runs.push_back({"headless, just answered", false, SIGKILL, "script: line 2: waitfor"});
    runs.back().wallClock = true;
    // All at once: the windowed rows play the start-up sequence in real time.
    for (Stopped& r : runs) {
        r.dir = std::make_unique<TempDir>("signal");
        WriteFile(r.dir->path() / "session.txt", kScript);
        std::vector<std::string> args{"--data-dir", (r.dir->path() / "data").string(), "--script",
                                      (r.dir->path() / "session.txt").string()};
        if (!r.windowed) args.push_back("--headless");
        if (!r.windowed && !r.wallClock) args.insert(args.end(), {"--fixed-dt", "0.0166667"});
        r.child = Spawn(args, r.dir->path() / "log.txt");
    }
    // Each is told to stop as soon as the settings have changed, well within the second after.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    for (bool waiting = true; waiting && std::chrono::steady_clock::now() < deadline;) {
        waiting = false;
        for (Stopped& r : runs) {
            if (r.signalled) continue;
            if (r.child.Output().find(r.after) != std::string::npos) {
                kill(r.child.pid, r.signal);
                r.signalled = true;
            } else {
                waiting = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    for (Stopped& r : runs) {
        SCOPED_TRACE(std::string(r.what) + ", " + strsignal(r.signal));
        if (!r.signalled) kill(r.child.pid, SIGKILL);
        Exit e = Wait(r.child, 30);
        ASSERT_TRUE(r.signalled) << "the script never reached its last line:\n" << e.output;
        if (r.signal == SIGKILL) {
            EXPECT_EQ(e.signal, SIGKILL);
        } else {
            EXPECT_TRUE(e.exited) << e.output;
            EXPECT_EQ(e.code, 0) << e.output;
            EXPECT_NE(e.output.find(std::string(sigabbrev_np(r.signal)) + " received; saving and quitting"), std::string::npos)
                << e.output;
            // A clean close folds the log into the file and removes it.
            const fs::path wal = r.dir->path() / "data" / "prefs.sqlite3-wal";
            EXPECT_TRUE(!fs::exists(wal) || fs::file_size(wal) == 0) << "the store was not closed";
        }
        Rows rows;
        std::string err;
        ASSERT_TRUE(ReadStore(r.dir->path() / "data" / "prefs.sqlite3", &rows, nullptr, &err)) << err;
        EXPECT_EQ(rows["Gdpr"].value, "ShowIrrelevant");
        if (std::string(r.after).find("line 2") != std::string::npos) continue;
        EXPECT_EQ(rows["SoundVolume"].value, "-80.0");
        EXPECT_EQ(IntOf(rows, "QualityLevel", -1), 0);
    }
}

}  // namespace
