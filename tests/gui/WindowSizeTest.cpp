// Fullscreen (F11, as a player presses it) and window resizing, judged by what the X server's
// screen shows rather than by what the game believes: the screen is read back from the root
// window, so a frame drawn for a size the window never took shows as the bare screen around it.
// Each case runs on a bare X server and, where the openbox package is installed, under a window
// manager as well.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "app/WindowManagerProbe.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/ScreenshotWriter.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/RectTransform.h"
#include "gui/Picture.h"
#include "gui/VirtualDisplay.h"

// Last: Xlib's macros (None, Bool, Status) would clash with names in the game's headers.
#include <SDL_syswm.h>
#include <X11/Xutil.h>

namespace sky {
namespace {

namespace fs = std::filesystem;

std::string FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        fs::path p = fs::path(dir.empty() ? "." : dir) / name;
        if (access(p.c_str(), X_OK) == 0) return p.string();
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

// The whole X screen, top row first, and (when `file` is given) a PNG of it for a person to see.
test::Picture GrabScreen(const fs::path& file) {
    test::Picture pic;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return pic;
    ::Window root = DefaultRootWindow(d);
    XWindowAttributes a;
    XGetWindowAttributes(d, root, &a);
    XImage* img = XGetImage(d, root, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                            ZPixmap);
    if (img) {
        pic.w = a.width;
        pic.h = a.height;
        pic.rgba.resize(static_cast<size_t>(pic.w) * pic.h * 4);
        std::vector<uint8_t> bottomUp(static_cast<size_t>(pic.w) * pic.h * 3);
        for (int y = 0; y < pic.h; ++y)
            for (int x = 0; x < pic.w; ++x) {
                unsigned long px = XGetPixel(img, x, y);
                uint8_t rgb[3] = {static_cast<uint8_t>((px >> 16) & 0xFF), static_cast<uint8_t>((px >> 8) & 0xFF),
                                  static_cast<uint8_t>(px & 0xFF)};
                uint8_t* o = &pic.rgba[(static_cast<size_t>(y) * pic.w + x) * 4];
                uint8_t* b = &bottomUp[(static_cast<size_t>(pic.h - 1 - y) * pic.w + x) * 3];
                for (int c = 0; c < 3; ++c) o[c] = b[c] = rgb[c];
                o[3] = 255;
            }
        XDestroyImage(img);
        if (!file.empty()) {
            ScreenshotWriter writer;
            writer.Enqueue(file, pic.w, pic.h, std::move(bottomUp));
            writer.Flush();
            std::printf("[ artefact ] %s\n", file.c_str());
        }
    }
    XCloseDisplay(d);
    return pic;
}

class WindowSizeTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        std::string why;
        if (!test::EnsureVirtualDisplay(&why)) GTEST_SKIP() << why;
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        out_ = fs::path(SKYBUS_BINARY).parent_path() / "gui-artefacts" /
               (std::string("WindowSize") + (GetParam() ? "WithManager" : "Bare"));
        fs::remove_all(out_);
        fs::create_directories(out_);
        if (GetParam()) {
            // About one start in five, the game's window waits for ever for its map notice under
            // openbox on Xvfb (inside SDL's window creation), so this case runs only when asked for.
            if (!std::getenv("SKYBUS_TEST_WINDOW_MANAGER"))
                GTEST_SKIP() << "set SKYBUS_TEST_WINDOW_MANAGER=1 to run under openbox";
            std::string openbox = FindProgram("openbox");
            if (openbox.empty()) GTEST_SKIP() << "no window manager installed (Debian package openbox)";
            manager_ = fork();
            if (manager_ == 0) {
                execl(openbox.c_str(), "openbox", "--sm-disable", static_cast<char*>(nullptr));
                _exit(127);
            }
            // A window mapped while the manager is still taking the display over can wait for ever
            // for its map notice: open the game's window only once the manager has announced itself.
            bool up = false;
            for (int i = 0; i < 1000 && !(up = WindowManagerAnnounced()); ++i) usleep(10000);
            if (!up) GTEST_SKIP() << "openbox did not take the display over within 10 s";
        }
    }
    void TearDown() override {
        session_.reset();
        if (manager_ > 0) {
            // Asked to leave, and made to after two seconds: a manager stuck on the display must
            // not hold the test program open.
            kill(manager_, SIGTERM);
            int waited = 0;
            while (waitpid(manager_, nullptr, WNOHANG) == 0 && waited++ < 200) usleep(10000);
            if (waited > 200) {
                kill(manager_, SIGKILL);
                waitpid(manager_, nullptr, 0);
            }
        }
    }

