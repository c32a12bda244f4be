#include "engine/platform/InputFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/platform/MappedFile.h"
#include "engine/scene/SceneLoader.h"
#include "support/TempDir.h"

namespace sky {
namespace {
namespace fs = std::filesystem;

// Every reader the game has refuses what is not a plain file of a sensible size, at once and
// with the file's name, instead of hanging on a pipe or filling memory from a device.
TEST(InputFile, EveryReaderRefusesWhatIsNotAPlainFileOfASensibleSize) {
    test::TempDir dir("input");
    const fs::path fifo = dir.path() / "pipe.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path folder = dir.path() / "folder.json";
    fs::create_directory(folder);
    const fs::path huge = dir.path() / "huge.json";
    { std::ofstream(huge) << "{}"; }
    fs::resize_file(huge, kFontFileLimit + 1);  // sparse: big to look at, nothing on disk
    const fs::path link = dir.path() / "link.json";
    fs::create_symlink("/dev/zero", link);

    Engine engine{EngineOptions{dir.path(), {}, true}};
    struct Reader {
        const char* name;
        std::function<bool(const fs::path&, std::string*)> read;
    } readers[] = {
        {"text", [](const fs::path& p, std::string* e) { return ReadTextFile(p, kSceneFileLimit, e).has_value(); }},
        {"mapped", [](const fs::path& p, std::string* e) { MappedFile m; return m.Open(p, kFontFileLimit, e); }},
        {"scene", [&](const fs::path& p, std::string* e) { return SceneLoader(engine).LoadScene(p, e).has_value(); }},
    };
    struct Case {
        const char* what;
        fs::path path;
        const char* message;
    } cases[] = {
        {"a FIFO with no writer", fifo, "is a named pipe"},
        {"a folder", folder, "is a folder"},
        {"a device", "/dev/zero", "is a character device"},
        {"a link to a device", link, "is a character device"},
        {"an oversize file", huge, "more than the"},
        {"a missing file", dir.path() / "none.json", "No such file"},
    };
    for (const Reader& r : readers)
        for (const Case& c : cases) {
            const auto start = std::chrono::steady_clock::now();
            std::string err;
            EXPECT_FALSE(r.read(c.path, &err)) << r.name << ", " << c.what;
            EXPECT_NE(err.find(c.path.string()), std::string::npos) << r.name << ", " << c.what << ": " << err;
            EXPECT_NE(err.find(c.message), std::string::npos) << r.name << ", " << c.what << ": " << err;
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << r.name << ", " << c.what;
        }

    // A plain file, and a link to one, read as they are.
    const fs::path plain = dir.path() / "plain.json";
    { std::ofstream(plain) << R"({"objects":[]})"; }
    fs::create_symlink(plain, dir.path() / "to-plain.json");
    for (const fs::path& p : {plain, dir.path() / "to-plain.json"}) {
        std::string err;
        auto text = ReadTextFile(p, kSceneFileLimit, &err);
        ASSERT_TRUE(text) << err;
        EXPECT_EQ(*text, R"({"objects":[]})");
    }
}

// A file that reports one size and then keeps growing (a /proc file reports none) is cut off at
// the limit, not read to the end of memory.
TEST(InputFile, AFileThatGrowsPastItsLimitWhileReadFails) {
    std::string err;
    EXPECT_FALSE(ReadTextFile("/proc/self/maps", 16, &err));
    EXPECT_NE(err.find("grows past"), std::string::npos) << err;
    EXPECT_TRUE(ReadTextFile("/proc/self/maps", kScriptFileLimit, &err)) << err;
}

}  // namespace
}  // namespace sky
