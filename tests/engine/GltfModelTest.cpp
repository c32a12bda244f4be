/*
 * Loads a small triangle fixture and checks what ends up in the mesh and texture libraries, then
 * loads damaged files and checks how they are refused. Most of the damaged files are the good text
 * with one edit, so each of those differs from a working file in a single place. Loaded assets are
 * registered under the prefix handed to Load, as in fx/tri. A failure comes back as text in the
 * result, beginning with the file's name, and must leave both libraries empty.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "engine/render/MeshLibrary.h"
#include "engine/render/TextureLibrary.h"
#include "engine/scene/GltfModel.h"
#include "support/TempDir.h"

namespace sky {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(SKYBUS_TEST_FIXTURES) / "models" / "triangle.gltf";

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream f(p);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

TEST(GltfModel, NodesBecomeMeshesInTheGamesFrameWithTheirColoursAndTextures) {
    MeshLibrary meshes;
    TextureLibrary textures;
    GltfModel::Result r = GltfModel::Load(kFixture, "fx", meshes, textures);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.meshes, std::vector<std::string>{"fx/tri"});
    EXPECT_EQ(r.textures, std::vector<std::string>{"fx/checker"});

    const MeshData& m = meshes.Find("fx/tri")->data;
    ASSERT_EQ(m.vertices.size(), 3u);
    ASSERT_EQ(m.indices.size(), 3u);
    // The child's scale 2 and the parent's move to (1,2,3), then X mirrored.
    EXPECT_EQ(m.vertices[0].position, glm::vec3(-1, 2, 3));
    // Corner 1 is (1,0,0) in the file: scaled to (2,0,0), moved to (3,2,3), then mirrored to
    // (-3,2,3).
    EXPECT_EQ(m.vertices[1].position, glm::vec3(-3, 2, 3));
    EXPECT_EQ(m.vertices[2].position, glm::vec3(-1, 4, 3));
    EXPECT_EQ(m.vertices[0].normal, glm::vec3(0, 0, 1));
    // Facing +Z in the file, and still facing +Z here: wound clockwise seen from there, like the
    // engine's own primitives (their stored order's cross product points inwards).
    glm::vec3 a = m.vertices[m.indices[0]].position, b = m.vertices[m.indices[1]].position,
              c = m.vertices[m.indices[2]].position;
    // With corners taken in the order 0, 1, 2 the edges are (-2,0,0) and (0,2,0), their cross
    // product is (0,0,-4) and the dot is -4. The opposite winding would give +4.
    EXPECT_LT(glm::dot(glm::cross(b - a, c - a), glm::vec3(0, 0, 1)), 0.0f);
    // Vertex colour times the material's base colour.
    EXPECT_EQ(m.vertices[1].color, glm::u8vec4(255, 64, 0, 255));
    EXPECT_EQ(m.vertices[2].uv, glm::vec2(0, 1));

    const TextureImage& t = textures.Find("fx/checker")->image;
    ASSERT_EQ(t.width, 2);
    ASSERT_EQ(t.height, 2);
    // At four bytes a pixel, byte 4 is the red of pixel 1 and byte 15 (3 * 4 + 3) is the alpha of
    // pixel 3.
    EXPECT_EQ(t.rgba[4], 0);     // second pixel black
    EXPECT_EQ(t.rgba[15], 128);  // last pixel half see-through
}

TEST(GltfModel, ABrokenFileIsAClearErrorAndAddsNothing) {
    test::TempDir dir("gltf");
    const std::string good = ReadText(kFixture);
    struct Case {
        const char* name;
        std::string text;   // empty: the file is not written at all
        const char* says;   // part of the error
    };
    // The first argument is a regular expression, and just its first match is replaced. Without a
    // match the good text comes back unchanged.
    auto edit = [&](const std::string& from, const std::string& to) {
        return std::regex_replace(good, std::regex(from), to, std::regex_constants::format_first_only);
    };
    const std::vector<Case> cases = {
        {"missing.gltf", "", "no such file"},
        {"notjson.gltf", "{ this is not json", ""},
        {"nobuffer.gltf", edit("\"uri\": \"data:application/octet-stream[^\"]*\"", "\"uri\": \"gone.bin\""), ""},
        {"pastend.gltf", edit("\"byteLength\": 6", "\"byteLength\": 2"), "past"},
        {"nomesh.gltf", edit("\"mesh\": 0,", ""), "no node has a mesh"},
        {"twice.gltf", edit("\"name\": \"frame\"", "\"name\": \"tri\", \"mesh\": 0"), "two nodes"},
        {"lines.gltf", edit("\"indices\": 4,", "\"indices\": 4, \"mode\": 1,"), "only triangles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir.path() / c.name;
        if (!c.text.empty()) {
            // Catches an edit whose pattern no longer matches the fixture, which would otherwise
            // leave a good file under test.
            ASSERT_NE(c.text, good);
            std::ofstream(path) << c.text;
        }
        MeshLibrary meshes;
        TextureLibrary textures;
        GltfModel::Result r = GltfModel::Load(path, "fx", meshes, textures);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.error.rfind(std::string(c.name) + ": ", 0), 0u) << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        // An empty says matches any error, so this asks for some text beyond the name and the two
        // characters of ": ".
        EXPECT_GT(r.error.size(), std::string(c.name).size() + 2);
        EXPECT_EQ(meshes.size(), 0u);
        EXPECT_EQ(textures.size(), 0u);
        EXPECT_TRUE(r.meshes.empty());
    }
}

}  // namespace
}  // namespace sky
