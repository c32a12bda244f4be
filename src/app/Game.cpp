#include "app/Game.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/CommandLine.h"
#include "app/Demo.h"
#include "app/Frontend.h"
#include "app/GameSession.h"
#include "app/QuitSignals.h"
#include "app/ScriptRunner.h"
#include "app/Window.h"
#include "engine/core/Engine.h"
#include "engine/platform/InputFile.h"
#include "engine/platform/Log.h"
#include "engine/platform/Memory.h"
#include "engine/platform/PreferenceStore.h"

namespace sky {

int RunGame(int argc, char** argv) {
    memory::TuneAllocator();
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

    std::string scriptText;
    const bool scripted = cl->demo || !cl->scriptFile.empty();
    if (cl->demo) {
        scriptText = DemoScript();
    } else if (!cl->scriptFile.empty()) {
        std::string why;
        auto text = ReadTextFile(cl->scriptFile, kScriptFileLimit, &why);
        if (!text) {
            std::fprintf(stderr, "skybus: cannot read the script %s\n", why.c_str());
            return 2;
        }
        scriptText = std::move(*text);
    }
    // From here on a signal saves and quits like closing the window.
    InstallQuitSignals();

    SessionOptions so;
    so.assetsDir = cl->assetsDir;
    // The demo plays a first start, so it gets a fresh data folder unless one is named.
    so.dataDir = cl->dataDir.empty() && !cl->demo ? DefaultDataDir() : std::filesystem::path(cl->dataDir);
    so.headless = cl->headless;
    so.fixedDt = cl->fixedDt;
    so.ads.fillRate = cl->adFillRate;
    so.ads.loadLatencyMs = cl->adLatencyMs;
    so.ads.videoSeconds = cl->adVideoSeconds;
    so.clock = cl->clock;
    so.screenshotDir = cl->screenshotDir;
    so.worldScale = cl->worldScale;
    GameSession session(so);
    if (!session.ok()) {
        std::fprintf(stderr, "skybus: %s\n", session.error().c_str());
        // Someone who double-clicked the game a second time sees no terminal; a scripted or
        // timed run has nobody to close the message and must not wait for one.
        if (!cl->headless && session.dataFolderInUse() && !scripted && cl->frames < 0)
            DesktopWindow::ShowMessage("skybus", session.error());
        return 3;
    }
    if (!session.Start(cl->scene)) {
        std::fprintf(stderr, "skybus: %s\n", session.error().c_str());
        return 1;
    }
    // An empty script is a session with nothing to do: it ends at once.
    if (scripted && !session.BeginScript(scriptText, &error)) {
        std::fprintf(stderr, "skybus: script %s: %s\n", cl->demo ? "demo" : cl->scriptFile.c_str(), error.c_str());
        return 2;
    }

    Engine& engine = session.engine();
    auto last = std::chrono::steady_clock::now();
    long long frame = 0;
    while (!engine.quitRequested() && (cl->frames < 0 || frame < cl->frames)) {
        if (int sig = PendingQuitSignal()) {
            // The save after the loop is the one closing the window leads to as well.
            Log(std::string("skybus: ") + QuitSignalName(sig) + " received; saving and quitting");
            engine.RequestQuit();
            break;
        }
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
        session.Step(dt);
        ++frame;
        // A scene that cannot be built mid-game (a broken install) would leave the player on a
        // screen whose button does nothing; stop with the loader's message instead.
        if (!engine.lastLoadError().empty()) {
            std::fprintf(stderr, "skybus: %s\n", engine.lastLoadError().c_str());
            return 1;
        }
        if (ScriptRunner* s = session.script(); s && s->finished()) break;
    }

    int code = engine.exitCode();
    if (session.script() && session.script()->failed()) code = 1;
    std::string unsaved;
    if (!session.SaveAll(&unsaved)) {
        std::fprintf(stderr, "skybus: %s\n", unsaved.c_str());
        if (code == 0) code = 4;
    }
    // A screenshot the script asked for and did not get fails the session, even when every
    // check passed.
    if (const int lost = session.frontend().FinishScreenshots(); scripted && lost > 0) {
        std::fprintf(stderr, "skybus: %d screenshot(s) could not be written\n", lost);
        if (code == 0) code = 1;
    }
    if (cl->demo) std::printf("demo: %s\n", code == 0 ? "the bus reached the finish" : "failed");
    return code;
}

}  // namespace sky
