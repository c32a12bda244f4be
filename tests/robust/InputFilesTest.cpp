// Files handed to the real program that are not what they seem: a script that is a folder, a
// pipe or a device, a scene replaced by a pipe, values and lines far too long to quote.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "RobustSupport.h"
#include "engine/platform/PreferenceStore.h"

namespace {
namespace fs = std::filesystem;
using namespace robust;

std::vector<std::string> Headless(const fs::path& data, std::vector<std::string> more) {
    std::vector<std::string> args{"--headless", "--fixed-dt", "0.0166667", "--data-dir", data.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(InputFiles, ScriptsThatAreNoPlainTextFileEndAtOnceWithTheirName) {
    TempDir dir("scripts");
    const fs::path folder = dir.path() / "folder", fifo = dir.path() / "pipe", empty = dir.path() / "empty",
                   huge = dir.path() / "huge", bom = dir.path() / "bom", escape = dir.path() / "escape",
                   longLine = dir.path() / "long";
    fs::create_directory(folder);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteFile(empty, "");
    WriteFile(huge, "");
    fs::resize_file(huge, 5u << 20);
    WriteFile(bom, "\xEF\xBB\xBF" "expect scene Loading\nquit\n");
    WriteFile(escape, "screenshot ../outside.png\n");
    WriteFile(longLine, "frobnicate " + std::string(500000, 'x') + "\n");
    struct Case {
        const char* what;
        fs::path script;
        int code;
        const char* message;
    } cases[] = {
        {"a folder", folder, 2, "is a folder"},
        {"a FIFO nobody writes", fifo, 2, "is a named pipe"},
        {"a device", "/dev/zero", 2, "is a character device"},
        {"a 5 MB file", huge, 2, "more than the 4 MB"},
        {"an empty file", empty, 0, ""},
        {"a byte-order mark", bom, 0, "script: line 1: expect scene Loading"},
        {"a screenshot leaving its folder", escape, 2, "screenshots go only into the screenshot folder"},
        {"a 500 KB line", longLine, 2, "unknown command \"frobnicate\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir data("scripts-data");
        Exit e = RunGame(Headless(data.path(), {"--script", c.script.string()}), dir.path() / "log.txt", 30);
        EXPECT_TRUE(e.exited) << e.output;
        EXPECT_EQ(e.code, c.code) << e.output;
        EXPECT_NE(e.output.find(c.message), std::string::npos) << e.output.substr(0, 2000);
        if (c.code == 2) {
            EXPECT_NE(e.output.find(c.script.string()), std::string::npos) << e.output.substr(0, 2000);
        }
        EXPECT_LT(e.output.size(), 64u * 1024) << "the output quotes too much";
    }
    EXPECT_FALSE(fs::exists(dir.path() / "outside.png"));
}

// The game's own files replaced by something else: a scene that is a pipe stops the start with
// the file named; a creatives file that is a pipe leaves the adverts empty and the game playing.
TEST(InputFiles, AssetsThatAreNoPlainFileAreNamedNeverWaitedOn) {
    const fs::path real = fs::path(SKYBUS_TEST_FIXTURES).parent_path().parent_path() / "assets";
    struct Case {
        const char* what;
        const char* replaced;
        int code;
        const char* message;
    } cases[] = {
        {"the first scene", "scenes/Loading.json", 1, "Loading.json: is a named pipe"},
        {"the advert creatives", "ads/houseads.json", 0, "houseads.json: is a named pipe, not a file that can be read; no house adverts"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir assets("assets");
        for (const char* sub : {"ads", "levels", "prefabs", "scenes"}) {
            fs::create_directory(assets.path() / sub);
            for (const auto& f : fs::directory_iterator(real / sub)) fs::create_symlink(f.path(), assets.path() / sub / f.path().filename());
        }
        fs::remove(assets.path() / c.replaced);
        ASSERT_EQ(mkfifo((assets.path() / c.replaced).c_str(), 0600), 0);
        WriteFile(assets.path() / "quit.txt", "quit\n");
        TempDir data("assets-data");
        Exit e = RunGame(Headless(data.path(), {"--assets", assets.path().string(), "--script", (assets.path() / "quit.txt").string()}),
                         assets.path() / "log.txt", 30);
        EXPECT_TRUE(e.exited) << e.output;
        EXPECT_EQ(e.code, c.code) << e.output;
        EXPECT_NE(e.output.find(c.message), std::string::npos) << e.output;
    }
}

// A stored text of 10 MB is quoted in a line of a few hundred bytes, not copied into the log at
// every start.
TEST(InputFiles, AHugeStoredValueIsQuotedShort) {
    TempDir data("huge-value");
    {
        std::string err;
        auto store = sky::OpenPreferenceStore(data.path(), &err);
        ASSERT_TRUE(store) << err;
        store->SetInt("OneTime", 1);
        store->SetString("LastRewardTime", std::string(10u << 20, '9'));
        ASSERT_TRUE(store->Save());
    }
    WriteFile(data.path() / "menu.txt", ToMenuScript(false) + "wait 1\nquit\n");
    Exit e = RunGame(Headless(data.path(), {"--script", (data.path() / "menu.txt").string()}), data.path() / "log.txt", 60);
    EXPECT_EQ(e.code, 0) << e.output.substr(0, 2000);
    EXPECT_NE(e.output.find("bytes in all)"), std::string::npos) << "the value was not quoted at all";
    EXPECT_LT(e.output.size(), 256u * 1024);
}

}  // namespace
