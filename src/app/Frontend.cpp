#include "app/Frontend.h"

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

}  // namespace

std::unique_ptr<Frontend> CreateFrontend(Engine& engine, bool headless, const std::filesystem::path& screenshotDir,
                                         std::string* error) {
    (void)screenshotDir;
    (void)error;
    (void)headless;
    return std::make_unique<HeadlessFrontend>(engine);
}

}  // namespace sky
