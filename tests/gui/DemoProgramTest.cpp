// The built program as a user starts it: the demo without any display, and scripts/play (what
// `make play` runs) on a machine that has neither a display nor Xvfb.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The code stays -1 when the command could not be started or its shell did not exit normally.
struct Outcome {
    int code = -1;
    std::string output;  // standard output and error, interleaved
};

Outcome Shell(const std::string& command) {
    Outcome o;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return o;
    char buf[4096];
    // Reads to the end of the output before pclose, so a command that prints more than the pipe
    // holds can still finish.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) o.output.append(buf, n);
    int status = pclose(p);
    // pclose returns a wait status, not the exit code: on Linux an exit with 2 arrives as 512 and
    // is unpacked here.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return o;
}

// Wraps a string as one shell word. A single quote closes the word, adds an escaped quote and
// reopens it, so it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TEST(DemoProgramTest, HeadlessDemoDrivesLevelOneToTheFinishAndPrintsEveryStep) {
    Outcome o = Shell(Quote(SKYBUS_BINARY) + " --demo --headless --fixed-dt 0.0166667");
    EXPECT_EQ(o.code, 0) << o.output;
    // Each step is searched for on its own; their order in the output is not checked.
    for (const char* step : {"press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)", "press MainMenu.OnLevelButtonClick(1)",
                             "ad close", "autopilot on", "expect pref Level2IsLocked 0"})
        EXPECT_NE(o.output.find(step), std::string::npos) << "the demo did not print the step \"" << step << "\"";
    EXPECT_NE(o.output.find("demo: the bus reached the finish"), std::string::npos) << o.output;
}

TEST(DemoProgramTest, PlayWithoutDisplayOrXvfbSaysSoAndStillPlaysTheDemo) {
    // A PATH that has the few tools the script needs but no xvfb-run.
    fs::path bin = fs::temp_directory_path() / ("skybus-play-path-" + std::to_string(getpid()));
    fs::create_directories(bin);
    for (const char* tool : {"dirname", "mkdir"}) {
        // The error code keeps a failed link from throwing, such as one that already exists.
        std::error_code ec;
        fs::create_symlink(fs::path("/usr/bin") / tool, bin / tool, ec);
    }
    fs::path script = fs::path(SKYBUS_TEST_FIXTURES).parent_path().parent_path() / "scripts" / "play";
    // bash is named by its full path because env looks commands up in the reduced PATH, which has
    // no bash.
    Outcome o = Shell("env -u DISPLAY -u WAYLAND_DISPLAY PATH=" + Quote(bin.string()) + " /bin/bash " +
                      Quote(script.string()) + " " + Quote(SKYBUS_BINARY));
    fs::remove_all(bin);
    EXPECT_EQ(o.code, 0) << o.output;
    EXPECT_NE(o.output.find("play: no display found"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("play: xvfb-run is missing"), std::string::npos) << o.output;
    EXPECT_NE(o.output.find("demo: the bus reached the finish"), std::string::npos) << o.output;

    // Run without the program's path, the script must stop with its usage text and code 2.
    Outcome usage = Shell("/bin/bash " + Quote(script.string()));
    EXPECT_EQ(usage.code, 2);
    EXPECT_NE(usage.output.find("usage: scripts/play"), std::string::npos) << usage.output;
}

}  // namespace
