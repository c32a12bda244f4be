#pragma once
#include <filesystem>
#include <memory>
#include <string>

namespace sky {

class Engine;

// What the frame loop talks to: a desktop window with sound, or nothing at all (headless).
class Frontend {
public:
    virtual ~Frontend() = default;
    // Window, keyboard, pointer and controller events since the last frame.
    virtual void PumpEvents() {}
    // Shows the frame the engine just rendered and paces the loop.
    virtual void Present() {}
    // Writes what the window shows as a PNG (a plain name, in the screenshot folder).
    virtual void Screenshot(const std::string& file) = 0;
    // Gives the window a new size, as a player dragging its border would; nothing headless.
    virtual void Resize(int /*width*/, int /*height*/) {}
    // Waits for screenshots still being written; returns how many were refused or failed.
    virtual int FinishScreenshots() { return 0; }
};

// Starts, ahead of CreateFrontend, what a window will need and can begin without one (the font,
// the event queue, loading the GL driver), so that it overlaps the engine being built. Nothing
// for a headless frontend.
void PrepareFrontend(bool headless);

// `worldScale`: the share of the window's resolution the world is drawn at, 0 for automatic.
std::unique_ptr<Frontend> CreateFrontend(Engine& engine, bool headless, const std::filesystem::path& screenshotDir,
                                         float worldScale, std::string* error);

}  // namespace sky
