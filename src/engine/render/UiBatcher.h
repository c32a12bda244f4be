#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <optional>
#include <vector>

#include "engine/ui/RectTransform.h"

namespace sky {

// One corner of a 2D-layer quad, in window pixels.
struct UiVertex {
    glm::vec2 pos;
    glm::vec2 uv;      // atlas coordinates for text, pixels from the shape's centre (Y up) otherwise
    uint32_t color;    // RGBA8
    glm::vec4 shape;   // mode, half width, half height, radius / text threshold
};

// Puts the 2D layer's quads into as few draws as possible without changing a pixel. A quad may
// join an earlier batch of its kind when nothing drawn in between overlaps it, so a row of
// buttons with labels becomes one draw of boxes and one of glyphs rather than one per widget. An
// opaque quad also removes what it hides: earlier quads it covers are dropped, and those it
// covers across their whole width or height lose that part, so the software rasteriser never
// shades pixels that are painted over later in the same frame.
class UiBatcher {
public:
    struct Batch {
        size_t firstQuad = 0, quadCount = 0;
        int shaderClass = 0;
        std::optional<UiRect> clip;
        bool opaque = false;  // drawn without blending
    };

    // Starts a frame: quads outside the window are dropped from here on.
    void Clear(glm::vec2 windowSize);
    // Pixels outside the clip are not drawn (a scissor); nullopt draws the whole window.
    void SetClip(const std::optional<UiRect>& clip);
    // Adds one axis-aligned quad, corners clockwise from the top left. `opaque`: it overwrites every
    // pixel it covers (no blending, no discarded pixels).
    void Add(const UiVertex (&v)[4], int shaderClass, bool opaque);
    // The surviving quads in drawing order (four vertices each) and the batches over them.
    void Finish(std::vector<UiVertex>& vertices, std::vector<Batch>& batches);

    size_t quadCount() const { return live_; }

private:
    struct Entry {
        UiVertex v[4];
        UiRect drawn;  // the quad's pixels: its rect within its clip
        int run;
        bool dead;
    };
    struct Run {
        int shaderClass;
        int clip;  // index into clips_
        bool opaque;
    };
    void Hide(const UiRect& cover);
    static void Trim(Entry& e, const UiRect& keep);

    std::vector<Entry> entries_;
    std::vector<int> maxRunUpTo_;  // the highest run of entries_[0..i]
    std::vector<Run> runs_;
    std::vector<std::optional<UiRect>> clips_;
    std::vector<size_t> counts_;
    UiRect window_{};
    int clip_ = 0;
    size_t live_ = 0;
};

}  // namespace sky
