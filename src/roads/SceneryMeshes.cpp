/*
 * Builds coloured low-poly meshes for roadside scenery out of simple solids, fixed proportions and
 * seeded random draws. Build seeds a generator from the kind and variant, passes it with a fresh
 * Shapes to the function for that kind, and moves the finished mesh out. Every solid ends in
 * Triangle or SmoothTriangle, which settle the winding, and then in Emit, which appends the
 * vertices. Make hands a mesh to callers, MeshName gives the name it goes by, and Shape reports
 * footprint and height measured from the same meshes. Since the seed comes from kind and variant
 * alone, a mesh can be rebuilt at any time and still match its measured shape.
 */
#include "roads/SceneryMeshes.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "roads/Noise.h"

namespace sky {

namespace {

constexpr float kPi = 3.14159265f;
using glm::vec3;

// Colours are clamped before scaling, so callers may brighten past 1 (a leaf times 1.35, lit glass
// times 1.45) without wrapping a byte. The added 0.5 rounds to nearest: 0.5 becomes 127.5 + 0.5 =
// 128, and 1.0 becomes 255.5, cut to 255.
glm::u8vec4 Rgb(vec3 c) {
    vec3 v = glm::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f;
    return {static_cast<uint8_t>(v.x), static_cast<uint8_t>(v.y), static_cast<uint8_t>(v.z), 255};
}

// Low-poly solids added to one mesh. Faces are flat-shaded unless said otherwise; every triangle is
// turned to wind clockwise seen from the side its normal points to.
class Shapes {
public:
    MeshData mesh;
    // The far look: round things with a quarter of their faces, tubes with half their sides.
    bool light = false;

