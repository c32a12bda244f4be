/*
 * Checks the rules by which the mesh and texture libraries accept, replace and drop assets made in
 * code. Adding under a name already in use replaces the mesh and raises its revision, which lets
 * users of the mesh notice the change. Refused data must leave nothing behind.
 */
#include <gtest/gtest.h>

#include "engine/render/MeshLibrary.h"
#include "engine/render/TextureLibrary.h"

namespace sky {
namespace {

MeshData Triangle(float size) {
    MeshData m;
    // For size 2 the corners are (0,0,0), (2,0,0) and (0,2,-2), which gives bounds from (0,0,-2)
    // to (2,2,0).
    m.vertices = {{{0, 0, 0}}, {{size, 0, 0}}, {{0, size, -size}}};
    m.indices = {0, 1, 2};
    return m;
}

TEST(MeshLibrary, KeepsMadeMeshesByNameWithBoundsAndNewRevisions) {
    MeshLibrary lib;
    ASSERT_TRUE(lib.Add("level/road", Triangle(2)));
    const auto* first = lib.Find("level/road");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->boundsMin, glm::vec3(0, 0, -2));
    EXPECT_EQ(first->boundsMax, glm::vec3(2, 2, 0));
    uint64_t rev = first->revision;
    ASSERT_TRUE(lib.Add("level/road", Triangle(3)));
    EXPECT_GT(lib.Find("level/road")->revision, rev);
    EXPECT_EQ(lib.Find("level/road")->boundsMax.x, 3.0f);
}

TEST(MeshLibrary, RefusesPrimitiveNamesAndBrokenIndices) {
    MeshLibrary lib;
    EXPECT_FALSE(lib.Add("box", Triangle(1)));
    MeshData past = Triangle(1);
    // Three vertices allow indices 0 to 2, so 3 is the first one out of range.
    past.indices = {0, 1, 3};
    EXPECT_FALSE(lib.Add("a/b", past));
    MeshData partial = Triangle(1);
    partial.indices = {0, 1};
    EXPECT_FALSE(lib.Add("a/c", partial));
    EXPECT_EQ(lib.size(), 0u);
}

TEST(MeshLibrary, RemovesALevelsMeshesByPrefixOnly) {
    MeshLibrary lib;
    for (const char* n : {"level/road", "level/ground", "levels/other", "bus/body"}) ASSERT_TRUE(lib.Add(n, Triangle(1)));
    // The slash at the end of the prefix is what spares levels/other.
    lib.RemoveWithPrefix("level/");
    EXPECT_EQ(lib.Find("level/road"), nullptr);
    EXPECT_EQ(lib.Find("level/ground"), nullptr);
    EXPECT_NE(lib.Find("levels/other"), nullptr);
    EXPECT_NE(lib.Find("bus/body"), nullptr);
}

TEST(TextureLibrary, RefusesImagesWhosePixelsDoNotMatchTheirSize) {
    TextureLibrary lib;
    // 2 * 2 pixels at four bytes each need exactly 16 bytes, so the 15 below are refused.
    EXPECT_TRUE(lib.Add("tex/a", {2, 2, std::vector<uint8_t>(16, 255)}));
    EXPECT_FALSE(lib.Add("tex/b", {2, 2, std::vector<uint8_t>(15, 255)}));
    EXPECT_FALSE(lib.Add("tex/c", {0, 0, {}}));
    // The four bytes do match 1 * 1 here, so the refusal rests on the name, which has no slash.
    EXPECT_FALSE(lib.Add("plain", {1, 1, std::vector<uint8_t>(4, 255)}));
    EXPECT_EQ(lib.size(), 1u);
}

}  // namespace
}  // namespace sky
