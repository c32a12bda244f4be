#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace sky::test {

// A screenshot read back as RGBA pixels, top-left origin, for colour checks in the window tests.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    bool empty() const { return rgba.empty(); }
    glm::vec3 At(int x, int y) const {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    // Mean colour of a square around a point, so one anti-aliased pixel cannot decide a check.
    glm::vec3 Around(glm::vec2 c, int r) const {
        glm::vec3 sum(0);
        int n = 0;
        for (int y = -r; y <= r; ++y)
            for (int x = -r; x <= r; ++x, ++n) sum += At(static_cast<int>(c.x) + x, static_cast<int>(c.y) + y);
        return sum / static_cast<float>(n);
    }
};

// Reads a PNG; an empty picture when the file is missing or unreadable.
Picture LoadPicture(const std::string& path);

}  // namespace sky::test
