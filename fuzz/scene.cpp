// Scene and prefab files come from disk and may be hand-edited by level designers: whatever the
// bytes, the loader must either build the tree or report one error, never crash or leak.
#include <cstdint>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/scene/SceneLoader.h"

namespace {
sky::Engine* TheEngine() {
    // Prefab references in the input resolve against the real assets, so instancing, overrides
    // and nested prefabs are reachable too.
    static auto* engine = [] {
        sky::SetLogQuiet(true);
        auto* e = new sky::Engine(sky::EngineOptions{SKYBUS_FUZZ_ASSETS, {}, true});
        sky::RegisterGameComponents();
        return e;
    }();
    return engine;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sky::Engine* engine = TheEngine();
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    sky::SceneLoader loader(*engine);
    auto roots = loader.LoadSceneText(text, "fuzz.json", &error);
    if (!roots && error.empty()) __builtin_trap();  // a failure must say why
    return 0;
}
