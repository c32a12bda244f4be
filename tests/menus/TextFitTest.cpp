#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/TextFit.h"
#include "app/GameSession.h"
#include "core/GameManager.h"
#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Text.h"

namespace sky::test {
namespace {

// Every text the scenes hold, shown or waiting (inactive pages, pop-ups at scale 0, parked
// banners), must be readable and stay inside its own box in the common window sizes. Texts are
// measured with the font and layout the painter draws with.
class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(font_.Load(SKYBUS_FONT_PATH, SKYBUS_BOLD_FONT_PATH, &error)) << error;
    }

    // Shows every object as it looks when open: a zero scale (a closed pop-up) becomes 1, and
    // every grid lays its cells out as if it were on screen.
    static void OpenEverything(GameObject& obj) {
        glm::vec3& s = obj.transform().localScale;
        if (s.x == 0.0f || s.y == 0.0f) s = glm::vec3(1.0f);
        for (auto& child : obj.children()) OpenEverything(*child);
        if (auto* grid = obj.GetComponent<GridLayout>()) grid->Rebuild();
    }

    void Check(const GameObject& obj, const UiSpace& space, glm::vec2 win, const std::string& scene) {
        if (auto* text = obj.GetComponent<Text>(); text && !text->text.empty()) {
            const UiRect box = CanvasToWindow(space.CanvasRect(), win);
            const float px = text->fontSize * std::abs(space.scale.y) * CanvasScaleFactor(win);
            const TextLayout layout = LayOutText(font_, text->text, box, px, Text::HorizontalFactor(text->alignment),
                                                 1.0f - Text::VerticalFactor(text->alignment), text->bold);
            if (std::string fault = TextFault(layout, box); !fault.empty()) {
                std::string line = scene + ": " + obj.Path() + " at " + std::to_string(static_cast<int>(win.x)) +
                                   "x" + std::to_string(static_cast<int>(win.y)) + ": \"" + text->text + "\" " + fault;
                if (reported_.insert(obj.Path() + " " + std::to_string(win.x)).second) faults_.push_back(line);
            }
            ++checked_;
        }
        for (auto& child : obj.children()) Check(*child, ChildSpace(space, *child), win, scene);
    }

    void CheckScene(Engine& engine, const std::string& scene) {
        for (auto& root : engine.roots()) OpenEverything(*root);
        for (glm::vec2 win : {glm::vec2(1280, 720), glm::vec2(1920, 1080)})
            for (auto& root : engine.roots())
                if (root->GetComponent<Canvas>()) Check(*root, RootCanvasSpace(win), win, scene);
    }

    FontAtlas font_;
    std::vector<std::string> faults_;
    std::set<std::string> reported_;  // persistent objects are seen again in every later scene
    int checked_ = 0;
};

TEST_F(TextFitTest, EveryTextOfEveryScenePageAndPopUpIsReadableAndFitsItsBox) {
    std::vector<std::string> scenes;
    for (auto& entry : std::filesystem::directory_iterator(DefaultAssetsDir() / "scenes"))
        if (entry.path().extension() == ".json") scenes.push_back(entry.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    // The game's own order first: the start-up scene makes the services the others lean on.
    std::stable_partition(scenes.begin(), scenes.end(), [](const std::string& s) { return s == "Loading"; });
    ASSERT_FALSE(scenes.empty());

    GameSession session;
    ASSERT_TRUE(session.ok()) << session.error();
    Engine& engine = session.engine();
    for (const std::string& scene : scenes) {
        if (GameManager* gm = GameManager::Instance(); gm && !gm->ImpossibleTracksLevelsDataList.empty())
            gm->SelectedImpossibleTrackLevel = gm->ImpossibleTracksLevelsDataList.front();
        ASSERT_TRUE(engine.LoadSceneNow(scene)) << scene << ": " << engine.lastLoadError();
        session.Frames(2);  // controllers fill in their texts
        CheckScene(engine, scene);
    }
    EXPECT_GT(checked_, 0) << "no text was measured";
    std::string all;
    for (auto& f : faults_) all += "\n  " + f;
    EXPECT_TRUE(faults_.empty()) << faults_.size() << " texts do not read or fit:" << all;
}

}  // namespace
}  // namespace sky::test
