#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace sky {

// Triangles on the CPU: the built-in primitives, and the meshes made at run time (road, terrain,
// scenery, models read from files). Triangles wind clockwise seen from outside, as a left-handed,
// +Z-forward world expects. `uv` is in texture repeats (the renderer wraps), `color` multiplies the
// material's colour, so one mesh can carry its own paint (a livery, a kerb's stripes).
struct MeshData {
    struct Vertex {
        glm::vec3 position{0.0f};
        glm::vec3 normal{0.0f, 1.0f, 0.0f};
        glm::vec2 uv{0.0f};
        glm::u8vec4 color{255, 255, 255, 255};
    };
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;

    // The box around every vertex; both corners 0 for an empty mesh.
    void Bounds(glm::vec3& min, glm::vec3& max) const {
        if (vertices.empty()) {
            min = max = glm::vec3(0.0f);
            return;
        }
        min = max = vertices.front().position;
        for (const Vertex& v : vertices) {
            min = glm::min(min, v.position);
            max = glm::max(max, v.position);
        }
    }
};

}  // namespace sky
