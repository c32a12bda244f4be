/*
 * Gives each test a real window over its own engine and turns what is drawn into pictures to
 * sample. Between SetUp and TearDown a test builds its scene, sets the camera and calls Capture,
 * which drives one frame into a PNG and loads it back. OnScreen asks the X server for the window's
 * pixels instead. Project counts from the top left, so its result can index a captured picture.
 */
#include "gui/SceneWindow.h"

#include <cstdlib>
#include <unistd.h>

#include "gui/VirtualDisplay.h"

#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>  // XGetPixel, XDestroyImage
#endif

namespace sky::test {

void SceneWindowTest::SetUp() {
    std::string why;
    // A skip here leaves dir empty and engine null, and TearDown still runs afterwards.
    if (!EnsureVirtualDisplay(&why)) GTEST_SKIP() << why;
    dir = std::filesystem::temp_directory_path() / (folder_ + "-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    engine = std::make_unique<Engine>(EngineOptions{{}, {}, false});
    WindowOptions o;
    o.screenshotDir = dir;
    o.width = width_;
    o.height = height_;
    ASSERT_TRUE(window.Open(*engine, &why, o)) << why;
}

void SceneWindowTest::TearDown() {
    // The window was opened on this engine, so it closes while the engine still exists.
    window.Close();
    engine.reset();
    if (!dir.empty() && !std::getenv("SKYBUS_KEEP_SHOTS")) std::filesystem::remove_all(dir);
}

Picture SceneWindowTest::Capture(const std::string& name) {
    // The request comes before the frame it is to catch, and the flush before the load, so that
    // the file is complete when read.
    auto path = window.Screenshot(name + ".png");
    window.PumpEvents();
    engine->Frame(1.0 / 60.0);
    window.Present();
    window.FlushScreenshots();
    Picture pic = LoadPicture(path.string());
    EXPECT_FALSE(pic.empty()) << "no readable PNG at " << path;
    return pic;
}

Picture SceneWindowTest::OnScreen() {
    Picture pic;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window.sdlWindow(), &info) || info.subsystem != SDL_SYSWM_X11) return pic;
    Display* display = info.info.x11.display;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return pic;
    XImage* image = XGetImage(display, info.info.x11.window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image) return pic;
    // A channel's bits sit where its mask says, 8 of them on a 24-bit screen.
    auto channel = [](unsigned long pixel, unsigned long mask) {
        // Counts the zero bits below the mask: 0xff00 gives a shift of 8, so pixel 0x123456 yields
        // 0x34.
        int shift = 0;
        while (mask && !(mask & 1)) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<uint8_t>((pixel >> shift) & 0xff);
    };
    pic.w = attributes.width;
    pic.h = attributes.height;
    pic.rgba.resize(static_cast<size_t>(pic.w) * pic.h * 4);
    for (int y = 0; y < pic.h; ++y)
        for (int x = 0; x < pic.w; ++x) {
            const unsigned long px = XGetPixel(image, x, y);
            uint8_t* out = &pic.rgba[(static_cast<size_t>(y) * pic.w + x) * 4];
            out[0] = channel(px, image->red_mask);
            out[1] = channel(px, image->green_mask);
            out[2] = channel(px, image->blue_mask);
            out[3] = 255;
        }
    XDestroyImage(image);
#endif
    return pic;
}

glm::vec2 SceneWindowTest::Project(glm::vec3 world) const {
    glm::ivec2 size = window.drawableSize();
    glm::vec4 clip = camera->Projection(static_cast<float>(size.x) / size.y) * camera->View() * glm::vec4(world, 1);
    glm::vec2 ndc = glm::vec2(clip) / clip.w;
    // NDC y points up but rows run down, hence the minus: at 1280 by 720, NDC (0, 0.5) lands at
    // (640, 180).
    return {(ndc.x * 0.5f + 0.5f) * size.x, (0.5f - ndc.y * 0.5f) * size.y};
}

}  // namespace sky::test
