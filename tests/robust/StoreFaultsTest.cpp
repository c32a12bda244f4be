// Storage that fails under the game: a disk that fills up mid-session, a data folder that cannot
// be used, and store files that open but could never be written again.
#include <gtest/gtest.h>

#include "RobustSupport.h"
#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

using namespace robust;

// The session runs inside the test on a one-megabyte disk of its own and passes three stages: a
// normal save as the baseline, an outage with the disk full, and recovery once the space is back.
// The store file is read directly at each stage, so what is on disk can be held against what the
// game has in memory.
TEST(FullDisk, SavesFailQuietlyWhileTheGameGoesOnAndCatchUpWhenThereIsRoom) {
    TinyDisk disk("size=1m,mode=0755");
    if (!disk.ok()) GTEST_SKIP() << "cannot mount a small file system here (needs root)";
    sky::SessionOptions o;
    o.dataDir = disk.mountPoint / "data";
    o.fixedDt = 0.02;
    o.ads.loadLatencyMs = 0;
    sky::GameSession session(o);
    ASSERT_TRUE(session.ok()) << session.error();
    ASSERT_TRUE(session.Start()) << session.error();
    std::string failure;
    ASSERT_TRUE(session.RunScript(ToMenuScript(true) + "wait 2\n", 120, &failure)) << failure;
    fs::path file = o.dataDir / sky::kPreferenceFileName;
    Rows saved;
    std::string err;
    ASSERT_TRUE(ReadStore(file, &saved, nullptr, &err)) << err;
    ASSERT_EQ(IntOf(saved, "Curreny"), 100);

    // Capturing begins only after the baseline save, so the line count below covers the outage
    // alone.
    sky::LogCapture log;
    fs::path filler = disk.Fill();
    // The player keeps playing: a claim and a trip to the showroom, each a flush that fails.
    EXPECT_TRUE(session.RunScript("wait 3\npress MainMenu.OnDailyRewardButtonClick\nwait 1\n"
                                  "press @DailyRewards/Popup/Claim\nwait 1\n"
                                  "press @DailyRewards/Popup/PrizePanel/Close\nwait 0.5\n"
                                  "press OnBackButtonClicked(5)\nwait 2\n"
                                  "press MainMenu.OnMainMenuPlayButtonClicked\nwait 3\n",
                                  120, &failure))
        << failure;
    EXPECT_EQ(session.engine().activeSceneName(), "MainMenu");
    EXPECT_EQ(log.Count("could not save"), 1) << "one line for the whole outage";
    // Memory runs ahead of the disk here: the baseline 100 plus the 500 paid by the claim, kept as
    // unsaved changes.
    EXPECT_EQ(session.engine().prefs().GetInt("Curreny"), 600);
    EXPECT_TRUE(session.engine().prefs().HasUnsavedChanges());
    Rows during;
    ASSERT_TRUE(ReadStore(file, &during, nullptr, &err)) << err;
    // Play time is exempt; every other saved row must still hold its old value. Indexing a key
    // that is gone from the disk yields a default row, so a lost row shows up as a difference too.
    for (auto& [key, row] : saved)
        if (key != "_totalTimeInGame") {
            EXPECT_EQ(during[key], row) << key << " changed on disk while saves failed";
        }

    // The script after this only waits. The pending changes must therefore reach the disk without
    // a new claim or scene change to trigger them.
    fs::remove(filler);
    ASSERT_TRUE(session.RunScript("wait 2\n", 60, &failure)) << failure;
    EXPECT_TRUE(log.Contains("works again"));
    Rows after;
    std::string integrity;
    ASSERT_TRUE(ReadStore(file, &after, &integrity, &err)) << err;
    EXPECT_EQ(integrity, "ok");
    EXPECT_EQ(IntOf(after, "Curreny"), 600) << "the claim made while the disk was full reached the disk";
    EXPECT_EQ(IntOf(after, "LastReward"), 1);
    // The waits of the outage script add up to 10.5 s and the recovery adds 2 s, so a gain of 10
    // leaves room for when the counts were written.
    EXPECT_GE(IntOf(after, "_totalTimeInGame"), IntOf(saved, "_totalTimeInGame") + 10);
}

// Each case starts the real game as a child process, since the exit code and the printed message
// are what is under test.
TEST(UnusableDataFolder, IsAClearMessageAndANonZeroExit) {
    TempDir dir("datadir");
    fs::path aFile = dir.path() / "plain-file";
    WriteFile(aFile, "x");
    struct Case {
        const char* name;
        fs::path dataDir;
        // A fragment to be found somewhere in the output, not the whole line.
        const char* message;
    };
    std::vector<Case> cases = {
        {"below a file", aFile / "skybus", "cannot create the data folder"},
        {"is a file", aFile, "data folder"},
        // Not the player's real profile by accident.
        {"empty", "", "--data-dir needs a folder"},
    };
    // Both disks are declared in the function's scope, not inside the ifs, so they live until the
    // loop has run. Where mounting is not possible, their cases are left out and the others still
    // run.
    TinyDisk readOnly("size=64k,ro");
    if (readOnly.ok()) cases.push_back({"read-only file system", readOnly.mountPoint, "cannot write in the data folder"});
    TinyDisk readOnlyBelow("size=64k,ro");
    if (readOnlyBelow.ok())
        cases.push_back({"cannot be created on a read-only file system", readOnlyBelow.mountPoint / "new" / "skybus",
                         "cannot create the data folder"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exit e = RunGame({"--headless", "--data-dir", c.dataDir.string(), "--frames", "10"}, dir.path() / "run.log", 60);
        // Ending by a signal is told apart from exiting with an error: a crash must not pass as a
        // refusal.
        EXPECT_TRUE(e.exited) << "signal " << e.signal << "\n" << e.output;
        EXPECT_NE(e.code, 0);
        EXPECT_NE(e.output.find(c.message), std::string::npos) << e.output;
        EXPECT_NE(e.output.find(c.dataDir.string()), std::string::npos) << "the message names the folder: " << e.output;
    }
}

// Files that SQLite opens and reads, but that would refuse every later save: each is moved aside
// like any broken file, so the game can save again. (These came out of the store fuzzer.)
TEST(StoreFileThatCannotBeWritten, IsMovedAsideAndSavingWorks) {
    const fs::path seeds = fs::path(SKYBUS_SOURCE_ASSETS) / ".." / "fuzz" / "seeds" / "prefs";
    for (const char* name :
         {"bad-schema-format", "header-write-version", "index-disagrees-with-table", "index-malformed"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::exists(seeds / name));
        TempDir dir("storefile");
        fs::path file = dir.path() / sky::kPreferenceFileName;
        // The store moves a broken file away, so it works on a copy and the seed stays in place
        // for later runs.
        fs::copy_file(seeds / name, file);
        sky::LogCapture log;
        {
            // The inner scope destroys this store before the second one opens the same path, so
            // the values read back below come from the file and not from this object's memory.
            sky::PreferenceStore store(file);
            EXPECT_TRUE(store.IsPersistent()) << store.OpenError();
            store.SetString("Gdpr", "ShowRelevant");
            store.SetInt("Curreny", 100);
            EXPECT_TRUE(store.Save());
        }
        EXPECT_TRUE(log.Contains("moved it to"));
        sky::PreferenceStore again(file);
        EXPECT_EQ(again.GetInt("Curreny"), 100);
        EXPECT_EQ(again.GetString("Gdpr"), "ShowRelevant");
    }
}
