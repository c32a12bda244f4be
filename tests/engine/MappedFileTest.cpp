#include "engine/platform/MappedFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/TempDir.h"

namespace sky {
namespace {
namespace fs = std::filesystem;

void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Bytes(const MappedFile& f) { return {reinterpret_cast<const char*>(f.data()), f.size()}; }

// How many mappings of this file the process holds right now.
int MappingsOf(const fs::path& p) {
    std::ifstream maps("/proc/self/maps");
    int n = 0;
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= p.string().size() && line.compare(line.size() - p.string().size(), std::string::npos, p.string()) == 0)
            ++n;
    return n;
}

std::string Pattern(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
    return s;
}

// The mapping follows the object that owns it: across moves, into a reopen, and away with the
// last owner, so a font handed from a loading thread to the renderer neither dangles nor leaks.
TEST(MappedFile, MapsARegularFileAndUnmapsItWithItsLastOwner) {
    test::TempDir dir("mapped");
    const fs::path a = dir.path() / "a.bin", b = dir.path() / "b.bin";
    const std::string bytesA = Pattern(300000), bytesB = "second file";
    WriteFile(a, bytesA);
    WriteFile(b, bytesB);
    {
        MappedFile file;
        ASSERT_TRUE(file.Open(a));
        EXPECT_TRUE(file.mapped());
        EXPECT_EQ(Bytes(file), bytesA);
        EXPECT_EQ(MappingsOf(a), 1);

        const unsigned char* at = file.data();
        MappedFile moved(std::move(file));
        EXPECT_TRUE(file.empty());
        EXPECT_FALSE(file.mapped());
        EXPECT_EQ(moved.data(), at) << "moving hands over the mapping, it does not copy it";
        file.Close();  // closing the moved-from object leaves the new owner's mapping alone
        EXPECT_EQ(MappingsOf(a), 1);

        MappedFile assigned;
        ASSERT_TRUE(assigned.Open(b));
        assigned = std::move(moved);  // drops b's mapping, takes a's
        EXPECT_EQ(MappingsOf(b), 0);
        EXPECT_EQ(assigned.data(), at);
        EXPECT_EQ(Bytes(assigned), bytesA);

        ASSERT_TRUE(assigned.Open(b));  // reopening replaces
        EXPECT_EQ(MappingsOf(a), 0);
        EXPECT_EQ(Bytes(assigned), bytesB);
    }
    EXPECT_EQ(MappingsOf(b), 0) << "destruction unmaps";
}

TEST(MappedFile, OpensEmptyFilesAndFailsOnWhatCannotBeRead) {
    test::TempDir dir("mapped");
    const fs::path empty = dir.path() / "empty";
    WriteFile(empty, "");
    MappedFile none;
    EXPECT_TRUE(none.Open(empty));
    EXPECT_TRUE(none.empty());

    struct Case {
        const char* name;
        fs::path path;
    } failing[] = {{"missing", dir.path() / "nothing-here"}, {"a folder", dir.path()}, {"a device", "/dev/zero"}};
    const fs::path small = dir.path() / "small";
    WriteFile(small, "abc");
    for (const Case& c : failing) {
        MappedFile f;
        ASSERT_TRUE(f.Open(small));
        EXPECT_FALSE(f.Open(c.path)) << c.name;
        EXPECT_TRUE(f.empty()) << c.name << ": a failed open leaves nothing of the file before";
        EXPECT_EQ(MappingsOf(small), 0) << c.name;
    }
}

}  // namespace
}  // namespace sky
