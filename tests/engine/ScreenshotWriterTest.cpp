/*
 * Made-up frames are handed to the screenshot writer, and the tests then look at the files on disk
 * and at its counts of written and failed frames. Enqueue may return before a frame is on disk, so
 * the tests call Flush before they read the counts or open the result. The PNG files are read back
 * with stb_image, a decoder independent of the writer, whose implementation is compiled into this
 * test. Scratch files live in a folder of the test process that is created before each fixture
 * test and removed after it.
 */
#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <cstdint>
#include <cstdio>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/ScreenshotWriter.h"

using namespace sky;

namespace {

// Flat areas, ramps and noise, so rows pick different PNG filters. RGB, as the renderer reads it.
std::vector<uint8_t> Frame(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    // A fixed seed gives the same picture on each run, and the unsigned arithmetic below wraps
    // around by definition, so a failure can be repeated.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            seed = seed * 1664525u + 1013904223u;
            // Rows go in pairs: 0 and 1 are ramps, 2 and 3 noise, and so on. The ramps wrap in a
            // byte: at x = 37, 37 * 7 = 259 is stored as 3.
            const bool noisy = y % 4 >= 2;
            p[0] = static_cast<uint8_t>(noisy ? seed >> 24 : x * 7);
            p[1] = static_cast<uint8_t>(noisy ? seed >> 16 : y * 11);
            p[2] = static_cast<uint8_t>(y < h / 2 ? 200 : x * y);
        }
    return px;
}

class ScreenshotWriterTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(dir_); }
    // Also runs after a failed ASSERT, so a broken test leaves no files for the next one.
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path Scratch(const char* name) const { return dir_ / name; }

private:
    // The process id keeps test programs that run at the same time out of each other's folder.
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("skybus-shots-" + std::to_string(::getpid()));
};

}  // namespace

TEST_F(ScreenshotWriterTest, WritesTheFrameTopRowFirstAndOpaque) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1, 1}, Size{7, 5}, Size{300, 64}}) {
        // The name is the same for all sizes, so the second and third rounds also replace the
        // picture of the round before.
        const auto file = Scratch("frame.png");
        const std::vector<uint8_t> bottomUp = Frame(s.w, s.h);
        {
            ScreenshotWriter writer;
            writer.Enqueue(file, s.w, s.h, bottomUp);
            writer.Flush();
            EXPECT_EQ(writer.written(), 1);
        }
        int w = 0, h = 0, n = 0;
        // Asks for four channels whatever the file holds. The decoder fills in 255 where a file
        // has no alpha, so both an RGB file and a fully opaque RGBA file pass.
        uint8_t* read = stbi_load(file.string().c_str(), &w, &h, &n, 4);
        ASSERT_NE(read, nullptr) << s.w << "x" << s.h << ": " << stbi_failure_reason();
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        // Mismatches are counted and reported once, since the largest frame alone has 300 * 64 * 4
        // = 76,800 values.
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    // The source holds the bottom row first and the file the top row first. With h
                    // = 5, row 0 of the file must equal row 4 of the source.
                    const uint8_t want = c == 3 ? 255 : bottomUp[((static_cast<size_t>(h - 1 - y)) * w + x) * 3 + c];
                    wrong += read[(static_cast<size_t>(y) * w + x) * 4 + c] != want;
                }
        stbi_image_free(read);
        EXPECT_EQ(wrong, 0) << s.w << "x" << s.h;
    }
}

TEST_F(ScreenshotWriterTest, CountsAFileThatCannotBeWrittenAsFailed) {
    // An ordinary file where the path below needs a folder, so nothing can be created under it.
    const auto blocker = Scratch("not-a-folder");
    std::FILE* f = std::fopen(blocker.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ScreenshotWriter writer;
    writer.Enqueue(blocker / "shot.png", 4, 4, Frame(4, 4));
    // A 4 by 4 RGB frame needs 48 bytes and gets 8; it must count as failed and leave no file.
    writer.Enqueue(Scratch("short.png"), 4, 4, std::vector<uint8_t>(8));  // fewer pixels than the size says
    writer.Flush();
    EXPECT_EQ(writer.written(), 0);
    EXPECT_EQ(writer.failed(), 2);
    EXPECT_FALSE(std::filesystem::exists(Scratch("short.png")));
}

TEST(ScreenshotNames, OnlyPlainNamesThatStayInTheFolderAreTaken) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {
        {"menu.png", true}, {"level 1 finish.png", true}, {"../menu.png", false}, {"..", false}, {"a/../../b.png", false},
        {"shots/menu.png", false}, {"/etc/passwd", false}, {"a\\b.png", false}, {".hidden.png", false}, {"", false},
        {"line\nbreak.png", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ScreenshotWriter::IsPlainName(c.name, &why), c.plain) << c.name;
        // The reason is filled in exactly when a name is refused.
        EXPECT_EQ(why.empty(), c.plain) << c.name;
    }
    // The writer holds to it whoever hands it a path.
    ScreenshotWriter writer;
    // The refusal is immediate: Enqueue returns false and the failure is counted without a Flush.
    EXPECT_FALSE(writer.Enqueue(std::filesystem::temp_directory_path() / "..", 4, 4, Frame(4, 4)));
    EXPECT_EQ(writer.failed(), 1);
}

