#pragma once
#include <cmath>
#include <sstream>
#include <string>

#include "engine/render/TextLayout.h"

namespace sky::test {

// The smallest text a player is asked to read, in window pixels of its raster size. At 12 px the
// font's lowercase gets 7 pixel rows and its capitals 9, enough for the hinter to keep counters
// (e, a, s) open and stems apart; at 9-10 px they merge and words break up. It is also the floor
// of desktop interface text at ordinary densities.
inline constexpr int kMinReadablePixels = 12;

// What is wrong with a laid-out text in `box` (window pixels), or "" when it reads and fits.
// Ink may touch the box's edge: the pen is rounded to whole pixels.
inline std::string TextFault(const TextLayout& layout, const UiRect& box) {
    std::ostringstream out;
    if (layout.rasterSize < kMinReadablePixels) {
        out << "is " << layout.rasterSize << " px, below the readable " << kMinReadablePixels << " px";
        return out.str();
    }
    if (!layout.hasInk()) return "";
    const UiRect& ink = layout.ink;
    const float left = box.min.x - ink.min.x, right = ink.max.x - box.max.x;
    const float top = box.min.y - ink.min.y, bottom = ink.max.y - box.max.y;
    constexpr float kSlack = 1.0f;
    if (left > kSlack || right > kSlack || top > kSlack || bottom > kSlack) {
        out << "overflows its " << std::lround(box.size().x) << "x" << std::lround(box.size().y) << " px box by";
        if (left > kSlack) out << " " << std::lround(left) << " left";
        if (right > kSlack) out << " " << std::lround(right) << " right";
        if (top > kSlack) out << " " << std::lround(top) << " top";
        if (bottom > kSlack) out << " " << std::lround(bottom) << " bottom";
        out << " (" << layout.rasterSize << " px text)";
    }
    return out.str();
}

}  // namespace sky::test
