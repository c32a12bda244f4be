#pragma once

namespace sky {

// Linear RGBA, each 0..1. Scene files write "#RRGGBB", "#RRGGBBAA" or [r, g, b(, a)].
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    bool operator==(const Color&) const = default;
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
};

}  // namespace sky
