#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/Overlay.h"
#include "engine/ui/RectTransform.h"

namespace sky {

// Where a text's lines and glyphs go, in whole window pixels (origin top-left, Y down). The
// painter draws exactly this and layout checks measure exactly this, so what fits on paper fits
// on screen.
struct TextLayout {
    struct Line {
        std::u32string chars;
        glm::ivec2 pen{0};  // start of the line on its baseline
        int width = 0;      // pen advance across the line
    };

    int rasterSize = 0;  // 0: too small to draw
    bool bold = false;
    std::vector<Line> lines;
    UiRect ink;          // the pixels the glyphs cover; min == max when none do

    bool hasInk() const { return ink.max.x > ink.min.x && ink.max.y > ink.min.y; }
    // Every visible glyph with the window position of its top-left pixel.
    void ForEachGlyph(FontAtlas& font, const std::function<void(const FontAtlas::Glyph&, glm::ivec2)>& fn) const;
};

// Lines split at '\n' placed in `rect` by alignment factors (0 left/top .. 1 right/bottom): the
// block of lines (line spacing, then the first ascent and last descent) is aligned vertically,
// each line horizontally.
TextLayout LayOutText(FontAtlas& font, std::string_view utf8, const UiRect& rect, float pixelSize, float alignX,
                      float alignY, bool bold);
// An overlay's text (reference-canvas anchor at the top of its first line) in a window of `windowSize`.
TextLayout LayOutOverlayText(FontAtlas& font, std::string_view utf8, glm::vec2 anchor, float pixelSize,
                             OverlayPainter::Align align, glm::vec2 windowSize);

}  // namespace sky
