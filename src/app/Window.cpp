#include "app/Window.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "app/WindowManagerProbe.h"
#include "backends/WindowPlatform.h"
#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"
#include "engine/platform/Screen.h"
#include "engine/render/GlApi.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/UiPainter.h"
#include "engine/time/DeviceClock.h"
#include "engine/ui/Input.h"

namespace sky {

namespace {

const char* AxisName(Uint8 axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX: return "LeftX";
        case SDL_CONTROLLER_AXIS_LEFTY: return "LeftY";
        case SDL_CONTROLLER_AXIS_RIGHTX: return "RightX";
        case SDL_CONTROLLER_AXIS_RIGHTY: return "RightY";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT: return "LeftTrigger";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: return "RightTrigger";
        default: return nullptr;
    }
}

const char* ButtonName(Uint8 b) {
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return "A";
        case SDL_CONTROLLER_BUTTON_B: return "B";
        case SDL_CONTROLLER_BUTTON_X: return "X";
        case SDL_CONTROLLER_BUTTON_Y: return "Y";
        case SDL_CONTROLLER_BUTTON_BACK: return "Back";
        case SDL_CONTROLLER_BUTTON_GUIDE: return "Guide";
        case SDL_CONTROLLER_BUTTON_START: return "Start";
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return "LeftStick";
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return "RightStick";
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return "LeftShoulder";
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return "RightShoulder";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "DPadUp";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "DPadDown";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "DPadLeft";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "DPadRight";
        default: return nullptr;
    }
}

std::string TimestampName() {
    auto now = std::chrono::system_clock::now();
    std::time_t t = std::chrono::system_clock::to_time_t(now);
    int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::snprintf(buf, sizeof buf, "skybus-%04d%02d%02d-%02d%02d%02d-%03d.png", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, ms);
    return buf;
}

}  // namespace

double MillisecondsSinceBoot() {
    double seconds = BootClockSeconds();
    return seconds < 0.0 ? -1.0 : seconds * 1e3;
}

namespace {
// A reference on SDL's event subsystem taken by Prepare() for the next Open() to own.
bool g_eventsPrepared = false;
}  // namespace

bool DesktopWindow::ShowMessage(const std::string& title, const std::string& text) {
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
}

void DesktopWindow::Prepare() {
    // Threads start before the driver loads: starting one while it loads waits for the dynamic
    // loader. The event subsystem opens its desktop-bus library, which would wait likewise.
    UiPainter::PreloadFont();
    if (!g_eventsPrepared) g_eventsPrepared = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    if (g_eventsPrepared) PreloadGlDriver();
}

DesktopWindow::DesktopWindow() = default;

DesktopWindow::~DesktopWindow() { Close(); }

