#include "gui/SceneWindow.h"

#include <cstdlib>
#include <unistd.h>

#include "gui/VirtualDisplay.h"

namespace sky::test {

void SceneWindowTest::SetUp() {
    std::string why;
    if (!EnsureVirtualDisplay(&why)) GTEST_SKIP() << why;
    dir = std::filesystem::temp_directory_path() / (folder_ + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine = std::make_unique<Engine>(EngineOptions{{}, {}, false});
    WindowOptions o;
    o.screenshotDir = dir;
    o.width = width_;
    o.height = height_;
    ASSERT_TRUE(window.Open(*engine, &why, o)) << why;
}

void SceneWindowTest::TearDown() {
    window.Close();
    engine.reset();
    if (!dir.empty() && !std::getenv("SKYBUS_KEEP_SHOTS")) std::filesystem::remove_all(dir);
}

Picture SceneWindowTest::Capture(const std::string& name) {
    auto path = window.Screenshot(name + ".png");
    window.PumpEvents();
    engine->Frame(1.0 / 60.0);
    window.Present();
    window.FlushScreenshots();
    Picture pic = LoadPicture(path.string());
    EXPECT_FALSE(pic.empty()) << "no readable PNG at " << path;
    return pic;
}

glm::vec2 SceneWindowTest::Project(glm::vec3 world) const {
    glm::ivec2 size = window.drawableSize();
    glm::vec4 clip = camera->Projection(static_cast<float>(size.x) / size.y) * camera->View() * glm::vec4(world, 1);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
}

}  // namespace sky::test
