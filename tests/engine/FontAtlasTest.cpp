#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "engine/render/FontAtlas.h"
#include "engine/render/TextLayout.h"

namespace sky {
namespace {

class FontAtlasTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(font.Load(SKYBUS_FONT_PATH, SKYBUS_BOLD_FONT_PATH, &error)) << error;
    }
    FontAtlas font;

    // The atlas texture as the painter fills it: every patch written where it says, in order.
    std::vector<uint8_t> texture = std::vector<uint8_t>(static_cast<size_t>(FontAtlas::kAtlasSize) * FontAtlas::kAtlasSize, 77);
    int Upload() {
        const std::vector<FontAtlas::Patch> patches = font.TakePatches();
        for (const FontAtlas::Patch& p : patches) {
            EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.w <= FontAtlas::kAtlasSize && p.y + p.h <= FontAtlas::kAtlasSize);
            for (int y = 0; y < p.h; ++y)
                std::copy_n(p.pixels.begin() + static_cast<ptrdiff_t>(y) * p.w, p.w,
                            texture.begin() + static_cast<ptrdiff_t>(p.y + y) * FontAtlas::kAtlasSize + p.x);
        }
        return static_cast<int>(patches.size());
    }
    uint8_t Texel(int x, int y) const { return texture[static_cast<size_t>(y) * FontAtlas::kAtlasSize + static_cast<size_t>(x)]; }
    static glm::ivec2 Corner(const FontAtlas::Glyph& g) {
        return {static_cast<int>(g.u0 * FontAtlas::kAtlasSize + 0.5f), static_cast<int>(g.v0 * FontAtlas::kAtlasSize + 0.5f)};
    }
};

TEST(FontAtlasSizes, SmallTextIsRasterisedAtItsOwnWholePixelSize) {
    const struct {
        float asked;
        int raster;
    } cases[] = {{0.4f, 0}, {0.0f, 0}, {1.0f, 1}, {9.33f, 9}, {12.49f, 12}, {12.5f, 13}, {48.0f, 48},
                 {50.0f, 52}, {104.0f, 104}, {5000.0f, FontAtlas::kMaxRasterSize}};
    for (const auto& c : cases) EXPECT_EQ(FontAtlas::RasterSize(c.asked), c.raster) << c.asked;
}

// Hinting puts the top of the capitals on a pixel edge at every small size, so a bar like the
// top of a T is one solid row rather than two grey half-rows that blur into the next letter.
TEST_F(FontAtlasTest, HintedCapitalsHaveASolidTopRowAtSmallSizes) {
    for (bool bold : {false, true}) {
        for (int size = 9; size <= 20; ++size) {
            const FontAtlas::Glyph& t = font.Get(U'T', size, bold);
            ASSERT_TRUE(t.visible) << size;
            Upload();
            const glm::ivec2 at = Corner(t);
            const int w = t.x1 - t.x0;
            int solid = 0;
            for (int x = 0; x < w; ++x)
                if (Texel(at.x + x, at.y) >= 230) ++solid;
            EXPECT_GE(solid, w / 2) << "size " << size << (bold ? " bold" : "");
            EXPECT_EQ(-t.y0, font.Get(U'H', size, bold).y1 - font.Get(U'H', size, bold).y0)
                << "T and H share the cap height at " << size;
        }
    }
}

TEST_F(FontAtlasTest, MeasuresInWholePixelsAndFallsBackForMissingCharacters) {
    EXPECT_TRUE(font.hasBold());
    EXPECT_GT(font.Measure(U"Bus", 20, true), font.Measure(U"Bus", 20, false)) << "bold is its own, wider face";
    EXPECT_NEAR(font.Measure(U"Bus", 40), 2 * font.Measure(U"Bus", 20), 3);
    EXPECT_EQ(font.Measure(U"AV", 40), font.Get(U'A', 40).advance + font.Get(U'V', 40).advance + font.Kerning(U'A', U'V', 40));
    EXPECT_LT(font.Kerning(U'A', U'V', 40), 0);
    const FontAtlas::LineMetrics m = font.Metrics(12);
    EXPECT_GT(m.ascent, 0);
    EXPECT_LT(m.descent, 0);
    EXPECT_GE(m.lineHeight, m.ascent - m.descent);
    EXPECT_TRUE(font.Get(U'\u00C4', 12).visible);
    // A private-use character the font lacks shows as the replacement mark, never as nothing.
    EXPECT_TRUE(font.Get(U'\uE123', 12).visible);
    EXPECT_FALSE(font.Get(U' ', 12).visible);
    EXPECT_GT(font.Get(U' ', 12).advance, 0);

    FontAtlas missing;
    std::string error;
    EXPECT_FALSE(missing.Load("/nonexistent/font.ttf", &error));
    EXPECT_NE(error.find("font"), std::string::npos);
}