bool DesktopWindow::Open(Engine& engine, std::string* error, const WindowOptions& options) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Close();
        return false;
    };
    if (window_) return fail("window already open");
    engine_ = &engine;
    // The font is drawn and the driver loaded while SDL connects to the display.
    Prepare();
    if (!g_eventsPrepared) return fail(std::string("no event queue: ") + SDL_GetError());
    g_eventsPrepared = false;
    ownsEvents_ = true;
    screenshotDir_ = !options.screenshotDir.empty() ? options.screenshotDir
                     : !engine.options().dataDir.empty() ? engine.options().dataDir / "screenshots"
                                                         : std::filesystem::path("screenshots");

    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The screen saver is the game's to switch off (ApplyKeepAwake), not SDL's by default.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("no display: ") + SDL_GetError());
    ownsVideo_ = true;
    // Game controllers are looked for once the first frame is shown (see PumpEvents).
    controllersPending_ = true;

    SDL_GL_ResetAttributes();
    RequestGlContext();
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // Multisampling lives in the renderer's offscreen target, so the quality level can change it
    // while the game runs; the window itself is single-sampled.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    WaitForGlDriver();
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               std::max(options.width, 64), std::max(options.height, 64), flags);
    if (!window_) return fail(std::string("cannot create a window: ") + SDL_GetError());
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) return fail(std::string("no OpenGL 3.3 core context: ") + SDL_GetError());
    SDL_GL_MakeCurrent(window_, context_);
    if (std::string why; !GlContextUsable(&why)) return fail(why);

    vsync_ = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
    if (options.vsync && !vsync_) Log("vsync unavailable; frames are capped at 60 per second");
    // With vsync the cap only guards against a driver that accepts the interval but does not wait;
    // it sits at the display's rate so it never holds a working vsync back.
    SDL_DisplayMode mode;
    int refresh = SDL_GetCurrentDisplayMode(SDL_GetWindowDisplayIndex(window_), &mode) == 0 ? mode.refresh_rate : 0;
    capFps_ = vsync_ ? std::max(refresh, 60) : 60.0;
    if (HostPacesFrames()) capFps_ = 0.0;  // sleeping there would only delay the host's next call

    renderer_ = std::make_unique<GlRenderer>();
    std::string why;
    if (!renderer_->Init(&why)) return fail("renderer: " + why);
    RefreshSize();
    renderer_->SetWorldScale(options.worldScale);
    engine.SetRenderer(renderer_.get());
    // Where swaps wait for the display they keep frames in step with it; where they do not, a
    // menu frame that changes one button is cheaper shown as that button's rectangle.
    showsPart_ = !vsync_ && CanShowPartOfBackBuffer(window_);
    renderer_->SetShowsPartOfBackBuffer(showsPart_);

    Log(std::string("window open: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ", " +
        reinterpret_cast<const char*>(glGetString(GL_VERSION)) + (showsPart_ ? ", changed parts shown alone" : ""));
    firstPump_ = true;
    nextFrame_ = std::chrono::steady_clock::now();
    // Loading the driver and building its first shaders left free pages in the heap; they go
    // right after the first frame is shown, off the start's path.
    nextIdleCheck_ = nextFrame_;
    return true;
}

