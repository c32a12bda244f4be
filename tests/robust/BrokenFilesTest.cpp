// Broken files on disk, seen through the real program: a store that is not a database is moved
// aside and the game starts fresh; a broken scene, prefab or level stops the game with a message
// that names the file and the field, and a non-zero exit.
#include <gtest/gtest.h>

#include <functional>
#include <regex>

#include "RobustSupport.h"

using namespace robust;

namespace {

const std::string kToMenuThenQuit = ToMenuScript(true) + "wait 2\nquit\n";

std::vector<std::string> Args(const fs::path& data, const fs::path& script) {
    return {"--headless", "--data-dir", data.string(), "--script", script.string(), "--fixed-dt", "0.02",
            "--ad-latency-ms", "0"};
}

std::vector<fs::path> MovedAside(const fs::path& data) {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().starts_with("prefs.sqlite3.broken-")) out.push_back(e.path());
    return out;
}

}  // namespace

TEST(BrokenStoreFile, IsMovedAsideAndTheGameStartsFresh) {
    const struct {
        const char* name;
        std::function<void(const fs::path& file)> breakIt;
        bool keepsBytes;  // the moved file holds exactly what was there
    } cases[] = {
        {"truncated",
         [](const fs::path& f) {
             auto bytes = ReadFile(f);
             WriteFile(f, bytes.substr(0, bytes.size() / 3));
         },
         true},
        {"zeroed", [](const fs::path& f) { WriteFile(f, std::string(fs::file_size(f), '\0')); }, true},
        {"garbage",
         [](const fs::path& f) {
             std::string junk;
             for (int i = 0; i < 20000; ++i) junk += static_cast<char>((i * 7919) % 251);
             WriteFile(f, junk);
         },
         true},
        {"header kept, pages garbled",
         [](const fs::path& f) {
             auto bytes = ReadFile(f);
             for (size_t i = 100; i < bytes.size(); i += 3) bytes[i] = static_cast<char>(0xA5);
             WriteFile(f, bytes);
         },
         true},
        {"a directory",
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directories(f / "inside");
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("brokenstore");
        fs::path data = dir.path() / "data";
        fs::path script = dir.path() / "s.txt";
        WriteFile(script, kToMenuThenQuit);
        // A first run leaves a real store with progress in it, checkpointed into the file.
        Exit first = RunGame(Args(data, script), dir.path() / "first.log");
        ASSERT_TRUE(first.exited && first.code == 0) << first.output;
        fs::path file = data / "prefs.sqlite3";
        ASSERT_TRUE(fs::exists(file));
        for (const char* side : {"-wal", "-shm"}) fs::remove(file.string() + side);
        c.breakIt(file);
        std::string brokenBytes = fs::is_regular_file(file) ? ReadFile(file) : "";

        WriteFile(script, ToMenuScript(true) + "expect pref Curreny 100\nwait 2\nquit\n");
        Exit again = RunGame(Args(data, script), dir.path() / "again.log");
        EXPECT_TRUE(again.exited) << "signal " << again.signal << "\n" << again.output;
        EXPECT_EQ(again.code, 0) << again.output;
        EXPECT_NE(again.output.find("moved it to"), std::string::npos) << again.output;
        auto moved = MovedAside(data);
        ASSERT_EQ(moved.size(), 1u);
        if (c.keepsBytes) {
            EXPECT_EQ(ReadFile(moved[0]), brokenBytes) << "the broken file must leave untouched";
        }
        Rows rows;
        std::string integrity, err;
        ASSERT_TRUE(ReadStore(file, &rows, &integrity, &err)) << err;
        EXPECT_EQ(integrity, "ok");
        EXPECT_EQ(IntOf(rows, "Curreny"), 100);
        EXPECT_EQ(IntOf(rows, "GameStartCount"), 1);
    }
}

TEST(BrokenAssetFile, StopsWithTheFileAndFieldNamedAndANonZeroExit) {
    struct Break {
        const char* name;
        const char* file;  // under assets/
        std::function<std::string(const std::string&)> edit;
        std::vector<std::string> mustName;  // beside the file name
    };
    auto truncate = [](const std::string& s) { return s.substr(0, s.size() / 2); };
    // Replaces the first match of `from` with `to`.
    auto swap = [](std::string from, std::string to) {
        return [=](const std::string& s) { return std::regex_replace(s, std::regex(from), to, std::regex_constants::format_first_only); };
    };
    const Break cases[] = {
        {"truncated first scene", "scenes/Loading.json", truncate, {"not valid JSON"}},
        {"truncated menu scene", "scenes/MainMenu.json", truncate, {"not valid JSON"}},
        {"truncated driving scene", "scenes/GamePlay.json", truncate, {"not valid JSON"}},
        {"truncated bus prefab", "prefabs/Bus1.json", truncate, {"not valid JSON"}},
        {"truncated level", "levels/level01.json", truncate, {"not valid JSON"}},
        {"unknown field in the menu", "scenes/MainMenu.json", swap("\"type\": *\"MainMenu\"", "\"type\":\"MainMenu\",\"Bogus\":1"),
         {"Bogus"}},
        {"wrong type in the driving scene", "scenes/GamePlay.json", swap("\"active\": *(true|false)", "\"active\":\"yes\""),
         {"active"}},
        {"wrong field type in a level", "levels/level01.json", swap("\"points\": *\\[", "\"points\":7,\"x\":["),
         {"points"}},
        {"unknown component in a bus", "prefabs/Bus2.json", swap("\"type\": *\"[A-Za-z]+\"", "\"type\":\"NoSuchThing\""),
         {"NoSuchThing"}},
    };
    const fs::path source = SKYBUS_SOURCE_ASSETS;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("brokenasset");
        fs::path assets = dir.path() / "assets";
        fs::copy(source, assets, fs::copy_options::recursive);
        std::string original = ReadFile(assets / c.file);
        std::string broken = c.edit(original);
        ASSERT_NE(broken, original) << "the edit did not apply to " << c.file;
        WriteFile(assets / c.file, broken);

        // The session goes all the way into a level, so every file gets its turn to load.
        fs::path script = dir.path() / "s.txt";
        WriteFile(script, ToMenuScript(true) +
                              "wait 1\npress MainMenu.OnMainMenuPlayButtonClicked\nwait 1.5\n"
                              "press MainMenu.OnBusSelectionPlayButtonClicked\nwait 1.5\n"
                              "press MainMenu.OnLevelButtonClick(1)\npress MainMenu.OnLevelSelectionPlayButtonClicked\n"
                              "waitfor scene GamePlay 20\nwait 2\nquit\n");
        std::vector<std::string> args = Args(dir.path() / "data", script);
        args.insert(args.end(), {"--assets", assets.string()});
        Exit e = RunGame(args, dir.path() / "run.log");
        EXPECT_TRUE(e.exited) << "signal " << e.signal << (e.timedOut ? " (timed out)" : "") << "\n" << e.output;
        EXPECT_NE(e.code, 0) << e.output;
        // One line carries the whole story: which file, and what in it; and it is the program's
        // own last word, not a script step that gave up waiting on a game stuck on a dead screen.
        bool named = false;
        std::string fileName = fs::path(c.file).filename().string();
        std::istringstream lines(e.output);
        for (std::string line; std::getline(lines, line);) {
            bool all = line.starts_with("skybus: ") && line.find(fileName) != std::string::npos;
            for (auto& w : c.mustName) all = all && line.find(w) != std::string::npos;
            named = named || all;
        }
        EXPECT_TRUE(named) << "no line names " << fileName << " and the fault:\n" << e.output;
    }
}