// What lies at the screenshot's name decides: nothing, or an earlier screenshot of the game's,
// is replaced; anything else (a player's picture, a link, a folder) is left exactly as it was.
// Either way no temporary file stays behind.
TEST_F(ScreenshotWriterTest, ReplacesOnlyItsOwnEarlierScreenshot) {
    namespace fs = std::filesystem;
    // The target of the link case. Its content is read again at the end to show that no write went
    // through the link.
    const fs::path outside = Scratch("outside.txt");
    std::FILE* o = std::fopen(outside.string().c_str(), "w");
    ASSERT_NE(o, nullptr);
    std::fputs("not a picture", o);
    std::fclose(o);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare;
        bool written;
    } cases[] = {
        {"nothing there", [](const fs::path&) {}, true},
        {"an earlier screenshot", [](const fs::path& p) {
             // There is no Flush here, so the case depends on the frame being finished when w goes
             // out of scope.
             ScreenshotWriter w;
             w.Enqueue(p, 2, 2, Frame(2, 2));
         }, true},
        {"a player's file", [](const fs::path& p) { std::FILE* f = std::fopen(p.string().c_str(), "w"); std::fputs("mine", f); std::fclose(f); }, false},
        {"a link elsewhere", [&](const fs::path& p) { fs::create_symlink(outside, p); }, false},
        {"a folder", [](const fs::path& p) { fs::create_directory(p); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = Scratch("shots");
        // Starts each case with an empty folder, so neither the old picture nor a leftover
        // temporary file carries over.
        fs::remove_all(folder);
        fs::create_directories(folder);
        const fs::path file = folder / "shot.png";
        c.prepare(file);
        // symlink_status looks at the link itself. Plain status would follow it and report the
        // regular file it points to.
        const auto before = fs::symlink_status(file).type();
        // Asking for the time of a missing file would throw, so an empty stamp stands in when
        // nothing is there.
        const auto stamp = fs::exists(fs::symlink_status(file)) ? fs::last_write_time(file) : fs::file_time_type{};
        ScreenshotWriter writer;
        writer.Enqueue(file, 8, 8, Frame(8, 8));
        writer.Flush();
        EXPECT_EQ(writer.written(), c.written ? 1 : 0);
        if (c.written) {
            int w = 0, h = 0, n = 0;
            uint8_t* read = stbi_load(file.string().c_str(), &w, &h, &n, 3);
            EXPECT_NE(read, nullptr);
            // The earlier screenshot was 2 pixels wide, so a width of 8 proves that it was
            // replaced.
            EXPECT_EQ(w, 8);
            stbi_image_free(read);
        } else {
            EXPECT_EQ(fs::symlink_status(file).type(), before);
            if (before == fs::file_type::regular) {
                EXPECT_EQ(fs::last_write_time(file), stamp);
            }
        }
        int entries = 0;
        // Counts names that begin with a dot, the form a leftover temporary file is expected to
        // have.
        for (const auto& e : fs::directory_iterator(folder)) entries += e.path().filename().string().front() == '.';
        EXPECT_EQ(entries, 0) << "a temporary file was left behind";
    }
    std::FILE* back = std::fopen(outside.string().c_str(), "r");
    char buf[32] = {};
    ASSERT_NE(back, nullptr);
    // "not a picture" has 13 characters. Up to 32 are requested, so a longer file would show as
    // well.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf, back), 13u);
    std::fclose(back);
}

// However many screenshots are asked for at once, only a few frames wait in memory.
TEST_F(ScreenshotWriterTest, PendingFramesAreBoundedSoMemoryStaysFlat) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer keeps freed memory aside, so the peak says nothing here";
#endif
    // VmHWM is the highest resident memory of the process so far, in kilobytes. It never falls
    // during the test, so the difference of two readings is how far the peak has risen. The result
    // is 0 if the status file cannot be opened.
    auto peakKb = [] {
        std::FILE* f = std::fopen("/proc/self/status", "r");
        long kb = 0;
        char line[256];
        while (f && std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
        if (f) std::fclose(f);
        return kb;
    };
    const int side = 512, count = 48;  // 768 KB a frame: 36 MB if every frame waited
    const std::vector<uint8_t> frame = Frame(side, side);
    // Read after the source frame is built, so that its own memory is not charged to the writer.
    const long before = peakKb();
    ScreenshotWriter writer;
    for (int i = 0; i < count; ++i) writer.Enqueue(Scratch(("many-" + std::to_string(i) + ".png").c_str()), side, side, frame);
    writer.Flush();
    // The full count shows that the bound is not kept by dropping frames.
    EXPECT_EQ(writer.written(), count);
    // 16 MB is about 21 frames of 768 KB, well below the 36 MB of all 48.
    EXPECT_LT(peakKb() - before, 16 * 1024) << "the writer held more frames than it may";
}