    // `outward` only picks the side: it needs no unit length and may be a rough direction, as long
    // as it is not square to the face. The corners may come in either order, so callers need not
    // think about winding.
    void Triangle(vec3 a, vec3 b, vec3 c, vec3 outward, vec3 color) {
        vec3 n = glm::cross(b - a, c - a);
        // Slivers and repeated points are dropped here, since normalizing a zero cross product
        // would put NaN in the normals.
        if (glm::dot(n, n) < 1e-12f) return;
        n = glm::normalize(n);
        // The cross product points to the side from which a, b, c run counter-clockwise. If that
        // is the outward side, two corners are swapped and the normal stays; if not, the order is
        // already right and the normal is turned. For (0,0,0), (1,0,0), (0,1,0) with outward +z, n
        // is +z and the corners go out as a, c, b.
        if (glm::dot(n, outward) > 0.0f) std::swap(b, c);
        else n = -n;
        Emit({a, n, color}, {b, n, color}, {c, n, color});
    }
    // A convex polygon, as a fan.
    void Face(std::initializer_list<vec3> pts, vec3 outward, vec3 color) {
        // Points must run around the rim in order, or the fan folds over itself. Five points give
        // three triangles; fewer than three give none. The copy is needed because an
        // initializer_list has no indexing.
        std::vector<vec3> p(pts);
        for (size_t i = 1; i + 1 < p.size(); ++i) Triangle(p[0], p[i], p[i + 1], outward, color);
    }
    // Both sides of a thin surface (leaves, a sign's board seen from behind).
    void TwoSided(vec3 a, vec3 b, vec3 c, vec3 color) {
        // The same triangle goes in twice with opposite outward directions, so each side gets its
        // own normal and winding and shows with back faces culled. The second side is a little
        // darker.
        vec3 n = glm::cross(b - a, c - a);
        Triangle(a, b, c, n, color);
        Triangle(a, b, c, -n, color * 0.8f);
    }
    // `half` holds half sizes and `yaw` is in radians about the vertical through the centre. A
    // negative red in `topColor` means the top takes the wall colour.
    void Box(vec3 center, vec3 half, vec3 color, float yaw = 0.0f, vec3 topColor = vec3(-1.0f)) {
        if (topColor.x < 0.0f) topColor = color;
        float cs = std::cos(yaw), sn = std::sin(yaw);
        auto P = [&](float x, float y, float z) {
            return center + vec3(x * cs + z * sn, y, -x * sn + z * cs);
        };
        // Corner i is read as bits: bit 0 picks +x, bit 1 +y, bit 2 +z, so corner 6 is (-x, +y,
        // +z). The face table below depends on this numbering.
        vec3 c[8];
        for (int i = 0; i < 8; ++i)
            c[i] = P((i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z);
        // The middle of a face minus the box's centre points out of the box at any yaw, so the
        // table needs no normals of its own.
        auto out = [&](vec3 a, vec3 b, vec3 cc, vec3 d) { return (a + b + cc + d) * 0.25f - center; };
        // Each row goes around its face's rim, as Face needs. The order of rows matters too: row 4
        // is the top and row 5 the bottom, and they are coloured by index.
        const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}, {2, 3, 7, 6}, {0, 1, 5, 4}};
        for (int f = 0; f < 6; ++f) {
            const int* q = faces[f];
            vec3 col = f == 4 ? topColor : (f == 5 ? color * 0.6f : color);
            Face({c[q[0]], c[q[1]], c[q[2]], c[q[3]]}, out(c[q[0]], c[q[1]], c[q[2]], c[q[3]]), col);
        }
    }
    // A tapered tube from `base` to `top` (radius 0 at the top makes a cone), smooth sides.
    void Frustum(vec3 base, vec3 top, float r0, float r1, int sides, vec3 c0, vec3 c1, bool caps = false) {
        // The two ends must differ, because the axis is normalized from their difference.
        vec3 axis = glm::normalize(top - base);
        // Any helper direction not parallel to the axis will do for the cross product. Up serves
        // for leaning tubes, and x takes over once the axis is nearly vertical, where crossing
        // with up would shrink toward zero.
        vec3 side = std::fabs(axis.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0);
        vec3 u = glm::normalize(glm::cross(axis, side)), w = glm::cross(axis, u);
        // Tilts the normals along the axis by the taper, so that cones are lit as slopes. A cone
        // of radius 2.4 and height 3.4 gives 0.71, leaning its normals toward the tip; a straight
        // tube gives 0.
        float slope = (r0 - r1) / std::max(glm::length(top - base), 1e-4f);
        // Half the sides, rounded up and never under three, the fewest that enclose a volume: 8
        // becomes 4, 6 becomes 3, and 4 stays at 3 rather than 2.
        if (light) sides = std::max(3, (sides + 1) / 2);
        for (int i = 0; i < sides; ++i) {
            float a0 = 2.0f * kPi * static_cast<float>(i) / static_cast<float>(sides);
            float a1 = 2.0f * kPi * static_cast<float>(i + 1) / static_cast<float>(sides);
            vec3 d0 = u * std::cos(a0) + w * std::sin(a0), d1 = u * std::cos(a1) + w * std::sin(a1);
            vec3 n0 = glm::normalize(d0 + axis * slope), n1 = glm::normalize(d1 + axis * slope);
            vec3 p00 = base + d0 * r0, p10 = base + d1 * r0, p01 = top + d0 * r1, p11 = top + d1 * r1;
            SmoothTriangle({p00, n0, c0}, {p10, n1, c0}, {p01, n0, c1});
            // With a zero top radius both upper corners meet at the tip, so this second half of
            // the quad would have no area. SmoothTriangle has no check for that, so it is skipped
            // here.
            if (r1 > 0.0f) SmoothTriangle({p10, n1, c0}, {p11, n1, c1}, {p01, n0, c1});
            if (caps) {
                Triangle(base, p00, p10, -axis, c0 * 0.7f);
                if (r1 > 0.0f) Triangle(top, p01, p11, axis, c1);
            }
        }
    }
    // A lumpy ball (an icosahedron split once, pushed in and out by noise), smooth shaded, darker
    // underneath as if lit from the sky.
    void Blob(vec3 center, vec3 radii, vec3 color, uint32_t seed, float lumpiness, float underShade = 0.55f) {
        // The unit directions are worked out on first use and shared by all later blobs: 80
        // triangles for the fine ball, 20 for the coarse one.
        static const std::vector<vec3> kFine = IcoSphere(true), kCoarse = IcoSphere(false);
        const std::vector<vec3>& kSphere = light ? kCoarse : kFine;
        std::vector<vec3> pos(kSphere.size());
        for (size_t i = 0; i < kSphere.size(); ++i) {
            vec3 d = kSphere[i];
            // The bump depends only on the direction and seed, so corners repeated in neighbouring
            // triangles move by the same amount and the surface stays closed. A lumpiness of 0
            // leaves a plain ellipsoid.
            float bump = 1.0f + lumpiness * noise::Gradient(glm::vec2(d.x * 1.7f + d.y * 0.6f, d.z * 1.7f - d.y * 0.9f) + 3.0f,
                                                           seed);
            pos[i] = center + d * radii * bump;
        }
        for (size_t t = 0; t + 2 < kSphere.size(); t += 3) {
            Vert v[3];
            for (int k = 0; k < 3; ++k) {
                vec3 d = kSphere[t + static_cast<size_t>(k)];
                // Height on the ball sets the shade: straight down gives `underShade`, straight up
                // 1.05. With 0.55 underneath, a point at the side gets 0.8.
                float shade = glm::mix(underShade, 1.05f, d.y * 0.5f + 0.5f);
                // Dividing the direction by the radii gives the true normal of a stretched ball,
                // so a flattened crown is lit as flat on top. The bumps are left out of it, which
                // keeps the shading soft.
                v[k] = {pos[t + static_cast<size_t>(k)], glm::normalize(d / radii), color * shade};
            }
            SmoothTriangle(v[0], v[1], v[2]);
        }
    }

private:
    struct Vert {
        vec3 p, n, c;
    };
    // Corners are never shared: three new vertices and three running indices for each triangle.
    // That lets flat faces meet at a hard edge, each with its own normal and colour.
    void Emit(const Vert& a, const Vert& b, const Vert& c) {
        auto base = static_cast<uint32_t>(mesh.vertices.size());
        for (const Vert* v : {&a, &b, &c}) {
            MeshData::Vertex mv;
            mv.position = v->p;
            mv.normal = v->n;
            mv.color = Rgb(v->c);
            mesh.vertices.push_back(mv);
        }
        for (uint32_t k = 0; k < 3; ++k) mesh.indices.push_back(base + k);
    }
    // Takes the side from the sum of the three corner normals, so these must point out of the
    // solid. The winding comes out the same as in Triangle, while the normals are kept as given.
    void SmoothTriangle(Vert a, Vert b, Vert c) {
        vec3 face = glm::cross(b.p - a.p, c.p - a.p);
        if (glm::dot(face, a.n + b.n + c.n) > 0.0f) std::swap(b, c);
        Emit(a, b, c);
    }
    // Triangles of an icosahedron, split once or not, three unit directions each (flat list).
    static std::vector<vec3> IcoSphere(bool split) {
        // The golden ratio places the twelve corners at equal distances from their neighbours.
        const float t = (1.0f + std::sqrt(5.0f)) * 0.5f;
        std::vector<vec3> v = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                               {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
        const int f[20][3] = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8}, {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8},
                              {3, 8, 9}, {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
        std::vector<vec3> out;
        for (const auto& tri : f) {
            vec3 a = glm::normalize(v[static_cast<size_t>(tri[0])]), b = glm::normalize(v[static_cast<size_t>(tri[1])]),
                 c = glm::normalize(v[static_cast<size_t>(tri[2])]);
            vec3 ab = glm::normalize(a + b), bc = glm::normalize(b + c), ca = glm::normalize(c + a);
            if (!split) {
                for (vec3 p : {a, b, c}) out.push_back(p);
                continue;
            }
            // Four triangles from one: the three corners, then the middle. The midpoints were
            // pushed out to unit length above, so the split rounds the ball rather than just
            // cutting flat faces up.
            for (vec3 p : {a, ab, ca, ab, b, bc, ca, bc, c, ab, bc, ca}) out.push_back(p);
        }
        return out;
    }
};

// One factor for all three channels, so the colour gets lighter or darker but keeps its hue.
vec3 Jitter(noise::Random& r, vec3 c, float amount) {
    return c * (1.0f + r.Range(-amount, amount));
}

void Conifer(Shapes& s, noise::Random& r, bool snowy) {
    float scale = r.Range(0.85f, 1.15f);
    int tiers = 3 + r.Index(2);
    vec3 green = Jitter(r, vec3(0.11f, 0.27f, 0.14f), 0.15f);
    // The trunk starts below ground level so that a slope does not show a gap under it. Most of
    // the other models do the same.
    s.Frustum({0, -0.4f, 0}, {0, 2.0f * scale, 0}, 0.28f * scale, 0.18f * scale, 6, vec3(0.30f, 0.20f, 0.13f),
              vec3(0.36f, 0.25f, 0.16f));
    float y = 1.3f * scale, radius = 2.4f * scale;
    for (int k = 0; k < tiers; ++k) {
        float h = (3.4f - 0.35f * static_cast<float>(k)) * scale;
        vec3 low = green * 0.75f, high = green * 1.35f;
        if (snowy) {
            // Snow lies on the upper part of each tier: a ring part way up turns white.
            vec3 mid(0, y + h * 0.35f, 0);
            // A straight cone has 65% of its radius left at 35% of its height, so the two pieces
            // keep the outline of the single green cone. Change one of the two numbers and the
            // other must follow.
            float rm = radius * 0.65f;
            s.Frustum({0, y, 0}, mid, radius, rm, 8, low, vec3(0.80f, 0.84f, 0.88f));
            s.Frustum(mid, {0, y + h, 0}, rm, 0.0f, 8, vec3(0.90f, 0.93f, 0.97f), vec3(0.97f, 0.98f, 1.0f));
        } else {
            s.Frustum({0, y, 0}, {0, y + h, 0}, radius, 0.0f, 8, low, high);
        }
        // The next tier starts at 55% of this one's height, so tiers overlap and hide the trunk.
        // At scale 1 the first runs from 1.3 to 4.7 and the second starts at 3.17 with radius 1.78
        // instead of 2.4.
        y += h * 0.55f;
        radius *= 0.74f;
    }
}

void Broadleaf(Shapes& s, noise::Random& r, uint32_t seed) {
    float scale = r.Range(0.9f, 1.2f);
    vec3 bark(0.33f, 0.24f, 0.16f);
    float fork = 2.6f * scale;
    s.Frustum({0, -0.4f, 0}, {0, fork, 0}, 0.38f * scale, 0.3f * scale, 6, bark, bark * 1.1f);
    // Limbs from the fork up into the crown, so it reads as a tree and not a ball on a stick.
    const int limbs = 3;
    float turn = r.Range(0.0f, 2.0f * kPi);
    vec3 leaf = Jitter(r, vec3(0.20f, 0.36f, 0.12f), 0.15f);
    for (int k = 0; k < limbs; ++k) {
        // Limbs stand a third of a turn apart from a random start, which keeps the crown balanced
        // while trees differ in heading.
        float a = turn + 2.0f * kPi * static_cast<float>(k) / limbs;
        vec3 out(std::cos(a) * 2.0f * scale, fork + r.Range(1.6f, 2.4f) * scale, std::sin(a) * 2.0f * scale);
        // Starts a little below the fork, inside the trunk, so no gap shows at the joint.
        s.Frustum({0, fork - 0.2f, 0}, out, 0.22f * scale, 0.1f * scale, 4, bark, bark);
        // A crown mass at the end of each limb, a little different in shade and size.
        vec3 radii = vec3(r.Range(2.0f, 2.6f), r.Range(1.6f, 2.1f), r.Range(2.0f, 2.6f)) * scale;
        // Each mass gets its own noise seed; with a shared one they would all carry the same
        // lumps.
        s.Blob(out + vec3(0, 0.6f * scale, 0), radii, leaf * r.Range(0.85f, 1.15f), seed + 13u * static_cast<uint32_t>(k + 1),
               0.35f, 0.45f);
    }
    s.Blob({0, fork + 3.4f * scale, 0}, vec3(2.6f, 2.0f, 2.6f) * scale, leaf * 1.1f, seed, 0.3f, 0.5f);
}

void Palm(Shapes& s, noise::Random& r) {
    float scale = r.Range(0.85f, 1.15f);
    float lean = r.Range(0.6f, 1.6f) * scale;
    const int segs = 6;
    float h = 8.0f * scale;
    vec3 prev(0, -0.4f, 0);
    for (int k = 1; k <= segs; ++k) {
        float t = static_cast<float>(k) / segs;
        // The sideways shift grows with the square of the height, so the trunk leaves the ground
        // upright and bends more toward the crown: halfway up it has made a quarter of its lean.
        vec3 p(lean * t * t, h * t, 0);
        // The lower radius equals the upper radius of the segment before, so the segments meet
        // without a step, going from 0.30 at the base to 0.20 at the top.
        float ra = 0.30f - 0.1f * (t - 1.0f / segs), rb = 0.30f - 0.1f * t;
        vec3 band = (k & 1) ? vec3(0.45f, 0.36f, 0.25f) : vec3(0.38f, 0.30f, 0.21f);
        s.Frustum(prev, p, ra * scale, rb * scale, 6, band, band);
        prev = p;
    }
    vec3 top = prev;
    int fronds = 8;
    vec3 green = Jitter(r, vec3(0.20f, 0.42f, 0.14f), 0.12f);
    for (int f = 0; f < fronds; ++f) {
        // The random part is at most a fifth of the gap between fronds, 9 degrees either way of
        // 45, so fronds never change places or leave a bald side.
        float a = 2.0f * kPi * (static_cast<float>(f) + r.Range(-0.2f, 0.2f)) / static_cast<float>(fronds);
        vec3 dir(std::cos(a), 0, std::sin(a)), side(-dir.z, 0, dir.x);
        float len = r.Range(3.2f, 4.2f) * scale;
        vec3 p0 = top;
        for (int k = 1; k <= 3; ++k) {
            float t = static_cast<float>(k) / 3.0f;
            // Rises first and then droops: at scale 1 the height over the crown is about 0.01
            // after one third, -0.56 after two and -1.7 at the tip.
            vec3 p1 = top + dir * (len * t) + vec3(0, 0.9f * scale * t - 2.6f * scale * t * t, 0);
            // Half widths at both ends of the piece. w0 is the w1 of the piece before, so the
            // pieces join. At scale 1 they run 0.16, 0.52, 0.45 and 0.01: narrow at the stem,
            // widest near a third, pointed at the tip.
            float w0 = 0.55f * scale * std::sin(kPi * (t - 1.0f / 3.0f) * 0.9f + 0.3f), w1 = 0.55f * scale * std::sin(kPi * t * 0.9f + 0.3f);
            s.TwoSided(p0 - side * w0, p0 + side * w0, p1 + side * w1, green * (1.0f + 0.1f * t));
            s.TwoSided(p0 - side * w0, p1 + side * w1, p1 - side * w1, green * (1.0f + 0.1f * t));
            p0 = p1;
        }
    }
    s.Blob(top + vec3(0, -0.2f, 0), vec3(0.5f) * scale, vec3(0.35f, 0.28f, 0.15f), 5u, 0.1f);  // coconuts
}

void DeadTree(Shapes& s, noise::Random& r) {
    float scale = r.Range(0.8f, 1.2f);
    vec3 wood = Jitter(r, vec3(0.40f, 0.35f, 0.30f), 0.1f);
    float h = 6.5f * scale;
    s.Frustum({0, -0.4f, 0}, {0, h, 0}, 0.3f * scale, 0.06f * scale, 6, wood * 0.8f, wood);
    int branches = 4 + r.Index(2);
    for (int b = 0; b < branches; ++b) {
        float y = r.Range(0.35f, 0.8f) * h;
        float a = r.Range(0.0f, 2.0f * kPi);
        // Higher branches come out shorter: the last factor is 0.925 at 35% of the height and 0.7
        // at 80%.
        float len = r.Range(1.5f, 2.8f) * scale * (1.1f - y / h * 0.5f);
        vec3 from(0, y, 0), to(std::cos(a) * len, y + len * r.Range(0.5f, 1.0f), std::sin(a) * len);
        s.Frustum(from, to, 0.12f * scale, 0.03f * scale, 4, wood, wood * 1.05f);
    }
}

void Bush(Shapes& s, noise::Random& r, uint32_t seed) {
    vec3 leaf = Jitter(r, vec3(0.22f, 0.36f, 0.14f), 0.15f);
    s.Blob({0, 0.5f, 0}, vec3(1.3f, 0.95f, 1.2f) * r.Range(0.8f, 1.2f), leaf, seed, 0.3f);
    s.Blob({0.7f, 0.35f, 0.3f}, vec3(0.8f, 0.7f, 0.8f), leaf * 1.1f, seed + 3u, 0.3f);
}

void Cactus(Shapes& s, noise::Random& r) {
    float scale = r.Range(0.8f, 1.2f);
    vec3 green = Jitter(r, vec3(0.30f, 0.44f, 0.25f), 0.1f);
    float h = 4.5f * scale, rad = 0.38f * scale;
    s.Frustum({0, -0.3f, 0}, {0, h, 0}, rad, rad * 0.85f, 8, green * 0.8f, green);
    // No lumpiness and the same radius as the tube's top, so the ball closes the open end
    // smoothly. The high under-shade keeps its colour close to the stem's. The arms end in the
    // same way.
    s.Blob({0, h, 0}, vec3(rad * 0.85f), green, 3u, 0.0f, 0.9f);
    int arms = 1 + r.Index(2);
    for (int a = 0; a < arms; ++a) {
        // The first arm goes to +x and a second to -x, so two arms never grow into each other.
        float side = a == 0 ? 1.0f : -1.0f;
        float y = r.Range(1.6f, 2.6f) * scale, out = r.Range(0.9f, 1.3f) * scale;
        float up = r.Range(1.0f, 1.8f) * scale;
        vec3 elbow(side * out, y + 0.2f * scale, 0);
        s.Frustum({0, y, 0}, elbow, rad * 0.6f, rad * 0.6f, 6, green, green);
        s.Frustum(elbow - vec3(0, rad * 0.5f, 0), elbow + vec3(0, up, 0), rad * 0.62f, rad * 0.55f, 6, green * 0.9f, green);
        s.Blob(elbow + vec3(0, up, 0), vec3(rad * 0.55f), green, 4u, 0.0f, 0.9f);
    }
}

void Rock(Shapes& s, noise::Random& r, uint32_t seed) {
    vec3 radii(r.Range(1.6f, 2.6f), r.Range(1.0f, 1.8f), r.Range(1.4f, 2.4f));
    vec3 grey = Jitter(r, vec3(0.50f, 0.48f, 0.45f), 0.12f);
    // The centre sits at 0.35 of the height radius, so a good part of the rock is buried. With a
    // radius of 1.4 it spans about -0.91 to 1.89 before the bumps.
    s.Blob({0, radii.y * 0.35f, 0}, radii, grey, seed, 0.45f, 0.5f);
    s.Blob({radii.x * 0.7f, radii.y * 0.1f, radii.z * 0.3f}, radii * 0.45f, grey * 0.92f, seed + 9u, 0.4f, 0.5f);
}

// Walls with rows of windows on every side of a box standing on the ground: `floors` storeys of
// `storey` metres, a band of wall and a band of glass each, as a facade reads from afar.
void Facades(Shapes& s, vec3 center, vec3 half, int floors, float storey, vec3 wall, vec3 glass, noise::Random& r) {
    const vec3 outs[4] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}};
    for (const vec3& o : outs) {
        // A level direction along the wall, square to its outward one. With it the same code
        // serves all four sides; w is half the wall's width and d its distance from the centre.
        vec3 along = vec3(o.z, 0, -o.x);
        float w = std::fabs(o.x) > 0.0f ? half.z : half.x;
        float d = std::fabs(o.x) > 0.0f ? half.x : half.z;
        vec3 face = center + o * d;
        for (int f = 0; f < floors; ++f) {
            // The wall band takes 36% of a storey and the glass the rest: with 3.3 metres, 1.19 of
            // wall and 2.11 of glass.
            float y0 = static_cast<float>(f) * storey, ym = y0 + storey * 0.36f, y1 = y0 + storey;
            vec3 a = face - along * w, b = face + along * w;
            vec3 lit = r.Uniform() < 0.2f ? glass * 1.45f : glass;  // some floors catch the sun
            s.Face({a + vec3(0, y0, 0), b + vec3(0, y0, 0), b + vec3(0, ym, 0), a + vec3(0, ym, 0)}, o,
                   f == 0 ? wall * 0.8f : wall);
            s.Face({a + vec3(0, ym, 0), b + vec3(0, ym, 0), b + vec3(0, y1, 0), a + vec3(0, y1, 0)}, o, lit);
        }
    }
}

