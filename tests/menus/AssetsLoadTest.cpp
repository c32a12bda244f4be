#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/SceneLoader.h"

namespace sky::test {
namespace {

// Every file the game ships must load: a bad path, field or handler is a load error naming the
// file, and a scene that does not load is a screen the player can never reach.
TEST(ShippedAssets, EverySceneAndPrefabLoadsWithoutError) {
    GameSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    const auto assets = DefaultAssetsDir();
    SceneLoader loader(session.engine());
    int checked = 0;
    for (const char* folder : {"scenes", "prefabs", "levels"}) {
        std::vector<std::filesystem::path> files;
        for (auto& entry : std::filesystem::directory_iterator(assets / folder))
            if (entry.path().extension() == ".json") files.push_back(entry.path());
        for (auto& file : files) {
            SCOPED_TRACE(file.string());
            std::string error;
            if (std::string(folder) == "scenes") {
                EXPECT_TRUE(loader.LoadScene(file, &error)) << error;
            } else {
                // A prefab is one object; an instance of it in a one-object scene is how scenes use it.
                std::string ref = std::string(folder) + "/" + file.stem().string();
                std::string text = R"({"objects": [{"name": "Instance", "prefab": ")" + ref + R"("}]})";
                EXPECT_TRUE(loader.LoadSceneText(text, ref, &error)) << error;
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// Each bus model reads its glTF file, and every part of the bus names a mesh that file holds: a
// renamed node would otherwise leave a bus without its wheels or its glass, silently.
TEST(ShippedAssets, EveryPartOfEachBusModelIsInItsModelFile) {
    GameSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    SceneLoader loader(session.engine());
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        std::string ref = "prefabs/BusModel" + std::to_string(n);
        std::string error;
        auto roots = loader.LoadSceneText(R"({"objects": [{"name": "Bus", "prefab": ")" + ref + R"("}]})", ref, &error);
        ASSERT_TRUE(roots && roots->size() == 1) << error;
        GameObject* bus = session.engine().Adopt(std::move(roots->front()));
        std::vector<MeshRenderer*> parts;
        bus->GetComponentsInChildren<MeshRenderer>(parts, true);
        int made = 0;
        for (MeshRenderer* mr : parts) {
            if (!MeshLibrary::IsMadeName(mr->mesh)) continue;
            ++made;
            EXPECT_NE(session.engine().meshes().Find(mr->mesh), nullptr) << mr->gameObject().name << ": " << mr->mesh;
        }
        EXPECT_EQ(made, static_cast<int>(parts.size())) << "every part comes from the model";
    }
}

}  // namespace
}  // namespace sky::test
