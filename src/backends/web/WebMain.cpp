// The browser program. The page's frame callback drives the same session the desktop's loop
// does; the scripted-session commands are there for the page (and the browser test) to run.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Demo.h"
#include "app/GameSession.h"
#include "app/ScriptRunner.h"
#include "backends/web/WebPlatform.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/ui/UiSystem.h"
#include "gameplay/Player.h"
#include "vehicle/OnScreenControls.h"
#include "vehicle/VehicleController.h"

extern "C" void skybus_keep_dyncall();  // web/skybus-library.js

namespace sky {
namespace {

struct WebGame {
    std::unique_ptr<GameSession> session;
    double last = 0.0;
    std::string scriptStatus = "none";
    std::string answer;  // storage for strings handed to the page
    // The last frames' times (ms), for the page's frame-time figures.
    std::vector<double> frameMs;
    std::vector<double> stepMs;
    bool firstFrame = true;
};

WebGame& Game() {
    static WebGame game;
    return game;
}

void Frame() {
    WebGame& g = Game();
    const double now = emscripten_get_now();
    // A hidden tab gets no frames; coming back must not fast-forward the game.
    const double dt = std::clamp((now - g.last) / 1000.0, 0.0, 0.1);
    if (!g.firstFrame) g.frameMs.push_back(now - g.last);
    g.last = now;
    g.session->Step(dt);
    g.stepMs.push_back(emscripten_get_now() - now);
    if (g.frameMs.size() > 600) g.frameMs.erase(g.frameMs.begin(), g.frameMs.begin() + 300);
    if (g.stepMs.size() > 600) g.stepMs.erase(g.stepMs.begin(), g.stepMs.begin() + 300);
    if (g.firstFrame) {
        g.firstFrame = false;
        EM_ASM({ if (Module.onFirstFrame) Module.onFirstFrame(); });
    }
    if (ScriptRunner* s = g.session->script(); s && s->finished() && g.scriptStatus == "running")
        g.scriptStatus = s->failed() ? "failed: " + s->failure() : "passed";
    Engine& engine = g.session->engine();
    if (!engine.lastLoadError().empty()) {
        Log("skybus: " + engine.lastLoadError());
        emscripten_cancel_main_loop();
    }
    if (engine.quitRequested()) {
        // A page cannot close itself; it keeps what was saved and stops drawing.
        g.session->SaveAll();
        emscripten_cancel_main_loop();
        EM_ASM({ if (Module.onQuit) Module.onQuit(); });
    }
}

}  // namespace
}  // namespace sky

