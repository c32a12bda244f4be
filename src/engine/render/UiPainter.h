#pragma once
#include <array>
#include <cstdint>
#include "engine/render/GlApi.h"
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Overlay.h"
#include "engine/render/TextLayout.h"
#include "engine/render/UiBatcher.h"
#include "engine/ui/RectTransform.h"

namespace sky {

class Engine;

// Draws the 2D layer (canvases, overlays), batched by UiBatcher into few draws. Shapes are
// signed-distance fields evaluated per pixel, so rounded corners, circles and the procedural
// sprites stay smooth at any size without textures. All coordinates here are window pixels,
// origin top-left, Y down.
class UiPainter : public OverlayPainter {
public:
    // 7 is the text's own mode; a Ring is only drawn through Ring(). From Play on, the menu's icons.
    enum class Shape { Solid = 0, Rounded, Circle, Star, Lock, Arrow, Glow, Ring = 8,
                       Play, Gear, Gift, Video, Share, Apps, Shield, Power, Flag };

    UiPainter();
    ~UiPainter() override;
    bool Init(std::string* error);
    FontAtlas& font() { return font_; }
    // Opens the font on another thread, for the next Init to take over: that work then overlaps
    // opening the window and needs no GL. A no-op while one is pending.
    static void PreloadFont();

    // Begin..End records the frame's 2D layer without touching GL; Submit() draws it. In between,
    // coversWindow() tells whether an opaque quad hides everything beneath (a full-screen menu
    // page), so the world need not be drawn at all.
    void Begin(int width, int height);
    void End();
    // Draws the recorded layer; with `only`, no pixel outside that window rect (a scissor).
    void Submit(const std::optional<UiRect>& only = std::nullopt);
    // Where this frame's layer differs from the one recorded before it: false when all of it may
    // (another window size, quads added or gone), else `changed` holds every quad that moved
    // or changed, old place and new (empty when nothing did). Outside it, both frames draw the
    // same quads in the same order, so the pixels there are the same.
    bool ChangedSinceLast(UiRect& changed) const;
    bool coversWindow() const { return coversWindow_; }
    // A digest of everything End() recorded (window size, quads, batches): equal digests draw the
    // same pixels, as the 2D layer's shaders read nothing else that changes.
    uint64_t signature() const { return signature_; }

    // `full` is the shape's whole rect; `drawn` the part of it to cover (a partial fill).
    void Quad(const UiRect& full, const UiRect& drawn, Color color, Shape shape, float radius = 0.0f,
              bool mirrorX = false);
    void Quad(const UiRect& rect, Color color, Shape shape = Shape::Solid, float radius = 0.0f) {
        Quad(rect, rect, color, shape, radius);
    }
    // A band `thickness` wide just inside `outer`, its outer corners rounded by `radius` and its
    // inner ones by what is left of it (window pixels, whole ones for the width).
    void Ring(const UiRect& outer, float thickness, float radius, Color color);
    // Lines split at '\n', placed in `rect` by alignment factors (0 left/top .. 1 right/bottom).
    void DrawText(const std::string& utf8, const UiRect& rect, float pixelSize, Color color, float alignX,
                  float alignY, bool bold = false);
    void SetClip(const std::optional<UiRect>& windowRect);

    // Overlays paint in the 1920x1080 reference area; an edge laid on that area's border is carried
    // out to the window's border, so full-screen pages and edge banners fill any window shape.
    void DrawOverlay(Overlay& overlay);
    void FillRect(glm::vec2 topLeft, glm::vec2 size, Color color, float cornerRadius) override;
    void Text(const std::string& utf8, glm::vec2 anchor, float pixelSize, Color color, Align align) override;

    static Shape ShapeFromSprite(const std::string& sprite);

    int drawCalls() const { return drawCalls_; }
    int quadCount() const { return static_cast<int>(batcher_.quadCount()); }
    glm::vec2 windowSize() const { return {static_cast<float>(width_), static_cast<float>(height_)}; }

private:
    void Push(const UiVertex (&v)[4]);
    void Draw(const TextLayout& layout, Color color);
    void UploadNewGlyphs();  // into the atlas texture, bound

    static constexpr int kClasses = 6;  // solid, text, rounded, outlines, ellipse/glow, icons

    FontAtlas font_;
    std::array<GLuint, kClasses> programs_{};
    UiBatcher batcher_;
    std::vector<UiBatcher::Batch> batches_;
    bool coversWindow_ = false;
    uint64_t signature_ = 0;
    GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, atlasTex_ = 0;
    size_t vboCapacity_ = 0;
    std::vector<UiVertex> vertices_;
    // Every quad as recorded, before batching, this frame and the one before (ChangedSinceLast):
    // where it lies and a digest of its corners and clip.
    struct Recorded {
        glm::vec2 min, max;
        uint64_t digest;
    };
    std::vector<Recorded> recorded_, lastRecorded_;
    int lastWidth_ = 0, lastHeight_ = 0;
    int width_ = 1, height_ = 1;
    std::optional<UiRect> clip_;
    int drawCalls_ = 0;
};

// Draws every active root canvas in drawing order with its images and texts.
void DrawCanvases(Engine& engine, UiPainter& painter);

}  // namespace sky