// A flat roof with a parapet and the plant that stands on roofs: what a driver above sees.
void Roof(Shapes& s, vec3 center, vec3 half, float top, vec3 wall, noise::Random& r) {
    vec3 roof(0.42f, 0.42f, 0.44f);
    s.Face({center + vec3(-half.x, top, -half.z), center + vec3(half.x, top, -half.z), center + vec3(half.x, top, half.z),
            center + vec3(-half.x, top, half.z)},
           {0, 1, 0}, roof * r.Range(0.85f, 1.1f));
    float p = 0.25f, ph = 0.6f;
    s.Box(center + vec3(0, top + ph * 0.5f, half.z - p), vec3(half.x, ph * 0.5f, p), wall);
    s.Box(center + vec3(0, top + ph * 0.5f, -half.z + p), vec3(half.x, ph * 0.5f, p), wall);
    s.Box(center + vec3(half.x - p, top + ph * 0.5f, 0), vec3(p, ph * 0.5f, half.z), wall);
    s.Box(center + vec3(-half.x + p, top + ph * 0.5f, 0), vec3(p, ph * 0.5f, half.z), wall);
    int plant = 1 + r.Index(3);
    for (int k = 0; k < plant; ++k) {
        vec3 size(r.Range(1.0f, 2.5f), r.Range(0.8f, 2.2f), r.Range(1.0f, 3.0f));
        // Keeps the unit clear of the parapet. With a half width of 8 and a size of 2 the centre
        // stays within 4 of the middle, so the unit's edge is at least 3 metres inside the wall.
        vec3 at(r.Range(-half.x + 2.0f + size.x, half.x - 2.0f - size.x), top + size.y * 0.5f,
                r.Range(-half.z + 2.0f + size.z, half.z - 2.0f - size.z));
        // On a roof too small for this unit the loop ends, so later, smaller ones are not tried
        // either.
        if (half.x < 4.0f + size.x || half.z < 4.0f + size.z) break;
        s.Box(center + at, size * 0.5f, vec3(0.62f, 0.62f, 0.60f), 0.0f, vec3(0.7f, 0.7f, 0.68f));
    }
    // The random draw comes first in the test, so it is used up whatever the roof's size.
    if (r.Uniform() < 0.5f && half.x > 5.0f && half.z > 5.0f) {
        vec3 tank = center + vec3(half.x * 0.4f, top, -half.z * 0.4f);
        s.Frustum(tank + vec3(0, 2.0f, 0), tank + vec3(0, 4.5f, 0), 1.3f, 1.3f, 8, vec3(0.45f, 0.33f, 0.25f),
                  vec3(0.5f, 0.37f, 0.28f), true);
        for (float dx : {-0.8f, 0.8f}) s.Box(tank + vec3(dx, 1.0f, 0), vec3(0.12f, 1.0f, 0.12f), vec3(0.3f));
    }
}