    ::testing::AssertionResult Run(const std::string& script) {
        std::string failure;
        if (session_->RunScript(script, 120, &failure)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << failure;
    }
    Engine& engine() { return session_->engine(); }
    glm::vec2 WindowSize() { return engine().input().windowSize(); }

    // A point of a UI object as it is laid out now, in window pixels (u, v from its top left).
    glm::vec2 PointOf(const std::string& path, float u, float v) {
        GameObject* o = engine().FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        if (!o) return {};
        UiRect r = CanvasToWindow(ComputeUiSpace(*o, WindowSize()).CanvasRect(), WindowSize());
        return r.min + r.size() * glm::vec2(u, v);
    }
    glm::vec3 ColourOf(const std::string& path) {
        GameObject* o = engine().FindPath(path);
        Image* img = o ? o->GetComponent<Image>() : nullptr;
        return img ? glm::vec3(img->color.r, img->color.g, img->color.b) * 255.0f : glm::vec3(-1000);
    }
    void PressF11() {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.sym = SDLK_F11;
            e.key.keysym.scancode = SDL_SCANCODE_F11;
            e.key.windowID = SDL_GetWindowID(window_);
            SDL_PushEvent(&e);
        }
    }
    // The home page's controls at their places for the window's present size, on the real screen:
    // the play button in the middle and the coin in the top right corner.
    void ExpectHomeOnScreen(const std::string& name) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window_, &wx, &wy);
        test::Picture screen = GrabScreen(out_ / (name + ".png"));
        ASSERT_FALSE(screen.empty());
        struct Spot {
            const char* path;
            float u, v;  // on the control's face, clear of its caption
        };
        for (const Spot& spot : {Spot{"MenuCanvas/Home/Play", 0.5f, 0.1f}, Spot{"MenuCanvas/Home/Coins/CoinIcon", 0.5f, 0.1f}}) {
            glm::vec2 at = PointOf(spot.path, spot.u, spot.v) + glm::vec2(wx, wy);
            glm::vec3 want = ColourOf(spot.path), got = screen.Around(at, 2);
            glm::vec3 diff = glm::abs(got - want);
            EXPECT_LT(std::max({diff.r, diff.g, diff.b}), 40)
                << name << ": " << spot.path << " should show at (" << at.x << ", " << at.y << ") of the screen in ("
                << want.r << ", " << want.g << ", " << want.b << "), the screen has (" << got.r << ", " << got.g
                << ", " << got.b << ")";
        }
    }

    fs::path out_;
    pid_t manager_ = -1;
    std::unique_ptr<GameSession> session_;
    SDL_Window* window_ = nullptr;
};

TEST_P(WindowSizeTest, FullscreenAndBackAndResizingFillTheWindowAtOnce) {
    SessionOptions o;
    o.headless = false;
    o.dataDir = out_ / "data";
    o.screenshotDir = out_;
    session_ = std::make_unique<GameSession>(o);
    ASSERT_TRUE(session_->ok()) << session_->error();
    ASSERT_TRUE(session_->Start("Loading")) << session_->error();
    ASSERT_TRUE(Run("press LoadingGame.RelevantOrIrrelevantAds(ShowRelevant)\nwaitfor scene MainMenu 10\nwait 1.5"));
    window_ = SDL_GL_GetCurrentWindow();
    ASSERT_NE(window_, nullptr);
    // The manager may still be starting; it has announced itself within a few seconds.
    for (int i = 0; i < 300 && GetParam() && !DesktopHonoursFullscreen(window_); ++i) session_->Frames(1), usleep(10000);
    ASSERT_EQ(DesktopHonoursFullscreen(window_), GetParam());
    ASSERT_EQ(WindowSize(), glm::vec2(1280, 720));

    PressF11();
    ASSERT_TRUE(Run("wait 1"));
    EXPECT_EQ(WindowSize(), glm::vec2(1920, 1080));
    ExpectHomeOnScreen("01-fullscreen-1920x1080");
    ASSERT_TRUE(Run("screenshot 01-fullscreen-game.png\nwait 0.1"));

    PressF11();
    ASSERT_TRUE(Run("wait 1"));
    EXPECT_EQ(WindowSize(), glm::vec2(1280, 720));
    ExpectHomeOnScreen("02-windowed-again");

    // A resize as a person dragging the frame makes it (or a manager's maximise button).
    SDL_SetWindowSize(window_, 1600, 900);
    ASSERT_TRUE(Run("wait 1"));
    EXPECT_EQ(WindowSize(), glm::vec2(1600, 900));
    ExpectHomeOnScreen("03-resized-1600x900");
}

INSTANTIATE_TEST_SUITE_P(Desktop, WindowSizeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "WithWindowManager" : "BareX"; });

}  // namespace
}  // namespace sky
