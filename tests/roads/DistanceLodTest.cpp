#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshLibrary.h"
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

// Things that make their meshes when needed: a row of them, one every 20 m, passed by an eye
// moving 1 m a frame (a bus at 60 m/s). Each frame makes only a few, none is ever shown before it
// is made, and the meshes far from where they would be drawn are let go.
TEST(DistanceLod, MakesMeshesAheadOfNeedAFewAFrameAndDropsThemFarAway) {
    Engine engine{EngineOptions{}};
    GameObject* root = engine.CreateObject("Ground");
    auto* lod = root->AddComponent<DistanceLod>();
    int made = 0;
    auto tri = [&made](size_t level) {
        ++made;
        MeshData m;
        m.vertices.resize(3);
        m.vertices[1].position.x = static_cast<float>(level + 1);
        m.indices = {0, 1, 2};
        return m;
    };
    std::vector<MeshRenderer*> row;
    for (int i = 0; i < 60; ++i) {
        const std::string id = "g/" + std::to_string(i);
        row.push_back(engine.CreateObject("Chunk", root)->AddComponent<MeshRenderer>());
        lod->Add(*row.back(), {20.0f * static_cast<float>(i), 0, 0}, 5.0f, {id, id + "/1", id + "/2"}, {100.0f, 300.0f},
                 tri);
    }
    EXPECT_EQ(made, 0) << "nothing is made before anyone looks";
    lod->Refresh();  // no camera: the full meshes
    EXPECT_EQ(made, 60);
    EXPECT_NE(engine.meshes().Find("g/59"), nullptr);

    lod->Apply({0, 0, 0});  // the things far down the row switch at once, to meshes made for it
    for (MeshRenderer* r : row) EXPECT_NE(engine.meshes().Find(r->mesh), nullptr) << r->mesh;
    EXPECT_EQ(row[59]->mesh, "g/59/2");
    EXPECT_EQ(engine.meshes().Find("g/59"), nullptr) << "the full mesh of a thing 1 km away is let go";
    for (int frame = 0; frame < 30; ++frame) lod->Apply({0, 0, 0});  // time to make what is near a switch

    size_t most = 0;
    for (int x = 0; x <= 1200; ++x) {
        made = 0;
        lod->Apply({static_cast<float>(x), 0, 0});
        EXPECT_LE(made, DistanceLod::kMakesPerFrame) << "eye at " << x;
        for (MeshRenderer* r : row) ASSERT_NE(engine.meshes().Find(r->mesh), nullptr) << r->mesh << ", eye at " << x;
        most = std::max(most, lod->madeCount());
    }
    EXPECT_LT(most, 60u * 2) << "about one mesh a thing, and a second near the switches";
    EXPECT_EQ(row[0]->mesh, "g/0/2");

    // The meshes go with the component.
    engine.Destroy(root);
    engine.Frame(1.0f / 60.0f);
    for (int i = 0; i < 60; ++i)
        for (const char* level : {"", "/1", "/2"})
            EXPECT_EQ(engine.meshes().Find("g/" + std::to_string(i) + level), nullptr);
}

}  // namespace
}  // namespace sky