// Tower draws from these two tables with the counts 5 and 3 written out, so a colour added here is
// not picked until its count is raised as well.
const vec3 kWalls[] = {{0.78f, 0.74f, 0.66f}, {0.62f, 0.55f, 0.50f}, {0.70f, 0.70f, 0.72f}, {0.55f, 0.35f, 0.28f},
                       {0.82f, 0.80f, 0.76f}};
const vec3 kGlass[] = {{0.22f, 0.30f, 0.38f}, {0.30f, 0.40f, 0.48f}, {0.18f, 0.24f, 0.30f}};

void Tower(Shapes& s, noise::Random& r, vec3 center, vec3 half, int floors) {
    vec3 wall = kWalls[r.Index(5)], glass = kGlass[r.Index(3)];
    const float storey = 3.3f;
    Facades(s, center, half, floors, storey, wall, glass, r);
    // The roof height must be the same product Facades builds up to, or the roof would float or
    // sink into the top storey.
    Roof(s, center, half, static_cast<float>(floors) * storey, wall * 0.9f, r);
}

void House(Shapes& s, noise::Random& r) {
    vec3 wall = r.Uniform() < 0.5f ? vec3(0.85f, 0.80f, 0.68f) : vec3(0.80f, 0.66f, 0.52f);
    vec3 roof = r.Uniform() < 0.5f ? vec3(0.55f, 0.22f, 0.16f) : vec3(0.30f, 0.30f, 0.33f);
    float w = r.Range(3.5f, 5.0f), d = r.Range(4.5f, 6.5f), h = r.Range(4.5f, 6.0f), ridge = r.Range(2.0f, 3.2f);
    // The walls run from 1 metre under the ground up to h, which hides the foot on a slope.
    s.Box({0, h * 0.5f - 0.5f, 0}, {w, h * 0.5f + 0.5f, d}, wall);
    float y = h - 0.5f, o = 0.5f;
    // The roof's lower corners, pushed out by `o` on every side so the eaves overhang the walls.
    vec3 a(-w - o, y, -d - o), b(w + o, y, -d - o), c(w + o, y, d + o), e(-w - o, y, d + o);
    vec3 ra(0, y + ridge, -d - o), rb(0, y + ridge, d + o);
    s.Face({a, e, rb, ra}, {-1, 1, 0}, roof);
    s.Face({b, ra, rb, c}, {1, 1, 0}, roof * 0.9f);
    // The triangle of wall under the ridge, its tip 0.3 below the roof so that it does not poke
    // through.
    s.Face({vec3(-w, y, d), vec3(w, y, d), vec3(0, y + ridge - 0.3f, d)}, {0, 0, 1}, wall);
    s.Face({vec3(-w, y, -d), vec3(w, y, -d), vec3(0, y + ridge - 0.3f, -d)}, {0, 0, -1}, wall);
    vec3 glass(0.20f, 0.26f, 0.32f);
    for (float sz : {-1.0f, 1.0f})
        for (float x : {-w * 0.5f, w * 0.5f}) {
            // Windows stand 3 centimetres out from the wall; in the same plane the two would
            // flicker against each other.
            float z = sz * (d + 0.03f);
            s.Face({vec3(x - 0.6f, 1.2f, z), vec3(x + 0.6f, 1.2f, z), vec3(x + 0.6f, 2.4f, z), vec3(x - 0.6f, 2.4f, z)},
                   {0, 0, sz}, glass);
        }
    s.Box({w * 0.55f, y + ridge * 0.6f, d * 0.3f}, {0.4f, 1.0f, 0.4f}, vec3(0.45f, 0.30f, 0.25f));  // chimney
}

