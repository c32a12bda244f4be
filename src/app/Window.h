#pragma once
#include <SDL.h>
#include <chrono>
#include <filesystem>
#include <glm/glm.hpp>
#include <map>
#include <memory>
#include <string>

#include "backends/WindowPlatform.h"  // MillisecondsSinceProcessStart
#include "engine/platform/Memory.h"

namespace sky {

class Engine;
class GlRenderer;

// Milliseconds on the clock that keeps running through suspend (CLOCK_BOOTTIME), which the
// kernel's process start times are kept on; -1 if it cannot be read.
double MillisecondsSinceBoot();

struct WindowOptions {
    int width = 1280;
    int height = 720;
    std::string title = "skybus";
    bool vsync = true;
    bool hidden = false;             // tests and benchmarks that only read pixels back
    std::filesystem::path screenshotDir;  // empty: <data folder>/screenshots
    float worldScale = 1.0f;  // of the window's resolution the world is drawn at; 0: automatic
};

// The desktop shell: one SDL2 window with an OpenGL 3.3 core context, the GlRenderer installed
// as the engine's renderer, the event pump feeding sky::Input, and frame pacing.
//
//     DesktopWindow window;
//     std::string error;
//     if (!window.Open(engine, &error)) { /* no display: report, or run headless */ }
//     while (!engine.quitRequested()) {
//         double dt = window.PumpEvents();  // real seconds since the last pump
//         engine.Frame(dt);                  // renders through the window's GlRenderer
//         window.Present();                  // shows the frame; waits for vsync or the cap
//     }
//     window.Close();                        // finishes pending screenshots
//
// Shell behaviour:
// * F11 toggles desktop fullscreen (asked of the window manager, or, with none to ask, made by a
//   borderless window over the screen); F12 saves a screenshot. Both keys still reach Input.
// * Minimising and restoring the window, and the platform's background/foreground events, become
//   Engine::NotifyApplicationPause(true/false), once per change.
// * Closing the window saves the preference store and requests the engine to quit.
// * Positions given to Input are drawable pixels (origin top-left), so on a high-DPI screen
//   pointer, UI and rendering share one coordinate system.
// * With vsync, swapping waits for the display. Where the swap interval cannot be set (Xvfb),
//   Present() sleeps so that no more than 60 frames a second are drawn.
// * Game controllers are looked for from the first PumpEvents() after the first frame is shown;
//   those already plugged in then arrive as connection events like any other.
class DesktopWindow {
public:
    DesktopWindow();
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Begins what Open() needs before it has a window: drawing the font and loading the GL driver
    // on threads of their own, and SDL's event subsystem, which the next Open() takes over. Open()
    // calls it itself; calling it earlier lets that work overlap other start-up work.
    static void Prepare();
    // A message for a person who started the game and will not see a terminal: a small window of
    // its own, closed with its button. Returns at once (false) when there is no display.
    static bool ShowMessage(const std::string& title, const std::string& text);
    // Fails cleanly (false, reason in *error, nothing left open) when there is no display or no
    // GL 3.3 core context.
    bool Open(Engine& engine, std::string* error, const WindowOptions& options = {});
    void Close();
    bool isOpen() const { return window_ != nullptr; }

    // Handles every pending event and returns the real time since the previous call (1/60 s on
    // the first call). A stall longer than a quarter second counts as a quarter second, so a
    // dragged window does not fast-forward the game.
    double PumpEvents();
    void Present();

    // Captures the next presented frame (call before engine.Frame) into a PNG in the screenshot
    // folder, encoded off the frame thread. Empty: a time-stamped name. A name that would leave
    // the folder is refused. Returns the file that will be written, or nothing when refused.
    std::filesystem::path Screenshot(const std::string& name = {});
    void SetScreenshotDir(const std::filesystem::path& dir) { screenshotDir_ = dir; }
    const std::filesystem::path& screenshotDir() const { return screenshotDir_; }
    // Blocks until every requested screenshot is on disk.
    void FlushScreenshots();
    // Waits for the screenshots still being written, then counts every one refused or failed.
    int FailedScreenshots();

    void ToggleFullscreen();
    bool fullscreen() const { return fullscreen_; }
    void SetSize(int width, int height);
    glm::ivec2 drawableSize() const { return drawable_; }

    // True when the swap interval took; otherwise the 60 fps cap paces frames.
    bool vsync() const { return vsync_; }
    // Overrides the cap in frames per second; 0 removes it (benchmarks).
    void SetFrameCap(double fps) { capFps_ = fps; }
    double frameCap() const { return capFps_; }

    GlRenderer* renderer() { return renderer_.get(); }
    // True when changed frames over a kept menu backdrop are shown as the rectangle that changed
    // (see GlRenderer::SetShowsPartOfBackBuffer) rather than swapped in whole.
    bool showsPartOfBackBuffer() const { return showsPart_; }
    // Milliseconds from process start to the first Present() (also logged once); -1 before it.
    double firstFrameMs() const { return firstFrameMs_; }
    SDL_Window* sdlWindow() { return window_; }

private:
    void HandleEvent(const SDL_Event& e);
    void SetPaused(bool paused);
    // Keeps the screen saver off while the game's keep-awake flag is set.
    void ApplyKeepAwake();
    void RefreshSize();
    glm::vec2 ToDrawable(float x, float y) const;
    int FingerPointer(SDL_FingerID finger, bool create);

    Engine* engine_ = nullptr;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<GlRenderer> renderer_;
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    std::map<SDL_FingerID, int> fingers_;
    int nextFingerPointer_ = 1;
    glm::ivec2 drawable_{0, 0};
    glm::ivec2 windowPoints_{0, 0};
    std::filesystem::path screenshotDir_;
    int refusedScreenshots_ = 0;
    bool vsync_ = false;
    bool showsPart_ = false;
    bool swapNext_ = false;  // the window's size changed: the driver learns it from a swap
    bool fullscreen_ = false;
    // Fullscreen made by a borderless window over the screen (no window manager to ask), and the
    // windowed place to go back to.
    bool coveringScreen_ = false;
    SDL_Rect windowed_{0, 0, 0, 0};
    bool minimized_ = false;
    bool paused_ = false;
    bool ownsVideo_ = false;
    bool ownsEvents_ = false;
    bool controllersPending_ = false;  // the subsystem starts once the first frame is shown
    bool controllersOpen_ = false;
    double capFps_ = 60.0;
    std::chrono::steady_clock::time_point lastPump_{};
    std::chrono::steady_clock::time_point nextFrame_{};
    std::chrono::steady_clock::time_point frameStart_{};  // when the frame being made began (PumpEvents)
    bool firstPump_ = true;
    double firstFrameMs_ = -1.0;
    // The GL driver's shader compiler frees most of what it takes once a build is over; the free
    // heap pages go back to the system then.
    memory::IdleReleaser idle_;
    std::chrono::steady_clock::time_point nextIdleCheck_{};
};

}  // namespace sky