extern "C" {

// Called by the page once IndexedDB's copy of the data folder is in place.
EMSCRIPTEN_KEEPALIVE void skybus_begin() {
    using namespace sky;
    WebGame& g = Game();
    SessionOptions so;
    so.dataDir = kWebDataDir;
    so.headless = false;
    so.fixedDt = 0.0;
    so.screenshotDir = "/screenshots";  // the page reads them from memory; they are not progress
    so.ads = ads::AdsConfig{1.0, 300, 5.0};  // as the desktop program's defaults
    g.session = std::make_unique<GameSession>(so);
    if (!g.session->ok()) {
        Log("skybus: " + g.session->error());
        return;
    }
    InstallWebPlatform(g.session->engine());
    // A phone's browser: the on-screen pedals show from the first level on, before any touch.
    if (EM_ASM_INT({ return navigator.maxTouchPoints > 0 || matchMedia("(pointer: coarse)").matches; }))
        SetTouchInUse(true);
    if (!g.session->Start("Loading")) {
        Log("skybus: " + g.session->error());
        return;
    }
    g.last = emscripten_get_now();
    emscripten_set_main_loop(&Frame, 0, 0);
}

// Starts a scripted session (the desktop's --script commands); 0 with the reason logged when the
// text does not parse.
EMSCRIPTEN_KEEPALIVE int skybus_run_script(const char* text) {
    using namespace sky;
    WebGame& g = Game();
    if (!g.session || !g.session->ok()) return 0;
    std::string error;
    if (!g.session->BeginScript(text, &error)) {
        Log("script: " + error);
        g.scriptStatus = "failed: " + error;
        return 0;
    }
    g.scriptStatus = "running";
    return 1;
}

// The desktop's --demo session, for `make web-demo` and the browser test.
EMSCRIPTEN_KEEPALIVE const char* skybus_demo_script() {
    static const std::string text = sky::DemoScript();
    return text.c_str();
}

// "none", "running", "passed" or "failed: <line and reason>".
EMSCRIPTEN_KEEPALIVE const char* skybus_script_status() { return sky::Game().scriptStatus.c_str(); }

// "frames <n> frame-ms <mean> step-ms <mean>" over the frames since the last call.
EMSCRIPTEN_KEEPALIVE const char* skybus_frame_stats() {
    using namespace sky;
    WebGame& g = Game();
    auto mean = [](const std::vector<double>& v) {
        double sum = 0.0;
        for (double x : v) sum += x;
        return v.empty() ? 0.0 : sum / static_cast<double>(v.size());
    };
    char line[128];
    std::snprintf(line, sizeof line, "frames %zu frame-ms %.2f step-ms %.2f", g.frameMs.size(), mean(g.frameMs),
                  mean(g.stepMs));
    g.frameMs.clear();
    g.stepMs.clear();
    g.answer = line;
    return g.answer.c_str();
}

// A stored value as the file holds it ("" when absent): what a reload would find.
EMSCRIPTEN_KEEPALIVE const char* skybus_pref(const char* key) {
    using namespace sky;
    WebGame& g = Game();
    g.answer.clear();
    if (!g.session || !g.session->ok()) return g.answer.c_str();
    std::optional<PreferenceStore::StoredValue> v;
    std::string error;
    if (g.session->engine().prefs().ReadCommitted(key, &v, &error) && v) {
        switch (v->kind) {
            case PreferenceStore::StoredValue::Kind::Int: g.answer = std::to_string(v->i); break;
            case PreferenceStore::StoredValue::Kind::Float: g.answer = std::to_string(v->f); break;
            case PreferenceStore::StoredValue::Kind::String: g.answer = v->s; break;
        }
    }
    return g.answer.c_str();
}

// Where an object of the interface sits, in the canvas's pixels: "x y" for its centre, "" when it
// is missing or hidden. The touch test puts its fingers there.
EMSCRIPTEN_KEEPALIVE const char* skybus_object_center(const char* path) {
    using namespace sky;
    WebGame& g = Game();
    g.answer.clear();
    if (!g.session || !g.session->ok()) return g.answer.c_str();
    Engine& engine = g.session->engine();
    if (GameObject* o = engine.FindPath(path); o && o->activeInHierarchy()) {
        const glm::vec2 c = engine.ui().ScreenCenter(*o);
        g.answer = std::to_string(c.x) + " " + std::to_string(c.y);
    }
    return g.answer.c_str();
}

// The player bus as the touch test sees it: "speed-km/h steer-degrees", "" without one.
EMSCRIPTEN_KEEPALIVE const char* skybus_bus_state() {
    using namespace sky;
    WebGame& g = Game();
    g.answer.clear();
    if (Player* player = Player::Instance.get())
        if (auto* v = player->gameObject().GetComponent<VehicleController>())
            g.answer = std::to_string(v->speedKmh()) + " " + std::to_string(v->steerAngle());
    return g.answer.c_str();
}

// The quality level as the settings page sets it, for the frame-time figures of each level.
EMSCRIPTEN_KEEPALIVE void skybus_set_quality(int level) {
    using namespace sky;
    WebGame& g = Game();
    if (g.session && g.session->ok() && level >= 0 && level <= 2) g.session->engine().screen().SetQualityLevel(level);
}

}  // extern "C"

int main() {
    skybus_keep_dyncall();
    // The data folder lives in IndexedDB: copy it in first, then start the game.
    EM_ASM({
        FS.mkdir("/skybus");
        FS.mount(IDBFS, {}, "/skybus");
        FS.syncfs(true, function(err) {
            if (err) console.log("storage: IndexedDB could not be read (" + err + "); starting afresh");
            _skybus_begin();
        });
    });
    return 0;
}
