/*
 * Builds the primitive shapes centred on the origin and within half a unit of it on each axis,
 * with a normal at each vertex. BuildPrimitive picks a builder, which adds faces through Quad and
 * Tri or writes smooth vertices itself, and then passes the mesh to OrientTriangles. The normals
 * decide the final winding, so a builder has to get those pointing outwards, while its index order
 * may go either way.
 */
#include "engine/render/PrimitiveMeshes.h"

#include <cmath>
#include <utility>

namespace sky {

namespace {

constexpr float kPi = 3.14159265358979f;

// A flat quad from four corners in order around it; the normal follows the right-hand rule.
void Quad(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d) {
    // Only a, b and c set the normal, so the corners must lie in one plane and these three not on
    // one line, or normalize divides by zero. For the box's +Z face, (1,0,0) x (1,1,0) gives
    // (0,0,1).
    glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (auto p : {a, b, c, d}) m.vertices.push_back({p, n});
    // Two triangles share the diagonal from a to c, wound against the corner order so that their
    // cross products oppose the normal. The offset base lets faces be appended one after another.
    for (int i : {0, 2, 1, 0, 3, 2}) m.indices.push_back(static_cast<uint32_t>(base + i));
}

// Works as Quad does for three corners. The vertices are not shared with neighbouring faces, which
// keeps the edges hard.
void Tri(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    glm::vec3 n = glm::normalize(glm::cross(b - a, c - a));
    auto base = static_cast<uint32_t>(m.vertices.size());
    for (auto p : {a, b, c}) m.vertices.push_back({p, n});
    for (int i : {0, 2, 1}) m.indices.push_back(static_cast<uint32_t>(base + i));
}

MeshData Box() {
    MeshData m;
    const float h = 0.5f;
    Quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // +Z
    Quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h});  // -Z
    Quad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h});      // +X
    Quad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h});  // -X
    Quad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h});      // +Y
    Quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // -Y
    return m;
}

MeshData Wedge() {
    MeshData m;
    const float h = 0.5f;
    Quad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h});      // tall back face at +Z
    Quad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h});  // bottom
    // Rises from the low edge at -Z to the top at +Z, so its normal is (0, 0.707, -0.707).
    Quad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, h}, {h, h, h});    // slope
    Tri(m, {h, -h, h}, {h, -h, -h}, {h, h, h});                   // +X side
    Tri(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h});                // -X side
    return m;
}

// A single face looking up with no thickness, so back-face culling hides it from below.
MeshData Plane() {
    MeshData m;
    const float h = 0.5f;
    Quad(m, {-h, 0, h}, {h, 0, h}, {h, 0, -h}, {-h, 0, -h});
    return m;
}

MeshData Cylinder() {
    MeshData m;
    const int segments = 20;
    const float r = 0.5f, h = 0.5f;
    auto ring = [&](int i) {
        float a = 2.0f * kPi * static_cast<float>(i) / segments;
        return glm::vec2(std::cos(a) * r, std::sin(a) * r);
    };
    // Side vertices carry radial normals, equal where two segments meet, so the wall shades as
    // round while the caps stay flat. Each segment adds 10 vertices and 12 indices, 200 and 240 in
    // all.
    for (int i = 0; i < segments; ++i) {
        glm::vec2 p0 = ring(i), p1 = ring(i + 1);
        auto base = static_cast<uint32_t>(m.vertices.size());
        glm::vec3 n0 = glm::normalize(glm::vec3(p0.x, 0, p0.y)), n1 = glm::normalize(glm::vec3(p1.x, 0, p1.y));
        m.vertices.push_back({{p0.x, -h, p0.y}, n0});
        m.vertices.push_back({{p1.x, -h, p1.y}, n1});
        m.vertices.push_back({{p1.x, h, p1.y}, n1});
        m.vertices.push_back({{p0.x, h, p0.y}, n0});
        for (int k : {0, 1, 2, 0, 2, 3}) m.indices.push_back(static_cast<uint32_t>(base + k));
        // The two caps take p0 and p1 in opposite order, so that Tri's normal points up for the
        // top and down for the bottom.
        Tri(m, {0, h, 0}, {p1.x, h, p1.y}, {p0.x, h, p0.y});
        Tri(m, {0, -h, 0}, {p0.x, -h, p0.y}, {p1.x, -h, p1.y});
    }
    return m;
}

MeshData Sphere() {
    MeshData m;
    const int rings = 12, segments = 20;
    // Both ends are included, giving 13 rows of 21 vertices. The last column repeats the first
    // one's positions, so the index loop can use x + 1 without wrapping round.
    for (int y = 0; y <= rings; ++y) {
        float v = static_cast<float>(y) / rings, phi = v * kPi;
        for (int x = 0; x <= segments; ++x) {
            float u = static_cast<float>(x) / segments, th = u * 2.0f * kPi;
            glm::vec3 n(std::sin(phi) * std::cos(th), std::cos(phi), std::sin(phi) * std::sin(th));
            m.vertices.push_back({n * 0.5f, n});
        }
    }
    for (int y = 0; y < rings; ++y)
        for (int x = 0; x < segments; ++x) {
            // A row is 21 vertices long, so y = 1, x = 2 gives a = 23 and b = 44 just below it. At
            // the poles a row shrinks to a point, and one triangle of each pair there has
            // practically no area.
            auto a = static_cast<uint32_t>(y * (segments + 1) + x);
            auto b = static_cast<uint32_t>(a + segments + 1);
            for (uint32_t i : {a, static_cast<uint32_t>(a + 1), b, static_cast<uint32_t>(a + 1),
                               static_cast<uint32_t>(b + 1), b})
                m.indices.push_back(i);
        }
    return m;
}

}  // namespace

// GL treats counter-clockwise on screen as the front. Through a left-handed view that is a
// triangle whose plain cross product points into the solid; orienting every triangle from its
// normals here keeps the builders above free of winding bookkeeping.
void OrientTriangles(MeshData& m) {
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        const auto& a = m.vertices[m.indices[i]];
        const auto& b = m.vertices[m.indices[i + 1]];
        const auto& c = m.vertices[m.indices[i + 2]];
        glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        // Only the sign matters, so nothing is normalised. Swapping two indices reverses the
        // triangle without touching its vertices, and one with a zero product stays as it is.
        if (glm::dot(face, a.normal + b.normal + c.normal) > 0.0f) std::swap(m.indices[i + 1], m.indices[i + 2]);
    }
}

MeshData BuildPrimitive(PrimitiveMesh kind) {
    MeshData m;
    switch (kind) {
        case PrimitiveMesh::Cylinder: m = Cylinder(); break;
        case PrimitiveMesh::Wedge: m = Wedge(); break;
        case PrimitiveMesh::Plane: m = Plane(); break;
        case PrimitiveMesh::Sphere: m = Sphere(); break;
        // Takes Box, and also Count or a value outside the enum.
        default: m = Box(); break;
    }
    OrientTriangles(m);
    return m;
}

// The match is exact and case-sensitive, so "Sphere" gives a Box, and "box" itself gets there
// through the fallback.
PrimitiveMesh PrimitiveFromName(const std::string& name) {
    if (name == "cylinder") return PrimitiveMesh::Cylinder;
    if (name == "wedge") return PrimitiveMesh::Wedge;
    if (name == "plane") return PrimitiveMesh::Plane;
    if (name == "sphere") return PrimitiveMesh::Sphere;
    return PrimitiveMesh::Box;
}

}  // namespace sky
