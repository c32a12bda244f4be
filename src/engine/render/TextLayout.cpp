/*
 * Turns UTF-8 text into lines with whole-pixel pens, then walks those pens to place glyphs.
 * LayOutText splits and measures the lines, sets their pens and last runs ForEachGlyph to gather
 * the ink box, so the pens must be final by then. LayOutOverlayText reduces its anchor to a rect
 * without size and takes the same path.
 */
#include "engine/render/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace sky {

void TextLayout::ForEachGlyph(FontAtlas& font,
                              const std::function<void(const FontAtlas::Glyph&, glm::ivec2)>& fn) const {
    if (rasterSize <= 0) return;
    for (const Line& line : lines) {
        int x = line.pen.x;
        for (size_t i = 0; i < line.chars.size(); ++i) {
            const FontAtlas::Glyph& g = font.Get(line.chars[i], rasterSize, bold);
            // A glyph with an empty box is not reported but still advances the pen.
            if (g.x1 > g.x0 && g.y1 > g.y0) fn(g, {x + g.x0, line.pen.y + g.y0});
            x += g.advance;
            if (i + 1 < line.chars.size()) x += font.Kerning(line.chars[i], line.chars[i + 1], rasterSize, bold);
        }
    }
}

TextLayout LayOutText(FontAtlas& font, std::string_view utf8, const UiRect& rect, float pixelSize, float alignX,
                      float alignY, bool bold) {
    TextLayout out;
    out.bold = bold;
    out.rasterSize = FontAtlas::RasterSize(pixelSize);
    if (utf8.empty() || out.rasterSize <= 0) return out;
    out.lines.emplace_back();
    for (char32_t c : DecodeUtf8(utf8)) {
        if (c == U'\n') out.lines.emplace_back();
        else if (c != U'\r') out.lines.back().chars.push_back(c);
    }
    const FontAtlas::LineMetrics m = font.Metrics(out.rasterSize, bold);
    const float blockH = static_cast<float>(m.lineHeight * static_cast<int>(out.lines.size() - 1) + m.ascent - m.descent);
    // Whole pixels for the pen, so every glyph lands on the grid it was hinted for.
    int baseline = static_cast<int>(std::lround(rect.min.y + (rect.size().y - blockH) * alignY)) + m.ascent;
    const float x = rect.min.x + rect.size().x * alignX;
    for (TextLayout::Line& line : out.lines) {
        line.width = font.Measure(line.chars, out.rasterSize, bold);
        // The same factor picks the point in the rect and the share of the line left of it: a
        // 60-wide line centred in a rect from 100 to 300 starts at 170.
        line.pen = {static_cast<int>(std::lround(x - static_cast<float>(line.width) * alignX)), baseline};
        baseline += m.lineHeight;
    }
    // The first glyph's box replaces the default ink instead of being joined to it, which could
    // stretch the result.
    bool first = true;
    out.ForEachGlyph(font, [&](const FontAtlas::Glyph& g, glm::ivec2 at) {
        const UiRect r{glm::vec2(at), glm::vec2(at + glm::ivec2(g.x1 - g.x0, g.y1 - g.y0))};
        out.ink = first ? r : UiRect{glm::min(out.ink.min, r.min), glm::max(out.ink.max, r.max)};
        first = false;
    });
    return out;
}

TextLayout LayOutOverlayText(FontAtlas& font, std::string_view utf8, glm::vec2 anchor, float pixelSize,
                             OverlayPainter::Align align, glm::vec2 windowSize) {
    const glm::vec2 at = OverlayToWindow(anchor, windowSize);
    const float ax = align == OverlayPainter::Align::Left ? 0.0f : align == OverlayPainter::Align::Center ? 0.5f : 1.0f;
    return LayOutText(font, utf8, UiRect{at, at}, pixelSize * CanvasScaleFactor(windowSize), ax, 0.0f, false);
}

}  // namespace sky
