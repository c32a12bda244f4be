#include "app/GameSession.h"

#include <chrono>
#include <cstdlib>
#include <future>

#include "ads/MobileAds.h"
#include "app/Demo.h"
#include "app/Frontend.h"
#include "app/ScriptRunner.h"
#include "engine/audio/SynthClips.h"
#include "engine/core/Engine.h"
#include "engine/core/Registry.h"
#include "engine/platform/DataFolderLock.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Threads.h"
#include "engine/time/DateTime.h"
#include "engine/time/DeviceClock.h"

namespace sky {

void RegisterVehicleComponents();
void RegisterCoreComponents();
void RegisterServicesComponents();
void RegisterMenusComponents();
void RegisterGameplayComponents();

void RegisterGameComponents() {
    RegisterEngineComponents();
    RegisterVehicleComponents();
    RegisterCoreComponents();
    RegisterServicesComponents();
    RegisterMenusComponents();
    RegisterGameplayComponents();
}

std::filesystem::path DefaultAssetsDir() {
    // An installed game keeps them in share/skybus beside bin/; a build tree uses the sources.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto installed = exe.parent_path().parent_path() / "share" / "skybus";
        if (std::filesystem::is_directory(installed / "scenes", ec)) return installed;
    }
    return SKYBUS_SOURCE_ASSETS;
}

GameSession::GameSession(SessionOptions options) : options_(std::move(options)) {
    const auto clockStart = options_.clock.empty() ? std::nullopt : DateTime::ParseIso(options_.clock);
    if (!options_.clock.empty() && !clockStart) {
        error_ = "the clock needs a date-time like 2026-12-24T09:00:00+01:00, not \"" + options_.clock + "\"";
        return;
    }
    dataDir_ = options_.dataDir;
    if (dataDir_.empty()) {
        char tmpl[] = "/tmp/skybus-session-XXXXXX";
        if (!mkdtemp(tmpl)) {
            error_ = "cannot create a temporary data folder";
            return;
        }
        dataDir_ = tmpl;
        ownsDataDir_ = true;
    }
    // First of all, so a second copy stops before it opens a window or touches the store.
    folderLock_ = DataFolderLock::Acquire(dataDir_, &error_, &dataFolderInUse_);
    if (!folderLock_) return;
    // The first scene plays music: its synthesis runs while the window opens instead of after.
    if (!options_.headless) SynthClips::PrewarmAsync();
    // The preference file opens on a thread of its own while the engine is built and the window
    // opens: on a first start that is the file's creation, which waits for the disk. The engine
    // takes the store over before the first scene loads; a folder that cannot be used is still
    // reported before the game starts.
    std::string storeError;
    auto storeOpening = std::async(options_.headless || !kHaveThreads ? std::launch::deferred : std::launch::async,
                                   [this, &storeError] { return OpenPreferenceStore(dataDir_, &storeError); });
    PrepareFrontend(options_.headless);  // after the threads above: see DesktopWindow::Prepare

    EngineOptions eo;
    eo.assetsDir = options_.assetsDir.empty() ? DefaultAssetsDir() : options_.assetsDir;
    eo.dataDir = dataDir_;
    eo.headless = options_.headless;
    engine_ = std::make_unique<Engine>(eo);
    RegisterGameComponents();

    // A fixed step makes the device clock follow the frames, so such a run is the same every time;
    // otherwise a --clock date runs on the boot clock, which a stalled or sleeping process does
    // not slow down (frame steps are capped).
    if (clockStart || options_.fixedDt > 0) {
        Engine* e = engine_.get();
        const DateTime start = clockStart ? *clockStart : engine_->clock().Now();
        const double bootAtStart = BootClockSeconds();
        std::function<double()> elapsed = [bootAtStart] { return BootClockSeconds() - bootAtStart; };
        if (options_.fixedDt > 0) elapsed = [e] { return e->time().realtime(); };
        engine_->SetClock(std::make_unique<SimulatedClock>(start, std::move(elapsed)));
    }

    ads::MobileAds::Configure(options_.ads, eo.assetsDir / "ads" / "houseads.json");
    ads::MobileAds::AttachOverlays(*engine_);

    auto shots = options_.screenshotDir.empty() ? dataDir_ / "screenshots" : options_.screenshotDir;
    frontend_ = CreateFrontend(*engine_, options_.headless, shots, options_.worldScale, &error_);
    auto store = storeOpening.get();
    if (!store) {
        error_ = storeError;
        frontend_.reset();  // the engine keeps the store it was made with, which saves nowhere
        return;
    }
    engine_->SetPreferenceStore(std::move(store));
    if (!frontend_) return;
    ok_ = true;
}

