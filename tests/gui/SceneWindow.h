#pragma once
// A fixture for window tests that build a small scene in code: a real window under the private
// Xvfb over an engine of its own, pictures read back from the PNG the screenshot path writes (so
// capture, encoding and row order are checked with the pixels), and where a world point lands in
// them. The pictures stay in the temporary folder when SKYBUS_KEEP_SHOTS is set, to look at.
#include <gtest/gtest.h>

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "app/Window.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "gui/Picture.h"

namespace sky::test {

class SceneWindowTest : public ::testing::Test {
protected:
    // `folder` names the screenshot folder under the temporary directory (the process id is added).
    explicit SceneWindowTest(std::string folder, int width = 1280, int height = 720)
        : folder_(std::move(folder)), width_(width), height_(height) {}

    // Skips the test without a display. A derived SetUp calls it first and returns when
    // IsSkipped() or HasFatalFailure().
    void SetUp() override;
    void TearDown() override;

    // The next frame, as the screenshot file holds it.
    Picture Capture(const std::string& name);
    // What the display shows in the window now, read back from the X server: what was presented,
    // whichever way it reached the screen. Empty without an X window.
    Picture OnScreen();
    // Where a world point lands in the picture through `camera` (top-left origin).
    glm::vec2 Project(glm::vec3 world) const;

    std::filesystem::path dir;
    std::unique_ptr<Engine> engine;
    DesktopWindow window;
    Camera* camera = nullptr;

private:
    std::string folder_;
    int width_, height_;
};

}  // namespace sky::test
