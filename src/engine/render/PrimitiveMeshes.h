#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <string>
#include <vector>

namespace sky {

// CPU-side geometry of the built-in primitives (see MeshRenderer.h for their shapes), built once
// and uploaded by the renderer. Triangles wind clockwise seen from outside, as a left-handed,
// +Z-forward world expects.
struct MeshData {
    struct Vertex {
        glm::vec3 position;
        glm::vec3 normal;
    };
    std::vector<Vertex> vertices;
    std::vector<uint16_t> indices;
};

enum class PrimitiveMesh { Box, Cylinder, Wedge, Plane, Sphere, Count };

MeshData BuildPrimitive(PrimitiveMesh kind);
// "box" -> Box ...; unknown names fall back to Box so a bad value still shows something.
PrimitiveMesh PrimitiveFromName(const std::string& name);

}  // namespace sky
