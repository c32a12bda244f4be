// Screenshots taken by the real program's scripts: written into their folder, never over a file
// of the player's, a failure ending the script non-zero, and memory flat however many are taken.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "gui/VirtualDisplay.h"
#include "robust/RobustSupport.h"

namespace {
namespace fs = std::filesystem;
using namespace robust;

// How one run ended, with its peak resident memory in kilobytes, the unit Linux uses for
// ru_maxrss.
struct Finished {
    Exit exit;
    long peakKb = 0;
};

// Runs the windowed game on a script; the peak memory is the child's own.
Finished RunScript(const fs::path& dir, const std::string& script, const fs::path& shots) {
    // The script must end in a newline, or the added quit would join its last command.
    WriteFile(dir / "session.txt", "waitfor scene Loading 10\n" + script + "quit\n");
    Child c = Spawn({"--data-dir", (dir / "data").string(), "--screenshot-dir", shots.string(), "--script",
                     (dir / "session.txt").string()},
                    dir / "log.txt");
    Finished f;
    int status = 0;
    rusage ru{};
    // Reaps this one child and takes its usage alone; getrusage for all children would report the
    // largest so far, so a later, smaller run could not be told apart.
    wait4(c.pid, &status, 0, &ru);
    f.exit.exited = WIFEXITED(status);
    // A run killed by a signal gets -1, which matches neither expected code.
    f.exit.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    f.exit.output = c.Output();
    f.peakKb = ru.ru_maxrss;
    return f;
}

class ScreenshotProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        if (!sky::test::EnsureVirtualDisplay(&why)) GTEST_SKIP() << why;
    }
};

TEST_F(ScreenshotProgramTest, AScreenshotThatCannotBeWrittenFailsTheScriptAndTouchesNothingElse) {
    struct Case {
        const char* what;
        std::function<fs::path(const fs::path&)> folder;  // prepares the screenshot folder
        int code;
        const char* message;
    } cases[] = {
        {"a folder to write into", [](const fs::path& d) { return d / "shots"; }, 0, "screenshot written"},
        {"a player's file of that name",
         [](const fs::path& d) {
             fs::create_directories(d / "shots");
             WriteFile(d / "shots" / "menu.png", "my own picture");
             return d / "shots";
         },
         1, "1 screenshot(s) could not be written"},
        {"a file where the folder should be",
         [](const fs::path& d) {
             WriteFile(d / "shots", "in the way");
             return d / "shots";
         },
         1, "1 screenshot(s) could not be written"},
    };
    // Each case gets a fresh temporary folder, so the files one case plants can't affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir("shots");
        const fs::path shots = c.folder(dir.path());
        // Stays empty unless the case planted a menu.png. Where shots is itself a file, the path
        // below it counts as not found.
        const std::string before = fs::is_regular_file(shots / "menu.png") ? ReadFile(shots / "menu.png") : "";
        Finished f = RunScript(dir.path(), "screenshot menu.png\n", shots);
        EXPECT_EQ(f.exit.code, c.code) << f.exit.output;
        EXPECT_NE(f.exit.output.find(c.message), std::string::npos) << f.exit.output;
        if (!before.empty()) {
            EXPECT_EQ(ReadFile(shots / "menu.png"), before) << "the player's file was changed";
        }
        // In the last case shots is a plain file, which directory_iterator would throw on.
        if (fs::is_directory(shots)) {
            for (const auto& e : fs::directory_iterator(shots)) {
                EXPECT_NE(e.path().filename().string().front(), '.') << "left behind: " << e.path();
            }
        }
    }
}

TEST_F(ScreenshotProgramTest, HundredsOfScreenshotsKeepMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory aside, so the peak says nothing here";
#endif
    // Numbers the names from 0, so many(2) asks for shot-0.png and shot-1.png; a repeated name
    // would meet an existing file and fail the script.
    auto many = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "screenshot shot-" + std::to_string(i) + ".png\n";
        return s;
    };
    // Two folders, because both runs use the names shot-0.png to shot-4.png.
    TempDir few("few-shots"), lots("many-shots");
    // The short run is the baseline: what the program needs just to start is in both peaks and
    // drops out of the difference.
    Finished a = RunScript(few.path(), many(5), few.path() / "shots");
    Finished b = RunScript(lots.path(), many(150), lots.path() / "shots");
    ASSERT_EQ(a.exit.code, 0) << a.exit.output;
    ASSERT_EQ(b.exit.code, 0) << b.exit.output;
    int files = 0;
    // Adds 1 for each .png entry and 0 for anything else.
    for (const auto& e : fs::directory_iterator(lots.path() / "shots")) files += e.path().extension() == ".png";
    EXPECT_EQ(files, 150);
    std::printf("peak memory: %ld KB with 5 screenshots, %ld KB with 150\n", a.peakKb, b.peakKb);
    // The limit is 49152 KB, or 48 MB, for 145 more screenshots: about 339 KB each if every one
    // left something behind.
    EXPECT_LT(b.peakKb - a.peakKb, 48 * 1024) << "frames waiting to be written piled up";
}

}  // namespace
