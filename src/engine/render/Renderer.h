#pragma once
#include <filesystem>

namespace sky {

class Engine;

// Draws the live scene through its active camera, then the UI and the overlays.
class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void Render(Engine& engine) = 0;
    // Writes the next rendered frame, as shown, to a PNG. The pixels are taken at the end of the
    // frame and encoded off the frame thread. Returns false when nothing will be written.
    virtual bool RequestScreenshot(const std::filesystem::path& file);
};

// Headless: draws nothing.
class NullRenderer : public Renderer {
public:
    void Render(Engine&) override {}
};

}  // namespace sky