GameSession::~GameSession() {
    runner_.reset();
    if (engine_) {
        if (!savedForExit_) SaveAll();
        frontend_.reset();
        ads::MobileAds::DetachOverlays(*engine_);
    }
    // The SDK is process-wide and stops before the services that hold its objects go; the next
    // session starts it again with its own settings.
    ads::MobileAds::Shutdown();
    engine_.reset();
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

bool GameSession::Start(const std::string& scene) {
    if (!ok_) return false;
    if (!engine_->LoadSceneNow(scene)) {
        error_ = engine_->lastLoadError();
        return false;
    }
    return true;
}

void GameSession::Step(double dt) {
    frontend_->PumpEvents();
    if (runner_ && !runner_->finished()) runner_->BeforeFrame();
    ads::MobileAds::Tick(dt);
    engine_->Frame(dt);
    frontend_->Present();
}

void GameSession::Frames(int n) {
    double dt = options_.fixedDt > 0 ? options_.fixedDt : 1.0 / 60.0;
    for (int i = 0; i < n; ++i) Step(dt);
}

void GameSession::RunFor(double seconds) {
    double dt = options_.fixedDt > 0 ? options_.fixedDt : 1.0 / 60.0;
    Frames(static_cast<int>(std::ceil(seconds / dt - 1e-9)));
}

bool GameSession::BeginScript(const std::string& text, std::string* error) {
    auto commands = ParseScript(text, error);
    if (!commands) return false;
    ScriptRunner::Hooks hooks;
    Engine* e = engine_.get();
    hooks.autopilot = [e](bool on, std::string* err) { return SetAutopilot(*e, on, err); };
    hooks.screenshot = [this](const std::string& file) { frontend_->Screenshot(file); };
    runner_ = std::make_unique<ScriptRunner>(*engine_, std::move(*commands), std::move(hooks));
    return true;
}

bool GameSession::RunScript(const std::string& text, double maxSeconds, std::string* failure) {
    std::string err;
    if (!BeginScript(text, &err)) {
        if (failure) *failure = "script " + err;
        return false;
    }
    double dt = options_.fixedDt > 0 ? options_.fixedDt : 1.0 / 60.0;
    double start = engine_->time().realtime();
    while (!runner_->finished() && !engine_->quitRequested()) {
        if (engine_->time().realtime() - start > maxSeconds) {
            if (failure) *failure = "script did not finish within " + std::to_string(maxSeconds) + " s";
            return false;
        }
        Step(dt);
    }
    if (runner_->failed()) {
        if (failure) *failure = runner_->failure();
        return false;
    }
    return true;
}

bool GameSession::SaveAll(std::string* failure) {
    if (!engine_) return true;
    savedForExit_ = true;
    PreferenceStore& prefs = engine_->prefs();
    // Long enough for a backup tool to finish its copy; short enough that closing the game
    // does not look like a hang.
    constexpr std::chrono::seconds kPatience{5};
    bool saved = prefs.SaveWaiting(kPatience);
    prefs.Checkpoint();
    if (saved) return true;
    auto keys = prefs.UnsavedKeys();
    std::string list;
    for (size_t i = 0; i < keys.size() && i < 20; ++i) list += (i ? ", " : "") + keys[i];
    if (keys.size() > 20) list += " and " + std::to_string(keys.size() - 20) + " more";
    std::string message = "progress not saved: " + std::to_string(keys.size()) + " changed value(s) (" + list +
                          ") could not be written to " + prefs.File().string() + ": " + prefs.SaveError();
    if (failure)
        *failure = message;
    else
        Log(message);
    return false;
}

}  // namespace sky