void Warehouse(Shapes& s, noise::Random& r) {
    vec3 wall = r.Uniform() < 0.5f ? vec3(0.55f, 0.60f, 0.62f) : vec3(0.62f, 0.45f, 0.32f);
    float w = r.Range(9.0f, 12.0f), d = r.Range(16.0f, 22.0f), h = r.Range(7.0f, 9.0f);
    // Corrugated sheet: alternate light and dark strips along the long walls.
    const int strips = 12;
    for (int k = 0; k < strips; ++k) {
        // A strip's far edge is worked out like the next one's near edge, so no seam opens. With d
        // at 18 a strip is 3 metres wide.
        float z0 = -d + 2.0f * d * static_cast<float>(k) / strips, z1 = -d + 2.0f * d * static_cast<float>(k + 1) / strips;
        vec3 c = (k & 1) ? wall : wall * 0.88f;
        s.Face({vec3(w, -0.5f, z0), vec3(w, -0.5f, z1), vec3(w, h, z1), vec3(w, h, z0)}, {1, 0, 0}, c);
        s.Face({vec3(-w, -0.5f, z0), vec3(-w, -0.5f, z1), vec3(-w, h, z1), vec3(-w, h, z0)}, {-1, 0, 0}, c);
    }
    for (float sz : {-1.0f, 1.0f}) {
        // One five-sided polygon takes in the end wall and its gable; it is convex, so the fan in
        // Face covers it.
        s.Face({vec3(-w, -0.5f, sz * d), vec3(w, -0.5f, sz * d), vec3(w, h, sz * d), vec3(0, h + 2.0f, sz * d), vec3(-w, h, sz * d)},
               {0, 0, sz}, wall * 0.95f);
        s.Face({vec3(-w * 0.5f, 0, sz * (d + 0.05f)), vec3(w * 0.5f, 0, sz * (d + 0.05f)), vec3(w * 0.5f, h * 0.65f, sz * (d + 0.05f)),
                vec3(-w * 0.5f, h * 0.65f, sz * (d + 0.05f))},
               {0, 0, sz}, vec3(0.35f, 0.37f, 0.40f));
    }
    vec3 roof(0.40f, 0.42f, 0.45f);
    s.Face({vec3(-w - 0.4f, h, -d - 0.4f), vec3(0, h + 2.0f, -d - 0.4f), vec3(0, h + 2.0f, d + 0.4f), vec3(-w - 0.4f, h, d + 0.4f)},
           {-0.2f, 1, 0}, roof);
    s.Face({vec3(w + 0.4f, h, -d - 0.4f), vec3(0, h + 2.0f, -d - 0.4f), vec3(0, h + 2.0f, d + 0.4f), vec3(w + 0.4f, h, d + 0.4f)},
           {0.2f, 1, 0}, roof * 0.9f);
}

