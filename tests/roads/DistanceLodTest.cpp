#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "roads/DistanceLod.h"

namespace sky {
namespace {

TEST(DistanceLod, ShowsTheMeshForTheDistanceAndDoesNotFlickerAtTheLine) {
    Engine engine{EngineOptions{}};
    GameObject* root = engine.CreateObject("Scenery");
    auto* lod = root->AddComponent<DistanceLod>();
    auto* tree = engine.CreateObject("Tree", root)->AddComponent<MeshRenderer>();
    // A thing of radius 5 at x = 100: distances are to its sphere.
    lod->Add(*tree, {100, 0, 0}, 5.0f, {"t/full", "t/light", "t/far"}, {50.0f, 200.0f});
    EXPECT_EQ(tree->mesh, "t/full") << "the full mesh until a camera says otherwise";

    // Eye at x, and the mesh it should then show; in order, so the last rows come back across a line.
    const struct { float eyeX; const char* mesh; } steps[] = {
        {100, "t/full"},  {50, "t/full"},    {46, "t/full"},   // 49 m: still near
        {44, "t/full"},                                         // 51 m: within the margin, keeps it
        {40, "t/light"},  {-200, "t/far"},   {-100, "t/far"},   // 195 m: the margin again
        {-50, "t/light"}, {500, "t/far"},    {101, "t/full"},   // a jump skips the margin
    };
    for (const auto& s : steps) {
        lod->Apply({s.eyeX, 0, 0});
        EXPECT_EQ(tree->mesh, s.mesh) << "eye at " << s.eyeX;
    }

    // A renderer destroyed with its object is forgotten, not touched.
    engine.Destroy(&tree->gameObject());
    engine.Frame(1.0f / 60.0f);
    lod->Apply({0, 0, 0});
    EXPECT_EQ(lod->size(), 0u);
}

}  // namespace
}  // namespace sky