// Glyphs that no longer fit still take their place in the layout; the atlas starts over between
// frames and they show from then on.
TEST_F(FontAtlasTest, AFullAtlasStartsOverAndKeepsMeasuring) {
    std::u32string ascii;
    for (char32_t c = U'!'; c <= U'~'; ++c) ascii.push_back(c);
    const int before = font.Measure(ascii, 480);
    EXPECT_FALSE(font.Get(U'~', 480).visible) << "the sample should overflow the atlas";
    EXPECT_GT(font.Get(U'~', 480).advance, 0);
    EXPECT_TRUE(font.StartOverIfFull());
    EXPECT_EQ(font.glyphCount(), 0);
    EXPECT_FALSE(font.StartOverIfFull());
    EXPECT_TRUE(font.Get(U'~', 480).visible);
    EXPECT_EQ(font.Measure(ascii, 480), before);
    size_t shown = 0;
    for (char32_t c : ascii) shown += font.Get(c, 480).visible;
    const std::vector<FontAtlas::Patch> patches = font.TakePatches();
    EXPECT_EQ(patches.size(), shown) << "only the glyphs placed since starting over go up";
    EXPECT_EQ(patches.front().x, 0);
    EXPECT_EQ(patches.front().y, 0);
}

// The texture is never filled as a whole: what a glyph samples, itself and the texels around it
// that linear filtering reaches, must come from its own patch, unspoilt by the patches after it.
TEST_F(FontAtlasTest, PatchesFillTheTextureAroundEachGlyphWithoutTouchingTheOthers) {
    std::u32string text;
    for (char32_t c = U'!'; c <= U'~'; ++c) text.push_back(c);
    std::vector<std::pair<int, bool>> sizes = {{9, false}, {14, true}, {40, false}, {96, true}, {160, false}};
    for (const auto& [size, bold] : sizes) font.Preload(text, size, bold);
    EXPECT_GT(Upload(), 400);
    EXPECT_EQ(Upload(), 0) << "a patch goes up once";
    int checked = 0;
    for (const auto& [size, bold] : sizes)
        for (char32_t c : text) {
            const FontAtlas::Glyph& g = font.Get(c, size, bold);
            if (!g.visible) continue;
            const glm::ivec2 at = Corner(g);
            const int w = g.x1 - g.x0, h = g.y1 - g.y0;
            int ink = 0;
            for (int y = -1; y <= h; ++y)
                for (int x = -1; x <= w; ++x) {
                    const bool border = x < 0 || y < 0 || x == w || y == h;
                    const uint8_t v = Texel(at.x + x, at.y + y);
                    if (border) {
                        ASSERT_EQ(v, 0) << "around U+" << std::hex << static_cast<int>(c) << " at " << size;
                    }
                    ink += v > 128;
                }
            EXPECT_GT(ink, 0) << "U+" << std::hex << static_cast<int>(c) << " at " << std::dec << size;
            ++checked;
        }
    EXPECT_GT(checked, 400);
    // A glyph made later, in a gap of the same texture, leaves the ones before as they were.
    const FontAtlas::Glyph& first = font.Get(U'W', 160);
    const glm::ivec2 at = Corner(first);
    std::vector<uint8_t> before;
    for (int y = 0; y < first.y1 - first.y0; ++y)
        for (int x = 0; x < first.x1 - first.x0; ++x) before.push_back(Texel(at.x + x, at.y + y));
    font.Preload(U"\u00C4\u00D6\u00DC", 160);
    EXPECT_EQ(Upload(), 3);
    std::vector<uint8_t> after;
    for (int y = 0; y < first.y1 - first.y0; ++y)
        for (int x = 0; x < first.x1 - first.x0; ++x) after.push_back(Texel(at.x + x, at.y + y));
    EXPECT_EQ(before, after);
}

