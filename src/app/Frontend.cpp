#include "app/Frontend.h"

#include "app/Window.h"
#include "backends/desktop/DesktopPlatform.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/render/Renderer.h"

namespace sky {
namespace {

class HeadlessFrontend : public Frontend {
public:
    explicit HeadlessFrontend(Engine& engine) : engine_(engine) { engine_.SetRenderer(&renderer_); }
    ~HeadlessFrontend() override { engine_.SetRenderer(nullptr); }
    void Screenshot(const std::string& file) override {
        Log("screenshot " + file + ": no window in a headless run, nothing written");
    }

private:
    Engine& engine_;
    NullRenderer renderer_;
};

// The desktop: a window drawing through the GL renderer, and sound through the audio device.
class WindowFrontend : public Frontend {
public:
    explicit WindowFrontend(Engine& engine) : engine_(engine) {}
    ~WindowFrontend() override {
        // Sound first: it waits for a device still opening, whose SDL set-up must not race the
        // window's shutdown of SDL.
        engine_.audio().CloseDevice();
        window_.Close();
    }
    bool Open(const std::filesystem::path& shots, float worldScale, std::string* error) {
        WindowOptions wo;
        wo.screenshotDir = shots;
        wo.worldScale = worldScale;
        if (!window_.Open(engine_, error, wo)) return false;
        // Off the start's path; no device is a log line and silent play.
        engine_.audio().OpenDeviceAsync();
        return true;
    }
    void PumpEvents() override { window_.PumpEvents(); }
    void Present() override { window_.Present(); }
    void Screenshot(const std::string& file) override { window_.Screenshot(file); }
    void Resize(int width, int height) override { window_.SetSize(width, height); }
    int FinishScreenshots() override { return window_.FailedScreenshots(); }

private:
    Engine& engine_;
    DesktopWindow window_;
};

}  // namespace

void PrepareFrontend(bool headless) {
    if (!headless) DesktopWindow::Prepare();
}

std::unique_ptr<Frontend> CreateFrontend(Engine& engine, bool headless, const std::filesystem::path& screenshotDir,
                                         float worldScale, std::string* error) {
    InstallDesktopPlatform(engine);
    if (headless) return std::make_unique<HeadlessFrontend>(engine);
    auto w = std::make_unique<WindowFrontend>(engine);
    if (!w->Open(screenshotDir, worldScale, error)) return nullptr;
    return w;
}

}  // namespace sky
