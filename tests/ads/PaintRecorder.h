/*
 * Stands in for the real painter and keeps what an overlay draws, so tests can look at it without
 * a window. Shapes and texts go to separate lists but take their order from one counter, which
 * tells which was painted over which.
 */
#pragma once
#include <algorithm>
#include <string>
#include <vector>

#include "engine/render/Overlay.h"

namespace sky::ads::testing {

class PaintRecorder : public OverlayPainter {
public:
    struct Rect {
        glm::vec2 topLeft, size;
        Color color;
        int order = 0;  // in drawing order, shared with the texts
    };
    struct TextCall {
        std::string utf8;
        glm::vec2 anchor;
        float pixelSize = 0;
        Align align = Align::Left;
        int order = 0;
    };
    // The unnamed last argument is not kept, so tests cannot check it.
    void FillRect(glm::vec2 topLeft, glm::vec2 size, Color color, float) override {
        rects.push_back({topLeft, size, color, next_++});
    }
    void Text(const std::string& utf8, glm::vec2 anchor, float pixelSize, Color, Align align) override {
        texts.push_back(utf8);
        calls.push_back({utf8, anchor, pixelSize, align, next_++});
    }
    // Compares whole strings: "X" is not found inside a longer text.
    bool HasText(const std::string& t) const { return std::find(texts.begin(), texts.end(), t) != texts.end(); }
    void Clear() {
        rects.clear();
        texts.clear();
        calls.clear();
        // Order numbers start again from 0 for the next drawing.
        next_ = 0;
    }

    std::vector<Rect> rects;
    std::vector<std::string> texts;
    std::vector<TextCall> calls;

private:
    int next_ = 0;
};

inline glm::vec2 Centre(const AdRect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// A press and a release at one place.
inline void Tap(Overlay& overlay, glm::vec2 at) {
    // The press has to come first, as it would from a real pointer.
    overlay.OnPointer(at, true, false);
    overlay.OnPointer(at, false, true);
}

}  // namespace sky::ads::testing
