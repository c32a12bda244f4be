/*
 * Checks the small pieces the renderer relies on: which camera and settings object count as
 * current, UTF-8 decoding, and the shape of the built-in meshes. The first two tests each build
 * their own Engine, then enable, disable or destroy objects and ask the static lookups
 * Camera::Main() and RenderSettings::Current() again after each change. The decoding and mesh
 * tests need no engine and only inspect returned data.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"

namespace sky {
namespace {

// Depth is set after AddComponent returns, so Main() has to honour a value changed once the camera
// exists.
Camera* AddCamera(Engine& e, const char* name, float depth) {
    auto* c = e.CreateObject(name)->AddComponent<Camera>();
    c->depth = depth;
    return c;
}

TEST(CameraMain, HighestDepthWinsAndTiesGoToTheLastEnabled) {
    Engine e{EngineOptions{}};
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* low = AddCamera(e, "Low", 0);
    Camera* a = AddCamera(e, "A", 1);
    Camera* b = AddCamera(e, "B", 1);
    EXPECT_EQ(Camera::Main(), b);

    // Re-enabling the earlier one of a tie makes it the newest.
    a->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), b);
    a->gameObject().SetActive(true);
    EXPECT_EQ(Camera::Main(), a);

    // Switches off one camera by its component and the other by its object; both must drop out,
    // leaving depth 0 to win.
    a->SetEnabled(false);
    b->gameObject().SetActive(false);
    EXPECT_EQ(Camera::Main(), low);
}

TEST(RenderSettingsCurrent, FollowsTheLastEnabledAndForgetsDestroyedOnes) {
    Engine e{EngineOptions{}};
    EXPECT_EQ(RenderSettings::Current(), nullptr);
    GameObject* first = e.CreateObject("First");
    auto* s1 = first->AddComponent<RenderSettings>();
    auto* s2 = e.CreateObject("Second")->AddComponent<RenderSettings>();
    EXPECT_EQ(RenderSettings::Current(), s2);
    s2->gameObject().SetActive(false);
    EXPECT_EQ(RenderSettings::Current(), s1);

    auto* sky = e.CreateObject("Sky")->AddComponent<SkyMaterial>();
    s1->skybox = Ref<SkyMaterial>(sky);
    e.Destroy(&sky->gameObject());
    e.Frame(0.0);
    EXPECT_FALSE(s1->skybox) << "a destroyed sky must read as none, not dangle";
    // The second settings object is still inactive, so the lookup must give null rather than fall
    // back to it.
    e.Destroy(first);
    e.Frame(0.0);
    EXPECT_EQ(RenderSettings::Current(), nullptr);
}

// Each byte of a broken sequence yields its own U+FFFD: E2 98 cut off at the end gives two, ED A0
// 80 gives three. The literal "a\x80" "b" is split because b would otherwise be read as another
// hex digit.
TEST(DecodeUtf8, DecodesValidTextAndReplacesBrokenSequences) {
    struct Case {
        const char* name;
        std::string in;
        std::u32string out;
    } cases[] = {
        {"ascii", "Bus 1", U"Bus 1"},
        {"two and three bytes", "\xC3\x84\xE2\x98\x85", U"\u00C4\u2605"},
        {"four bytes", "\xF0\x9F\x9A\x8C", U"\U0001F68C"},
        {"lone continuation", "a\x80" "b", U"a\uFFFD" "b"},
        {"truncated at end", "a\xE2\x98", U"a\uFFFD\uFFFD"},
        {"overlong slash", "\xC0\xAF", U"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeUtf8(c.in), c.out) << c.name;
}

// Every triangle must face outwards and be front-facing for GL (counter-clockwise on screen
// through a left-handed view), or the back-face cull would hollow the shape out.
TEST(PrimitiveMeshes, EveryTriangleFacesOutOfTheSolid) {
    for (auto kind : {PrimitiveMesh::Box, PrimitiveMesh::Cylinder, PrimitiveMesh::Wedge, PrimitiveMesh::Sphere}) {
        MeshData m = BuildPrimitive(kind);
        ASSERT_FALSE(m.indices.empty());
        glm::vec3 centre(0);
        for (auto& v : m.vertices) centre += v.position;
        centre /= static_cast<float>(m.vertices.size());
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const auto& a = m.vertices[m.indices[i]];
            const auto& b = m.vertices[m.indices[i + 1]];
            const auto& c = m.vertices[m.indices[i + 2]];
            glm::vec3 mid = (a.position + b.position + c.position) / 3.0f;
            // Seen along +Z with x right and y up, the counter-clockwise corners (0,0), (1,0),
            // (0,1) have cross product +z, away from the viewer. A front face therefore gives a
            // negative dot product with the outward direction.
            glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
            // A triangle without area has no facing, and its zero dot product would fail the
            // strict comparison.
            if (glm::length(face) < 1e-7f) continue;  // the sphere's poles
            ASSERT_GT(glm::dot(a.normal + b.normal + c.normal, mid - centre), 0.0f) << "normal points in";
            ASSERT_LT(glm::dot(face, mid - centre), 0.0f) << "triangle " << i / 3 << " wound as a back face";
        }
        // Keeps only the excess over 0.5 per axis: 0.6 leaves 0.1 and fails, 0.3 clamps to 0.
        for (auto& v : m.vertices) EXPECT_LE(glm::length(glm::max(glm::abs(v.position) - 0.5f, 0.0f)), 1e-5f);
    }
    // A flat plane has no inside to measure from, so it is checked apart from the solids.
    MeshData plane = BuildPrimitive(PrimitiveMesh::Plane);
    EXPECT_EQ(plane.indices.size(), 6u);
    EXPECT_EQ(plane.vertices[0].normal, glm::vec3(0, 1, 0));
}

}  // namespace
}  // namespace sky
