#pragma once
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/render/MeshData.h"

namespace sky {

// Adds faces to a MeshData in the engine's winding (clockwise seen from outside), given which way
// each face looks, so road, barrier and support builders never have to think about vertex order.
class MeshAppender {
public:
    explicit MeshAppender(MeshData& mesh) : mesh_(mesh) {}

    uint32_t Vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv, glm::u8vec4 color);
    // A triangle of existing vertices, turned to face `outward`.
    void Triangle(uint32_t a, uint32_t b, uint32_t c, glm::vec3 outward);
    // A quad a-b-c-d (in order around it) of existing vertices, facing `outward`.
    void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, glm::vec3 outward);
    // A flat quad with its own four vertices and one colour; uv runs 0..1 around it times `uvScale`.
    void FlatQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward, glm::u8vec4 color,
                  glm::vec2 uvScale = {1.0f, 1.0f});
    // A box from its centre, three half-axes and a colour (flat faces).
    void Box(glm::vec3 centre, glm::vec3 halfX, glm::vec3 halfY, glm::vec3 halfZ, glm::u8vec4 color);
    // A closed prism along the segment from `a` to `b` with `sides` faces (a pillar, a cable).
    void Prism(glm::vec3 a, glm::vec3 b, float radius, int sides, glm::u8vec4 color);

    MeshData& mesh() { return mesh_; }

private:
    MeshData& mesh_;
};

}  // namespace sky
