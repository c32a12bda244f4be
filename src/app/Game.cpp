#include "app/Game.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "ads/MobileAds.h"
#include "app/CommandLine.h"
#include "app/Demo.h"
#include "app/Frontend.h"
#include "app/ScriptRunner.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/time/DateTime.h"
#include "engine/time/DeviceClock.h"

namespace sky {

void RegisterVehicleComponents();
void RegisterCoreComponents();
void RegisterServicesComponents();
void RegisterMenusComponents();
void RegisterGameplayComponents();

void RegisterGameComponents() {
    RegisterVehicleComponents();
    RegisterCoreComponents();
    RegisterServicesComponents();
    RegisterMenusComponents();
    RegisterGameplayComponents();
}

std::filesystem::path FindAssetsDir(const std::string& requested) {
    if (!requested.empty()) return requested;
    // An installed game keeps them in share/skybus beside bin/; a build tree uses the sources.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto installed = exe.parent_path().parent_path() / "share" / "skybus";
        if (std::filesystem::is_directory(installed / "scenes", ec)) return installed;
    }
    return SKYBUS_SOURCE_ASSETS;
}

int RunGame(int argc, char** argv) {
    std::string error;
    auto cl = ParseCommandLine(argc, argv, &error);
    if (!cl) {
        std::fprintf(stderr, "skybus: %s\n", error.c_str());
        return 2;
    }
    if (cl->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (cl->version) {
        std::printf("skybus %s\n", SKYBUS_VERSION);
        return 0;
    }

    // The script: a file, or the built-in demo.
    std::optional<std::vector<ScriptCommand>> script;
    if (!cl->scriptFile.empty() || cl->demo) {
        std::string text;
        if (cl->demo) {
            text = DemoScript();
        } else {
            std::ifstream in(cl->scriptFile);
            if (!in) {
                std::fprintf(stderr, "skybus: cannot read the script %s\n", cl->scriptFile.c_str());
                return 2;
            }
            std::stringstream ss;
            ss << in.rdbuf();
            text = ss.str();
        }
        script = ParseScript(text, &error);
        if (!script) {
            std::fprintf(stderr, "skybus: script %s\n", error.c_str());
            return 2;
        }
    }

    // The demo plays a first start, so it gets a fresh data folder unless one is named.
    std::filesystem::path dataDir = cl->dataDir;
    std::filesystem::path demoDir;
    if (dataDir.empty() && cl->demo) {
        char tmpl[] = "/tmp/skybus-demo-XXXXXX";
        if (char* d = mkdtemp(tmpl)) demoDir = dataDir = d;
    }
    if (dataDir.empty()) dataDir = DefaultDataDir();
    auto store = OpenPreferenceStore(dataDir, &error);
    if (!store) {
        std::fprintf(stderr, "skybus: %s\n", error.c_str());
        return 3;
    }

    EngineOptions options;
    options.assetsDir = FindAssetsDir(cl->assetsDir);
    options.dataDir = dataDir;
    options.headless = cl->headless;
    Engine engine(options);
    engine.SetPreferenceStore(std::move(store));
    RegisterGameComponents();

    if (!cl->clock.empty()) {
        auto start = DateTime::ParseRoundTrip(cl->clock);
        if (!start) {
            std::fprintf(stderr, "skybus: --clock needs a date-time like 2026-12-24T09:00:00.0000000+01:00\n");
            return 2;
        }
        engine.SetClock(std::make_unique<SimulatedClock>(*start, [&engine] { return engine.time().realtime(); }));
    }

    ads::AdsConfig adsConfig;
    adsConfig.fillRate = cl->adFillRate;
    adsConfig.loadLatencyMs = cl->adLatencyMs;
    adsConfig.videoSeconds = cl->adVideoSeconds;
    // The SDK is initialised by the game's advert service with its identifier; the provider's
    // settings and creatives are fixed here, before any scene runs.
    ads::MobileAds::Configure(adsConfig, options.assetsDir / "ads" / "houseads.json");
    ads::MobileAds::AttachOverlays(engine);

    std::filesystem::path shots = cl->screenshotDir.empty() ? dataDir / "screenshots" : std::filesystem::path(cl->screenshotDir);
    auto frontend = CreateFrontend(engine, cl->headless, shots, &error);
    if (!frontend) {
        std::fprintf(stderr, "skybus: %s\n", error.c_str());
        return 4;
    }

    if (!engine.LoadSceneNow(cl->scene)) {
        std::fprintf(stderr, "skybus: %s\n", engine.lastLoadError().c_str());
        return 1;
    }

    std::unique_ptr<ScriptRunner> runner;
    if (script) {
        ScriptRunner::Hooks hooks;
        hooks.autopilot = [&engine](bool on, std::string* err) { return SetAutopilot(engine, on, err); };
        hooks.screenshot = [&](const std::string& file) { frontend->Screenshot(file); };
        runner = std::make_unique<ScriptRunner>(engine, std::move(*script), std::move(hooks));
    }

    auto last = std::chrono::steady_clock::now();
    long long frame = 0;
    while (!engine.quitRequested() && (cl->frames < 0 || frame < cl->frames)) {
        frontend->PumpEvents();
        if (engine.quitRequested()) break;
        double dt;
        if (cl->fixedDt > 0) {
            dt = cl->fixedDt;
        } else {
            auto now = std::chrono::steady_clock::now();
            dt = std::chrono::duration<double>(now - last).count();
            last = now;
            // A long stall (debugger, suspended laptop) must not fast-forward the game.
            dt = std::min(dt, 0.1);
        }
        if (runner) {
            runner->BeforeFrame();
            if (runner->failed()) break;
            if (runner->finished() && !cl->demo && !engine.quitRequested()) {
                engine.RequestQuit();
                break;
            }
            if (runner->finished() && cl->demo) break;
        }
        ads::MobileAds::Tick(dt);
        engine.Frame(dt);
        frontend->Present();
        ++frame;
    }

    int code = engine.exitCode();
    if (runner && runner->failed()) code = 1;
    if (!engine.prefs().Save()) Log("progress could not be saved at quit");
    engine.prefs().Checkpoint();
    frontend.reset();
    ads::MobileAds::DetachOverlays(engine);
    ads::MobileAds::Shutdown();
    if (cl->demo) std::printf("demo: %s\n", code == 0 ? "finished" : "failed");
    if (!demoDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(demoDir, ec);
    }
    return code;
}

}  // namespace sky