void CityBlock(Shapes& s, noise::Random& r, int variant) {
    const float half = 20.0f;
    s.Box({0, -0.35f, 0}, {half, 0.5f, half}, vec3(0.60f, 0.60f, 0.58f));  // the pavement
    // Four plots, some joined; the tallest rises by variant so a level can pick what fits below it.
    float tallest = 5.0f + 4.0f * static_cast<float>(variant);
    const glm::vec2 plots[4] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (int k = 0; k < 4; ++k) {
        // Plot centres lie 10 metres out on both axes. A tower of half width 8.5 then reaches from
        // 1.5 to 18.5, so it stays off its neighbours and on the pavement.
        glm::vec2 c = plots[k] * (half * 0.5f);
        float hx = r.Range(6.0f, 8.5f), hz = r.Range(6.0f, 8.5f);
        int floors = std::max(2, static_cast<int>(tallest * r.Range(0.45f, 1.0f)));
        // One plot always gets the full height, so the variant's height does not hang on luck. The
        // random count is drawn before this either way, which leaves the later draws unchanged.
        if (k == variant % 4) floors = static_cast<int>(tallest);
        Tower(s, r, {c.x, 0, c.y}, {hx, 0, hz}, floors);
    }
}

void LampPost(Shapes& s) {
    vec3 metal(0.35f, 0.37f, 0.40f);
    s.Frustum({0, -0.3f, 0}, {0, 7.0f, 0}, 0.13f, 0.08f, 6, metal, metal);
    // The arm reaches out toward +z, so an object's yaw decides what the lamp hangs over.
    s.Frustum({0, 6.8f, 0}, {0, 7.1f, 1.6f}, 0.06f, 0.06f, 4, metal, metal);
    s.Box({0, 6.95f, 1.75f}, {0.22f, 0.1f, 0.45f}, metal, 0.0f, metal);
    // Set 1 centimetre below the underside of the lamp's box, so the pale face is not hidden in
    // it.
    s.Face({vec3(-0.2f, 6.84f, 1.35f), vec3(0.2f, 6.84f, 1.35f), vec3(0.2f, 6.84f, 2.15f), vec3(-0.2f, 6.84f, 2.15f)},
           {0, -1, 0}, vec3(1.0f, 0.95f, 0.80f));  // the lamp's glass
}

