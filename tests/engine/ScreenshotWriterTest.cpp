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
#include <vector>

#include "engine/render/ScreenshotWriter.h"

using namespace sky;

namespace {

// Flat areas, ramps and noise, so rows pick different PNG filters. RGB, as the renderer reads it.
std::vector<uint8_t> Frame(int w, int h) {
    std::vector<uint8_t> px(static_cast<size_t>(w) * h * 3);
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 3];
            seed = seed * 1664525u + 1013904223u;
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
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path Scratch(const char* name) const { return dir_ / name; }

private:
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() / ("skybus-shots-" + std::to_string(::getpid()));
};

}  // namespace

TEST_F(ScreenshotWriterTest, WritesTheFrameTopRowFirstAndOpaque) {
    struct Size {
        int w, h;
    };
    for (Size s : {Size{1, 1}, Size{7, 5}, Size{300, 64}}) {
        const auto file = Scratch("frame.png");
        const std::vector<uint8_t> bottomUp = Frame(s.w, s.h);
        {
            ScreenshotWriter writer;
            writer.Enqueue(file, s.w, s.h, bottomUp);
            writer.Flush();
            EXPECT_EQ(writer.written(), 1);
        }
        int w = 0, h = 0, n = 0;
        uint8_t* read = stbi_load(file.string().c_str(), &w, &h, &n, 4);
        ASSERT_NE(read, nullptr) << s.w << "x" << s.h << ": " << stbi_failure_reason();
        ASSERT_EQ(w, s.w);
        ASSERT_EQ(h, s.h);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const uint8_t want = c == 3 ? 255 : bottomUp[((static_cast<size_t>(h - 1 - y)) * w + x) * 3 + c];
                    wrong += read[(static_cast<size_t>(y) * w + x) * 4 + c] != want;
                }
        stbi_image_free(read);
        EXPECT_EQ(wrong, 0) << s.w << "x" << s.h;
    }
}

TEST_F(ScreenshotWriterTest, CountsAFileThatCannotBeWrittenAsFailed) {
    const auto blocker = Scratch("not-a-folder");
    std::FILE* f = std::fopen(blocker.string().c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ScreenshotWriter writer;
    writer.Enqueue(blocker / "shot.png", 4, 4, Frame(4, 4));
    writer.Enqueue(Scratch("short.png"), 4, 4, std::vector<uint8_t>(8));  // fewer pixels than the size says
    writer.Flush();
    EXPECT_EQ(writer.written(), 0);
    EXPECT_EQ(writer.failed(), 2);
    EXPECT_FALSE(std::filesystem::exists(Scratch("short.png")));
}
