#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RenderGather.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/TextureLibrary.h"

namespace sky {
namespace {

// A camera at the origin looking down +Z, and objects placed in front of it or behind it.
class RenderGatherTest : public ::testing::Test {
protected:
    RenderGatherTest() { engine.CreateObject("Camera")->AddComponent<Camera>(); }

    MeshRenderer* Add(const std::string& mesh, glm::vec3 at, float alpha = 1.0f, const std::string& texture = "") {
        GameObject* o = engine.CreateObject(mesh + "@" + std::to_string(at.z));
        o->transform().localPosition = at;
        auto* mr = o->AddComponent<MeshRenderer>();
        mr->mesh = mesh;
        mr->color.a = alpha;
        mr->texture = texture;
        return mr;
    }
    DrawList Gather(RenderGather::Settings settings = {}) {
        DrawList list;
        gather.Gather(engine, settings, list);
        return list;
    }
    static std::vector<float> Depths(const std::vector<DrawList::Item>& items) {
        std::vector<float> z;
        for (const auto& it : items) z.push_back(it.inst.model[3].z);
        return z;
    }

    Engine engine{EngineOptions{}};
    RenderGather gather;
};

TEST_F(RenderGatherTest, LeavesOutWhatTheCameraCannotSeeJudgedByTheMeshBounds) {
    Add("box", {0, 0, 10});
    Add("box", {0, 0, -10});   // behind the eye
    Add("box", {400, 0, 10});  // far off to the side
    // A made mesh whose triangles lie well ahead of its object, which itself stands behind the eye:
    // its bounds, not its origin, decide.
    MeshData ahead = BuildPrimitive(PrimitiveMesh::Box);
    for (auto& v : ahead.vertices) v.position.z += 30.0f;
    ASSERT_TRUE(engine.meshes().Add("test/ahead", ahead));
    Add("test/ahead", {0, 0, -5});
    Add("test/missing", {0, 0, 12});  // not made: drawn as nothing, not as a stand-in

    const DrawList list = Gather();
    ASSERT_EQ(list.solid.size(), 2u);
    EXPECT_EQ(list.culled, 2);
    EXPECT_EQ(list.madeMeshes, std::vector<std::string>{"test/ahead"});
    int made = 0;
    for (const auto& it : list.solid)
        if (const std::string* name = list.MadeMeshName(it.mesh)) made += *name == "test/ahead";
    EXPECT_EQ(made, 1);
}

TEST_F(RenderGatherTest, SeeThroughGoesApartFarToNearAndSolidRunsShareVariantMeshAndTexture) {
    TextureImage white{1, 1, {255, 255, 255, 255}};
    ASSERT_TRUE(engine.textures().Add("test/white", white));
    // Interleaved on purpose: the list must bring each kind together and keep it near to far.
    Add("box", {0, 0, 30});
    Add("sphere", {0, 0, 20});
    Add("box", {0, 0, 10});
    Add("sphere", {0, 0, 40});
    Add("box", {0, 0, 25}, 1.0f, "test/white");
    Add("box", {0, 0, 15}, 1.0f, "test/nothing-by-this-name");  // drawn untextured
    Add("box", {0, 0, 12}, 0.5f);
    Add("sphere", {0, 0, 50}, 0.3f);
    Add("box", {0, 0, 35}, 0.5f);

    const DrawList list = Gather();
    EXPECT_EQ(Depths(list.seeThrough), (std::vector<float>{50, 35, 12}));
    for (const auto& it : list.seeThrough) EXPECT_EQ(it.inst.extra.z, 0.0f) << "its alpha must be kept";

    ASSERT_EQ(list.solid.size(), 6u);
    // Runs: one per (variant, mesh, texture), each near to far, and no run split in two.
    std::vector<std::vector<float>> runs;
    std::vector<std::array<int, 3>> keys;
    for (const auto& it : list.solid) {
        const std::array<int, 3> key{it.order, it.mesh, it.texture};
        if (keys.empty() || keys.back() != key) {
            for (const auto& k : keys) EXPECT_NE(k, key) << "a run was split";
            keys.push_back(key);
            runs.emplace_back();
        }
        runs.back().push_back(it.inst.model[3].z);
    }
    const int box = static_cast<int>(PrimitiveMesh::Box), sphere = static_cast<int>(PrimitiveMesh::Sphere);
    ASSERT_EQ(keys.size(), 3u);
    std::map<std::array<int, 2>, std::vector<float>> byMesh;
    for (size_t i = 0; i < keys.size(); ++i) byMesh[{keys[i][1], keys[i][2]}] = runs[i];
    EXPECT_EQ((byMesh[{box, -1}]), (std::vector<float>{10, 15, 30}));
    EXPECT_EQ((byMesh[{sphere, -1}]), (std::vector<float>{20, 40}));
    EXPECT_EQ((byMesh[{box, 0}]), (std::vector<float>{25}));
    EXPECT_EQ(list.textures, std::vector<std::string>{"test/white"});
    for (const auto& it : list.solid) EXPECT_EQ(DrawList::OrderTextured(it.order), it.texture >= 0 ? 1 : 0);
}

// Instanced runs go near to far by their nearest member, whatever order their meshes came in.
TEST_F(RenderGatherTest, NearerRunsComeFirst) {
    Add("box", {0, 0, 30});
    Add("box", {0, 0, 60});
    Add("sphere", {0, 0, 10});
    const DrawList list = Gather();
    EXPECT_EQ(Depths(list.solid), (std::vector<float>{10, 30, 60}));
}

// Small things deep in the fog are left out; big ones stay for their outline, and so does all of it
// in clear air.
TEST_F(RenderGatherTest, LeavesOutSmallThingsTheFogHasSwallowed) {
    auto* sky = engine.CreateObject("Sky")->AddComponent<SkyMaterial>();
    auto* settings = engine.CreateObject("Settings")->AddComponent<RenderSettings>();
    settings->skybox = sky;
    auto place = [&](glm::vec3 at, float size) { Add("box", at)->transform().localScale = glm::vec3(size); };
    place({0, 0, 100}, 5.0f);    // near, plain to see
    place({0, 0, 600}, 5.0f);    // a tree's size where the fog has taken nearly all of it
    place({0, 0, 600}, 200.0f);  // a hill there
    sky->fogDensity = 0.005f;
    EXPECT_EQ(Depths(Gather().solid), (std::vector<float>{100, 600}));
    sky->fogDensity = 0.0f;
    EXPECT_EQ(Gather().solid.size(), 3u);
}

TEST_F(RenderGatherTest, ShadowsAndLightsReachOnlyWhatTheyTouch) {
    auto* sun = engine.CreateObject("Sun")->AddComponent<Light>();
    sun->transform().SetLocalEulerAngles({50, 30, 0});
    GameObject* lamp = engine.CreateObject("Lamp");
    lamp->transform().localPosition = {0, 3, 10};
    lamp->transform().SetLocalEulerAngles({90, 0, 0});  // straight down
    auto* spot = lamp->AddComponent<Light>();
    spot->type = Light::Type::Spot;
    spot->range = 6.0f;
    Add("box", {0, 0, 10});    // under the lamp, inside the shadow box
    Add("box", {0, 0, 200});   // far: neither lit nor shadowed
    Add("box", {0, 0, 12}, 0.5f);  // glass

    RenderGather::Settings settings;
    settings.shadowSize = 1024;
    settings.shadowExtent = 22.5f;
    const DrawList list = Gather(settings);
    ASSERT_TRUE(list.shadows);
    EXPECT_EQ(list.spots, 1);
    ASSERT_EQ(list.solid.size(), 2u);
    for (const auto& it : list.solid) {
        const bool near = it.inst.model[3].z < 100.0f;
        EXPECT_EQ(DrawList::OrderLit(it.order), near ? 1 : 0) << it.inst.model[3].z;
        EXPECT_EQ(DrawList::OrderShadowed(it.order), near ? 1 : 0) << it.inst.model[3].z;
    }
    // Glass lets the sunlight through: only the near solid box casts a shadow.
    ASSERT_EQ(list.casters.size(), 1u);
    EXPECT_FLOAT_EQ(list.casters[0].inst.model[3].z, 10.0f);

    // Without a shadow map the same scene has no shadowed variant and no casters.
    settings.canShadow = false;
    const DrawList plain = Gather(settings);
    EXPECT_FALSE(plain.shadows);
    EXPECT_TRUE(plain.casters.empty());
    for (const auto& it : plain.solid) EXPECT_EQ(DrawList::OrderShadowed(it.order), 0);
}

TEST_F(RenderGatherTest, AWideGroundIsCutAroundTheShadowedPartAndStaysWholeWithoutIt) {
    // Sunlight square to the ground's axes, so the cut lines follow the shadow box's edges.
    engine.CreateObject("Sun")->AddComponent<Light>()->transform().SetLocalEulerAngles({50, 0, 0});
    MeshRenderer* ground = Add("plane", {0, -1, 0});
    ground->transform().localScale = {2000, 1, 2000};
    ground->pattern = "grass";

    RenderGather::Settings settings;
    settings.shadowSize = 1024;
    settings.shadowExtent = 22.5f;
    const DrawList cut = Gather(settings);
    int shadowed = 0;
    for (const auto& it : cut.solid) shadowed += DrawList::OrderShadowed(it.order);
    EXPECT_GT(cut.solid.size() + static_cast<size_t>(cut.culled), 1u) << "the ground should be cut into pieces";
    EXPECT_EQ(shadowed, 1) << "only the middle piece needs the shadow lookup";

    settings.shadowSize = 0;
    const DrawList whole = Gather(settings);
    ASSERT_EQ(whole.solid.size(), 1u);
    EXPECT_EQ(whole.solid[0].inst.model, ground->transform().WorldMatrix());
    // The level ground under the eye tells the sky which rays it surely covers.
    EXPECT_GT(whole.skyView.groundSlope, 0.0f);
}

}  // namespace
}  // namespace sky