void DesktopWindow::Close() {
    if (renderer_) {
        renderer_->FlushScreenshots();
        if (engine_ && engine_->renderer() == renderer_.get()) engine_->SetRenderer(nullptr);
        if (context_) SDL_GL_MakeCurrent(window_, context_);
        renderer_.reset();
    }
    for (auto& [id, c] : controllers_) SDL_GameControllerClose(c);
    controllers_.clear();
    fingers_.clear();
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (controllersOpen_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    if (ownsEvents_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
    ownsVideo_ = ownsEvents_ = controllersPending_ = controllersOpen_ = false;
}

void DesktopWindow::RefreshSize() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    const glm::ivec2 drawable{std::max(w, 1), std::max(h, 1)};
    // The driver looks at the window's size again only when it swaps: the next frame is swapped.
    // (The first size is known before anything is drawn.)
    if (drawable != drawable_ && drawable_ != glm::ivec2(0, 0)) swapNext_ = true;
    drawable_ = drawable;
    SDL_GetWindowSize(window_, &w, &h);
    windowPoints_ = {std::max(w, 1), std::max(h, 1)};
    if (renderer_) renderer_->SetViewportSize(drawable_.x, drawable_.y);
    if (engine_) engine_->input().SetWindowSize(drawable_.x, drawable_.y);
}

glm::vec2 DesktopWindow::ToDrawable(float x, float y) const {
    return {x * static_cast<float>(drawable_.x) / static_cast<float>(windowPoints_.x),
            y * static_cast<float>(drawable_.y) / static_cast<float>(windowPoints_.y)};
}

int DesktopWindow::FingerPointer(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    // Pointer ids must never collide with the mouse's (0); a wrapped counter skips it.
    int id = nextFingerPointer_++;
    if (nextFingerPointer_ <= 0) nextFingerPointer_ = 1;
    fingers_[finger] = id;
    return id;
}

void DesktopWindow::ApplyKeepAwake() {
    // The game asks for it once at start-up; the screen saver follows whatever it asks last.
    if (!window_ || !engine_) return;
    const bool awake = engine_->screen().keepAwake();
    if (awake == static_cast<bool>(!SDL_IsScreenSaverEnabled())) return;
    if (awake)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

void DesktopWindow::SetPaused(bool paused) {
    if (paused == paused_ || !engine_) return;
    paused_ = paused;
    engine_->NotifyApplicationPause(paused);
}

double DesktopWindow::PumpEvents() {
    frameStart_ = std::chrono::steady_clock::now();  // a frame begins with its events
    if (controllersPending_ && firstFrameMs_ >= 0.0) {
        // Controllers are a bonus, and finding them takes a device scan the first frame need not
        // wait for; those already plugged in arrive as connection events all the same.
        controllersPending_ = false;
        controllersOpen_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        if (!controllersOpen_) Log(std::string("game controllers unavailable: ") + SDL_GetError());
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) HandleEvent(e);
    if (window_) RefreshSize();
    ApplyKeepAwake();
    auto now = std::chrono::steady_clock::now();
    double dt = firstPump_ ? 1.0 / 60.0 : std::chrono::duration<double>(now - lastPump_).count();
    firstPump_ = false;
    lastPump_ = now;
    return std::clamp(dt, 0.0, 0.25);
}

void DesktopWindow::HandleEvent(const SDL_Event& e) {
    if (!engine_) return;
    Input& input = engine_->input();
    switch (e.type) {
        case SDL_QUIT:
            engine_->prefs().Save();
            engine_->RequestQuit();
            break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            SetPaused(true);
            break;
        case SDL_APP_DIDENTERFOREGROUND:
            SetPaused(minimized_);
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: RefreshSize(); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimized_ = true;
                    SetPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                case SDL_WINDOWEVENT_SHOWN:
                    if (minimized_) {
                        minimized_ = false;
                        SetPaused(false);
                    }
                    if (renderer_) renderer_->Invalidate();
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST: input.ReleaseAll(); break;
                // What the window showed may be gone: the next frame is drawn whatever it holds.
                case SDL_WINDOWEVENT_EXPOSED:
                    if (renderer_) renderer_->Invalidate();
                    break;
                default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            // Keypad Enter gets a one-word name, as scripts write key names.
            std::string name = e.key.keysym.sym == SDLK_KP_ENTER ? "KeypadEnter" : SDL_GetKeyName(e.key.keysym.sym);
            if (name.empty()) break;
            if (e.type == SDL_KEYDOWN) {
                input.KeyDown(name);
                if (e.key.keysym.sym == SDLK_F11) ToggleFullscreen();
                if (e.key.keysym.sym == SDLK_F12) Screenshot();
            } else {
                input.KeyUp(name);
            }
            break;
        }
        // Touches arrive twice, as fingers and as a synthetic mouse; the fingers carry the ids.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                input.PointerDown(Input::kMousePointer, ToDrawable(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                input.PointerUp(Input::kMousePointer, ToDrawable(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which != SDL_TOUCH_MOUSEID)
                input.PointerMove(Input::kMousePointer, ToDrawable(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEWHEEL: {
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            float notches = static_cast<float>(e.wheel.y);
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
            input.MouseWheel(notches);
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            glm::vec2 p(e.tfinger.x * static_cast<float>(drawable_.x), e.tfinger.y * static_cast<float>(drawable_.y));
            int id = FingerPointer(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            if (e.type == SDL_FINGERDOWN) input.PointerDown(id, p);
            else if (e.type == SDL_FINGERMOTION) input.PointerMove(id, p);
            else {
                input.PointerUp(id, p);
                fingers_.erase(e.tfinger.fingerId);
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which)) {
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
                if (controllers_.count(id)) SDL_GameControllerClose(c);
                else {
                    controllers_[id] = c;
                    Log(std::string("controller connected: ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed"));
                }
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED: {
            auto it = controllers_.find(e.cdevice.which);
            if (it == controllers_.end()) break;
            SDL_GameControllerClose(it->second);
            controllers_.erase(it);
            // A pulled controller must not leave the bus steering or braking on its own.
            for (Uint8 a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a)
                if (const char* n = AxisName(a)) input.SetControllerAxis(n, 0.0f);
            for (Uint8 b = 0; b < SDL_CONTROLLER_BUTTON_MAX; ++b)
                if (const char* n = ButtonName(b)) input.SetControllerButton(n, false);
            Log("controller disconnected");
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (const char* n = AxisName(e.caxis.axis)) {
                float v = std::clamp(static_cast<float>(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
                // SDL reports stick Y growing downwards; the game reads up as positive.
                if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY || e.caxis.axis == SDL_CONTROLLER_AXIS_RIGHTY) v = -v;
                input.SetControllerAxis(n, v);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (const char* n = ButtonName(e.cbutton.button)) input.SetControllerButton(n, e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default: break;
    }
}

void DesktopWindow::Present() {
    if (!window_) return;
    // An unchanged frame was not drawn: the window keeps showing the last one.
    // From its events to the frame on screen: what this frame cost. A swap that
    // waits for the display's refresh would count the wait, so with vsync the frame ends before it.
    auto reportCost = [&] {
        if (renderer_ && frameStart_ != std::chrono::steady_clock::time_point{})
            renderer_->ReportFrameTime(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - frameStart_).count());
    };
    if (vsync_) reportCost();
    bool shown = false;
    if (renderer_ && renderer_->frameChanged() && renderer_->showing().part && !swapNext_) {
        const GlRenderer::Showing& s = renderer_->showing();
        const glm::ivec2 drawn = renderer_->viewportSize();
        shown = ShowPartOfBackBuffer(window_, drawn.x, drawn.y, s.x, s.y, s.width, s.height);
        // Swapped instead, the back buffer is no longer the kept frame.
        if (!shown) renderer_->Invalidate();
    }
    if (!shown && (!renderer_ || renderer_->frameChanged() || firstFrameMs_ < 0.0 || swapNext_)) {
        SDL_GL_SwapWindow(window_);
        if (renderer_ && swapNext_) renderer_->Invalidate();
        swapNext_ = false;
    }
    if (!vsync_) reportCost();
    if (firstFrameMs_ < 0.0) {
        firstFrameMs_ = MillisecondsSinceProcessStart();
        char line[96];
        std::snprintf(line, sizeof line, "first frame shown %.0f ms after process start", firstFrameMs_);
        Log(line);
    }
    if (const auto now = std::chrono::steady_clock::now(); now >= nextIdleCheck_) {
        nextIdleCheck_ = now + std::chrono::milliseconds(250);
        idle_.Poll();
    }
    if (capFps_ <= 0.0) return;
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(1.0 / capFps_));
    auto now = std::chrono::steady_clock::now();
    nextFrame_ += period;
    // After a long frame, start counting afresh instead of racing to catch up.
    if (nextFrame_ < now - period) nextFrame_ = now;
    else if (nextFrame_ > now) std::this_thread::sleep_until(nextFrame_);
}

std::filesystem::path DesktopWindow::Screenshot(const std::string& name) {
    std::string why;
    if (!name.empty() && !ScreenshotWriter::IsPlainName(name, &why)) {
        Log("screenshot " + Abbreviate(name) + " refused: " + why);
        ++refusedScreenshots_;
        return {};
    }
    std::filesystem::path path = screenshotDir_ / (name.empty() ? TimestampName() : name);
    if (!renderer_ || !renderer_->RequestScreenshot(path)) {
        ++refusedScreenshots_;
        return {};
    }
    return path;
}

int DesktopWindow::FailedScreenshots() {
    if (!renderer_) return refusedScreenshots_;
    renderer_->FlushScreenshots();
    return refusedScreenshots_ + renderer_->screenshotWriter().failed();
}

void DesktopWindow::FlushScreenshots() {
    if (renderer_) renderer_->FlushScreenshots();
}

void DesktopWindow::ToggleFullscreen() {
    if (!window_) return;
    if (!fullscreen_) {
        if (DesktopHonoursFullscreen(window_)) {
            if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
                Log(std::string("fullscreen unavailable: ") + SDL_GetError());
                return;
            }
        } else {
            // Nobody would act on the request: cover the screen with a borderless window instead,
            // which the X server does by itself, and remember where the window was.
            SDL_Rect bounds;
            if (SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &bounds) != 0) {
                Log(std::string("fullscreen unavailable: ") + SDL_GetError());
                return;
            }
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
            SDL_RaiseWindow(window_);
            coveringScreen_ = true;
        }
        fullscreen_ = true;
    } else {
        if (coveringScreen_) {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            coveringScreen_ = false;
        } else if (SDL_SetWindowFullscreen(window_, 0) != 0) {
            Log(std::string("leaving fullscreen failed: ") + SDL_GetError());
        }
        fullscreen_ = false;
    }
    RefreshSize();
}

void DesktopWindow::SetSize(int width, int height) {
    if (!window_) return;
    SDL_SetWindowSize(window_, std::max(width, 64), std::max(height, 64));
    RefreshSize();
}

}  // namespace sky