// The front looks toward +z. The variant changes the panel's colour and nothing else.
void Sign(Shapes& s, int variant) {
    const vec3 faces[] = {{0.12f, 0.32f, 0.65f}, {0.10f, 0.45f, 0.25f}, {0.85f, 0.45f, 0.10f}};
    vec3 face = faces[variant % 3], post(0.45f, 0.45f, 0.47f);
    for (float x : {-2.2f, 2.2f}) s.Box({x, 1.9f, 0}, {0.12f, 2.3f, 0.12f}, post);
    s.Box({0, 4.4f, 0}, {3.2f, 1.5f, 0.1f}, vec3(0.92f), 0.0f, vec3(0.92f));
    // A coloured panel and a few pale bars for writing, on the front.
    s.Face({vec3(-3.0f, 3.05f, 0.12f), vec3(3.0f, 3.05f, 0.12f), vec3(3.0f, 5.75f, 0.12f), vec3(-3.0f, 5.75f, 0.12f)},
           {0, 0, 1}, face);
    // The bars lie 2 centimetres in front of the panel, as the panel lies in front of the board.
    for (int k = 0; k < 3; ++k) {
        float y = 3.5f + 0.75f * static_cast<float>(k), len = k == 1 ? 2.2f : 1.6f;
        s.Face({vec3(-len, y, 0.14f), vec3(len, y, 0.14f), vec3(len, y + 0.35f, 0.14f), vec3(-len, y + 0.35f, 0.14f)},
               {0, 0, 1}, vec3(0.95f));
    }
}

void Boat(Shapes& s, noise::Random& r) {
    vec3 hull = r.Uniform() < 0.5f ? vec3(0.90f, 0.90f, 0.88f) : vec3(0.65f, 0.18f, 0.15f);
    // `l` is half the length, since the hull runs from -l to l. Height 0 is the waterline, with
    // the keel 0.7 below it and the deck 0.8 above.
    float l = r.Range(4.5f, 7.0f), w = l * 0.32f, deck = 0.8f, keel = -0.7f;
    // Sections from stern to bow, the bow a point.
    const vec3 stern[3] = {{-w, deck, -l}, {w, deck, -l}, {0, keel, -l * 0.9f}};
    const vec3 mid[3] = {{-w, deck, 0}, {w, deck, 0}, {0, keel, 0}};
    vec3 bow(0, deck + 0.2f, l);
    auto side = [&](const vec3* a, const vec3* b) {
        s.Face({a[0], b[0], b[2], a[2]}, {-1, 0, 0}, hull);
        s.Face({a[1], a[2], b[2], b[1]}, {1, 0, 0}, hull);
        s.Face({a[0], a[1], b[1], b[0]}, {0, 1, 0}, vec3(0.55f, 0.42f, 0.30f));
    };
    side(stern, mid);
    s.Face({mid[0], bow, mid[2]}, {-1, 0, 0.5f}, hull);
    s.Face({mid[1], mid[2], bow}, {1, 0, 0.5f}, hull);
    s.Face({mid[0], mid[1], bow}, {0, 1, 0}, vec3(0.55f, 0.42f, 0.30f));
    s.Face({stern[0], stern[1], stern[2]}, {0, 0, -1}, hull * 0.85f);
    s.Box({0, deck + 0.7f, -l * 0.3f}, {w * 0.7f, 0.7f, l * 0.28f}, vec3(0.92f), 0.0f, vec3(0.85f));
}

