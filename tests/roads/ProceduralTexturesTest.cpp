/*
 * Measures generated textures for the two faults that would show on a tiled surface: a visible
 * seam and a flat colour. Luma reduces a pixel to one brightness value, ColumnSteps averages the
 * brightness changes along one axis, and the first test compares the changes across the wrap with
 * those inside. The second test checks registration in a TextureLibrary and that a picture comes
 * out the same each time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/TextureLibrary.h"
#include "roads/ProceduralTextures.h"

namespace sky {
namespace {

float Luma(const TextureImage& img, int x, int y) {
    const uint8_t* p = &img.rgba[static_cast<size_t>((y * img.width + x) * 4)];
    return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
}

// Mean step in brightness from one column (or row) to the next, inside the image and across its
// wrap. A seam shows as a step across the wrap much larger than the steps inside.
struct Steps {
    float inside = 0, wrap = 0;
};
Steps ColumnSteps(const TextureImage& img, bool rows) {
    // The width serves for both axes, so the image must be square; the caller asserts 128 by 128
    // first.
    const int n = img.width;
    Steps s;
    for (int a = 0; a < n; ++a) {
        for (int b = 0; b < n; ++b) {
            auto at = [&](int u) { return rows ? Luma(img, a, u) : Luma(img, u, a); };
            float step = std::fabs(at((b + 1) % n) - at(b));
            (b == n - 1 ? s.wrap : s.inside) += step;
        }
    }
    // Each of the n lines has n - 1 inner steps but just one wrap step, so the two sums need
    // different divisors.
    s.inside /= static_cast<float>(n * (n - 1));
    s.wrap /= static_cast<float>(n);
    return s;
}

TEST(ProceduralTextures, EveryTextureTilesWithoutASeamAndHasDetail) {
    for (const std::string& name : ProceduralTextures::Names()) {
        SCOPED_TRACE(name);
        TextureImage img = ProceduralTextures::Make(name, 128);
        ASSERT_EQ(img.width, 128);
        ASSERT_EQ(img.height, 128);
        ASSERT_EQ(img.rgba.size(), 128u * 128u * 4u);
        for (bool rows : {false, true}) {
            Steps s = ColumnSteps(img, rows);
            // The added 1.0 keeps very smooth textures from failing on tiny steps: an inside mean
            // of 0.5 allows 1.8 at the wrap.
            EXPECT_LT(s.wrap, 1.6f * s.inside + 1.0f) << (rows ? "rows" : "columns");
        }
        double sum = 0, sum2 = 0;
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                float l = Luma(img, x, y);
                sum += l;
                sum2 += l * l;
            }
        // Standard deviation, as the root of the mean square less the squared mean.
        double mean = sum / (128 * 128), spread = std::sqrt(sum2 / (128 * 128) - mean * mean);
        EXPECT_GT(spread, 3.0) << "a flat colour";
    }
}

TEST(ProceduralTextures, TheLibraryGetsEachTextureOnceAndUnknownNamesNothing) {
    TextureLibrary lib;
    EXPECT_EQ(ProceduralTextures::AddAll(lib, 64), static_cast<int>(ProceduralTextures::Names().size()));
    for (const char* name : {"tex/asphalt", "tex/concrete", "tex/grass", "tex/rock", "tex/sand", "tex/snow",
                             "tex/water", "tex/brick", "tex/glass", "tex/ground"})
        EXPECT_NE(lib.Find(name), nullptr) << name;
    // The names are already in the library, so a second call adds nothing.
    EXPECT_EQ(ProceduralTextures::AddAll(lib, 64), 0);
    EXPECT_TRUE(ProceduralTextures::Make("tex/nothing").rgba.empty());
    // The same picture each time.
    EXPECT_EQ(ProceduralTextures::Make("tex/rock", 64).rgba, lib.Find("tex/rock")->image.rgba);
}

}  // namespace
}  // namespace sky