// The game opens the font on a thread of its own and moves the atlas into the renderer: the
// font's bytes must travel with it and outlive the atlas that loaded them.
TEST(FontAtlasMove, KeepsItsFontAcrossAMoveBetweenThreadsAndAFailedReload) {
    auto loaded = std::async(std::launch::async, [] {
        auto font = std::make_unique<FontAtlas>();
        font->Load(SKYBUS_FONT_PATH, SKYBUS_BOLD_FONT_PATH, nullptr);
        font->Preload(U"Bus", 20);
        return font;
    });
    FontAtlas font;
    {
        std::unique_ptr<FontAtlas> from = loaded.get();
        ASSERT_TRUE(from->loaded());
        font = std::move(*from);
    }
    EXPECT_EQ(font.glyphCount(), 3);
    EXPECT_TRUE(font.Get(U'Ä', 20, true).visible) << "a glyph first rasterised after the hand-over";
    EXPECT_NE(font.Kerning(U'A', U'V', 20), 0);

    // A file that is no font leaves the loaded one in place.
    const auto notAFont = std::filesystem::temp_directory_path() / ("skybus-not-a-font-" + std::to_string(getpid()));
    { std::ofstream(notAFont) << "plain text"; }
    std::string error;
    EXPECT_FALSE(font.Load(notAFont, &error));
    std::filesystem::remove(notAFont);
    EXPECT_NE(error.find("not a usable font"), std::string::npos) << error;
    EXPECT_TRUE(font.loaded());
    EXPECT_TRUE(font.Get(U'Ö', 20).visible);
}

TEST_F(FontAtlasTest, LayoutPlacesLinesOnWholePixelsWhereTheAlignmentSays) {
    const UiRect box{{10.3f, 20.6f}, {210.3f, 120.6f}};
    const struct {
        float ax, ay;
    } cases[] = {{0, 0}, {0.5f, 0.5f}, {1, 1}, {1, 0}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << "," << c.ay);
        const TextLayout l = LayOutText(font, "Sky Bus\nGo", box, 18.4f, c.ax, c.ay, true);
        ASSERT_EQ(l.rasterSize, 18);
        ASSERT_EQ(l.lines.size(), 2u);
        EXPECT_EQ(l.lines[0].width, font.Measure(U"Sky Bus", 18, true));
        EXPECT_EQ(l.lines[1].pen.y - l.lines[0].pen.y, font.Metrics(18, true).lineHeight);
        ASSERT_TRUE(l.hasInk());
        EXPECT_GE(l.ink.min.x, box.min.x - 1);
        EXPECT_LE(l.ink.max.x, box.max.x + 1);
        EXPECT_GE(l.ink.min.y, box.min.y - 1);
        EXPECT_LE(l.ink.max.y, box.max.y + 1);
        // The aligned edge is where it was asked for, within the glyphs' side bearings.
        const float left = l.ink.min.x - box.min.x, right = box.max.x - l.ink.max.x;
        const float top = l.ink.min.y - box.min.y, bottom = box.max.y - l.ink.max.y;
        if (c.ax == 0) {
            EXPECT_LT(left, 4);
        } else if (c.ax == 1) {
            EXPECT_LT(right, 4);
        } else {
            EXPECT_NEAR(left, right, 4);
        }
        if (c.ay == 0) {
            EXPECT_LT(top, 6);
        } else if (c.ay == 1) {
            EXPECT_LT(bottom, 8);
        }
    }
    // A text too wide for its box shows as ink outside it, which is what a fit check looks for.
    const TextLayout wide = LayOutText(font, "A long line of text", UiRect{{0, 0}, {60, 30}}, 20, 0.5f, 0.5f, false);
    EXPECT_LT(wide.ink.min.x, 0);
    EXPECT_GT(wide.ink.max.x, 60);
    EXPECT_FALSE(LayOutText(font, "", box, 20, 0, 0, false).hasInk());
    EXPECT_FALSE(LayOutText(font, "tiny", box, 0.3f, 0, 0, false).hasInk());
}

}  // namespace
}  // namespace sky