MeshData Build(SceneryKind kind, int variant, bool light = false) {
    // The variant enters the seed, so kinds whose functions take no variant still differ from one
    // to the next. Changing these factors reshapes every kind that draws from the generator.
    uint32_t seed = 977u * static_cast<uint32_t>(kind) + 131u * static_cast<uint32_t>(variant) + 7u;
    noise::Random r(seed);
    Shapes s;
    // The flag changes face counts but uses no random draws, so the far look keeps the sizes,
    // places and colours of the near one.
    s.light = light;
    switch (kind) {
        case SceneryKind::Conifer: Conifer(s, r, false); break;
        case SceneryKind::SnowyConifer: Conifer(s, r, true); break;
        case SceneryKind::Broadleaf: Broadleaf(s, r, seed); break;
        case SceneryKind::Palm: Palm(s, r); break;
        case SceneryKind::DeadTree: DeadTree(s, r); break;
        case SceneryKind::Bush: Bush(s, r, seed); break;
        case SceneryKind::Cactus: Cactus(s, r); break;
        case SceneryKind::Rock: Rock(s, r, seed); break;
        case SceneryKind::House: House(s, r); break;
        case SceneryKind::Tower: {
            float hx = r.Range(7.0f, 11.0f), hz = r.Range(7.0f, 11.0f);
            // Variant 0 has 4 to 6 storeys and variant 1 has 8 to 10, so a higher variant is
            // always the taller one.
            Tower(s, r, {0, 0, 0}, {hx, 0, hz}, 4 + 4 * variant + r.Index(3));
            s.Box({0, -0.4f, 0}, {hx + 0.2f, 0.5f, hz + 0.2f}, vec3(0.5f));  // footing on slopes
            break;
        }
        case SceneryKind::CityBlock: CityBlock(s, r, variant); break;
        case SceneryKind::Warehouse: Warehouse(s, r); break;
        case SceneryKind::LampPost: LampPost(s); break;
        case SceneryKind::Sign: Sign(s, variant); break;
        case SceneryKind::Boat: Boat(s, r); break;
        case SceneryKind::Count: break;
    }
    // The mesh is a member of a local object, which a plain return would copy; the move hands its
    // buffers over.
    return std::move(s.mesh);
}

}  // namespace

const char* SceneryMeshes::KindName(SceneryKind kind) {
    // Indexed by the kind's value, so the names must stay in the enum's order and a new kind needs
    // its name at the same place. Values past the end give "unknown".
    static const char* const kNames[] = {"conifer", "snowy-conifer", "broadleaf", "palm", "dead-tree",
                                         "bush", "cactus", "rock", "house", "tower", "city-block",
                                         "warehouse", "lamp-post", "sign", "boat"};
    auto i = static_cast<size_t>(kind);
    return i < std::size(kNames) ? kNames[i] : "unknown";
}

// The name "palm" with variant 2 gives "scenery/palm/2", and "scenery/palm/2/far" for the light
// mesh, so both looks can be kept side by side. The variant is written as given, without the
// clamping Make does.
std::string SceneryMeshes::MeshName(SceneryKind kind, int variant, bool light) {
    return std::string("scenery/") + KindName(kind) + "/" + std::to_string(variant) + (light ? "/far" : "");
}

MeshData SceneryMeshes::Make(SceneryKind kind, int variant, bool light) {
    return Build(kind, std::clamp(variant, 0, kVariants - 1), light);
}

SceneryShape SceneryMeshes::Shape(SceneryKind kind, int variant) {
    // Measured once from the meshes themselves, so spacing and clearance follow any change of shape.
    using Table = std::array<std::array<SceneryShape, kVariants>, static_cast<size_t>(SceneryKind::Count)>;
    // The first call builds every kind in every variant at full detail, so it costs far more than
    // later ones, which just read the table.
    static const Table shapes = [] {
        Table t{};
        for (size_t k = 0; k < t.size(); ++k)
            for (int v = 0; v < kVariants; ++v) {
                MeshData m = Build(static_cast<SceneryKind>(k), v);
                glm::vec3 lo, hi;
                m.Bounds(lo, hi);
                // The radius is the farthest reach from the origin along x or z, not to a corner:
                // a city block's pavement of half width 20 gives 20, though its corners lie 28.3
                // away. The height counts from y = 0, so buried parts add nothing.
                t[k][static_cast<size_t>(v)] = SceneryShape{std::max({-lo.x, hi.x, -lo.z, hi.z}), hi.y};
            }
        return t;
    }();
    auto k = static_cast<size_t>(kind);
    // A kind outside the table gets a default shape, while a variant out of range takes the
    // nearest valid one, as in Make.
    if (k >= shapes.size()) return {};
    return shapes[k][static_cast<size_t>(std::clamp(variant, 0, kVariants - 1))];
}

}  // namespace sky
