/*
 * Builds shapes out of vertices and triangles added at the end of a mesh, which may already hold
 * others. The larger shapes are made from the smaller calls, and the indices written here all pass
 * through Triangle, so the winding is settled in one place. Flat faces don't share vertices, which
 * keeps the edges between them sharp.
 */
#include "roads/MeshAppender.h"

#include <cmath>

namespace sky {

uint32_t MeshAppender::Vertex(glm::vec3 position, glm::vec3 normal, glm::vec2 uv, glm::u8vec4 color) {
    mesh_.vertices.push_back({position, normal, uv, color});
    return static_cast<uint32_t>(mesh_.vertices.size() - 1);
}

void MeshAppender::Triangle(uint32_t a, uint32_t b, uint32_t c, glm::vec3 outward) {
    const glm::vec3& pa = mesh_.vertices[a].position;
    // Only the sign of the dot product below counts, so `outward` needs no unit length. Corners
    // (0,0,0), (1,0,0), (0,1,0) give the normal (0,0,1); with `outward` (0,0,1) the order becomes
    // a, c, b.
    glm::vec3 n = glm::cross(mesh_.vertices[b].position - pa, mesh_.vertices[c].position - pa);
    // The engine draws a triangle whose right-hand normal points away from the viewer.
    if (glm::dot(n, outward) > 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
}

void MeshAppender::Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, glm::vec3 outward) {
    Triangle(a, b, c, outward);
    Triangle(a, c, d, outward);
}

void MeshAppender::FlatQuad(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec3 outward,
                            glm::u8vec4 color, glm::vec2 uvScale) {
    // `outward` must not be zero, as a zero vector can't be normalised.
    glm::vec3 n = glm::normalize(outward);
    uint32_t i = Vertex(a, n, {0.0f, 0.0f}, color);
    uint32_t j = Vertex(b, n, {uvScale.x, 0.0f}, color);
    uint32_t k = Vertex(c, n, {uvScale.x, uvScale.y}, color);
    uint32_t l = Vertex(d, n, {0.0f, uvScale.y}, color);
    Quad(i, j, k, l, n);
}

void MeshAppender::Box(glm::vec3 o, glm::vec3 x, glm::vec3 y, glm::vec3 z, glm::u8vec4 color) {
    for (int axis = 0; axis < 3; ++axis) {
        glm::vec3 n = axis == 0 ? x : (axis == 1 ? y : z);
        glm::vec3 u = axis == 0 ? y : (axis == 1 ? z : x);
        glm::vec3 v = axis == 0 ? z : (axis == 1 ? x : y);
        for (float side : {-1.0f, 1.0f}) {
            glm::vec3 c = o + n * side;
            // The uv scale is the full side length, so a texture keeps its size on boxes of
            // different sizes.
            FlatQuad(c - u - v, c + u - v, c + u + v, c - u + v, n * side, color,
                     {2.0f * glm::length(u), 2.0f * glm::length(v)});
        }
    }
}

void MeshAppender::Prism(glm::vec3 a, glm::vec3 b, float radius, int sides, glm::u8vec4 color) {
    glm::vec3 axis = b - a;
    float len = glm::length(axis);
    if (len < 1e-6f || sides < 3) return;
    axis /= len;
    // An upright axis crossed with up would leave almost nothing to normalise, so a sideways
    // helper takes over there.
    glm::vec3 helper = std::abs(axis.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    glm::vec3 u = glm::normalize(glm::cross(helper, axis)), v = glm::cross(axis, u);
    const float step = 6.28318530718f / sides;
    uint32_t first = static_cast<uint32_t>(mesh_.vertices.size());
    // The first pair of vertices is repeated at the end, so uv runs on to the full circumference
    // instead of jumping back to 0: 6 sides make 14 vertices here.
    for (int i = 0; i <= sides; ++i) {
        glm::vec3 n = u * std::cos(step * i) + v * std::sin(step * i);
        float around = static_cast<float>(i) / sides * 6.28318530718f * radius;
        Vertex(a + n * radius, n, {around, 0.0f}, color);
        Vertex(b + n * radius, n, {around, len}, color);
    }
    for (int i = 0; i < sides; ++i) {
        uint32_t k = first + 2 * i;
        glm::vec3 mid = u * std::cos(step * (i + 0.5f)) + v * std::sin(step * (i + 0.5f));
        Quad(k, k + 2, k + 3, k + 1, mid);
    }
    // The caps need vertices of their own because their normals lie along the axis.
    for (int end = 0; end < 2; ++end) {
        glm::vec3 n = end ? axis : -axis;
        glm::vec3 centre = end ? b : a;
        uint32_t c = Vertex(centre, n, {0.0f, 0.0f}, color);
        uint32_t ring = static_cast<uint32_t>(mesh_.vertices.size());
        for (int i = 0; i < sides; ++i) {
            glm::vec3 r = u * std::cos(step * i) + v * std::sin(step * i);
            Vertex(centre + r * radius, n, {0.0f, 0.0f}, color);
        }
        for (int i = 0; i < sides; ++i) Triangle(c, ring + i, ring + (i + 1) % sides, n);
    }
}

}  // namespace sky
