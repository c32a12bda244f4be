/*
 * Checks that a data folder has one lock holder at a time, that a refused caller learns who holds
 * it, and that the lock ends with its process. The folder is held for as long as the returned
 * pointer lives. The last test puts other kinds of entries where the lock file belongs.
 */
#include "engine/platform/DataFolderLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "engine/platform/Log.h"
#include "support/TempDir.h"

namespace sky {
namespace {
namespace fs = std::filesystem;

TEST(DataFolderLockTest, OneHolderAtATimeAndTheSecondIsToldWho) {
    test::TempDir dir("lock");
    std::string error;
    // Starts as the opposite of what is expected, so Acquire has to write it.
    bool held = true;
    auto first = DataFolderLock::Acquire(dir.path() / "data", &error, &held);
    ASSERT_NE(first, nullptr) << error;
    EXPECT_FALSE(held);
    auto second = DataFolderLock::Acquire(dir.path() / "data", &error, &held);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(held);
    EXPECT_NE(error.find("already running on the data folder " + (dir.path() / "data").string()), std::string::npos)
        << error;
    // Both attempts come from this process, so the holder named is the test itself.
    EXPECT_NE(error.find("(process " + std::to_string(getpid()) + ")"), std::string::npos) << error;
    first.reset();
    EXPECT_NE(DataFolderLock::Acquire(dir.path() / "data", &error, &held), nullptr) << error;
}

TEST(DataFolderLockTest, AHolderKilledOutrightLeavesTheFolderFree) {
    test::TempDir dir("lock");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t pid = fork();
    if (pid == 0) {
        std::string e;
        auto lock = DataFolderLock::Acquire(dir.path(), &e);
        char c = lock ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        // The child waits here so that it never returns into the test runner or removes the shared
        // folder. SIGKILL then runs no destructor.
        for (;;) pause();
    }
    char c = 0;
    // Blocks until the child has tried the lock, so the parent cannot get there first.
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    std::string error;
    bool held = false;
    EXPECT_EQ(DataFolderLock::Acquire(dir.path(), &error, &held), nullptr);
    EXPECT_TRUE(held);
    kill(pid, SIGKILL);
    // Waits until the child is gone before trying again.
    waitpid(pid, nullptr, 0);
    EXPECT_NE(DataFolderLock::Acquire(dir.path(), &error, &held), nullptr) << error;
    close(ready[0]);
    close(ready[1]);
}

TEST(DataFolderLockTest, SomethingElseUnderTheLocksNameIsMovedAsideNotOpened) {
    SetLogQuiet(true);
    const std::function<void(const fs::path&)> makers[] = {
        [](const fs::path& p) { mkfifo(p.c_str(), 0644); },
        [](const fs::path& p) { fs::create_directory(p); },
        [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
    };
    for (const auto& make : makers) {
        test::TempDir dir("lock");
        const fs::path path = dir.path() / kDataFolderLockName;
        make(path);
        std::string error;
        auto lock = DataFolderLock::Acquire(dir.path(), &error);
        ASSERT_NE(lock, nullptr) << error;
        // symlink_status does not follow links, so a link left in place would fail here.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path)));
        int kept = 0;
        for (const auto& e : fs::directory_iterator(dir.path()))
            kept += e.path().filename().string().starts_with(std::string(kDataFolderLockName) + ".foreign-");
        EXPECT_EQ(kept, 1);
    }
    SetLogQuiet(false);
}

}  // namespace
}  // namespace sky
