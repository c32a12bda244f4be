#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdTypes.h"

namespace sky {

class DataFolderLock;
class Engine;
class Frontend;
class ScriptRunner;

// Everything needed to run the real game in one process: data folder and preference store, the
// engine with every component registered, the advert provider, a frontend (headless or window),
// and optionally a scripted session. The desktop program and the end-to-end tests both use it.
struct SessionOptions {
    std::filesystem::path assetsDir;  // empty: the game's own assets
    std::filesystem::path dataDir;    // empty: a fresh temporary folder, removed afterwards
    bool headless = true;
    double fixedDt = 1.0 / 60.0;      // 0: frames follow the wall clock
    ads::AdsConfig ads{1.0, 0, 5.0};  // tests want adverts at once by default
    std::string clock;                // ISO date-time for the device clock; empty: system clock
    std::filesystem::path screenshotDir;
    // The share of the window's resolution the world is drawn at (0.5..1), 0 for automatic.
    float worldScale = 1.0f;
};

class GameSession {
public:
    explicit GameSession(SessionOptions options = {});
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // False when set-up failed (data folder unusable or in use by another copy of the game,
    // window could not open); see error().
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // Set-up failed because another copy of the game runs on the same data folder.
    bool dataFolderInUse() const { return dataFolderInUse_; }

    Engine& engine() { return *engine_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    Frontend& frontend() { return *frontend_; }

    // Loads the first scene directly ("Loading" is the game's own start).
    bool Start(const std::string& scene = "Loading");

    // One frame: window events, the script's input, the advert clock, the engine, the display.
    void Step(double dt);
    void Frames(int n);
    void RunFor(double seconds);  // real seconds at the fixed step

    // Runs a scripted session to its end (or until maxSeconds of real game time have passed).
    // Returns true when every step passed; otherwise *failure holds the failing line and reason.
    bool RunScript(const std::string& text, double maxSeconds = 600.0, std::string* failure = nullptr);
    // Starts a script that Step() then advances (the desktop loop's way).
    bool BeginScript(const std::string& text, std::string* error);
    ScriptRunner* script() { return runner_.get(); }

    // The one way out that keeps progress, whatever asks the game to stop: saves everything
    // still unsaved (waiting a few seconds for a lock held by another program) and folds the
    // store's log into its file. False with *failure naming the values that did not reach the
    // disk and why. The destructor calls it unless it ran already.
    bool SaveAll(std::string* failure = nullptr);

    double fixedDt() const { return options_.fixedDt; }

private:
    SessionOptions options_;
    bool ok_ = false;
    std::string error_;
    std::filesystem::path dataDir_;
    bool ownsDataDir_ = false;
    bool dataFolderInUse_ = false;
    bool savedForExit_ = false;
    // Before the engine: the folder stays locked until the store's last save is done.
    std::unique_ptr<DataFolderLock> folderLock_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Frontend> frontend_;
    std::unique_ptr<ScriptRunner> runner_;
};

void RegisterGameComponents();
std::filesystem::path DefaultAssetsDir();

}  // namespace sky
