#include "engine/render/RenderGather.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RainEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/TextureLibrary.h"

namespace sky {

namespace {

glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Whether the sphere touches the box a primitive fills ([-0.5, 0.5] on each axis of m). Exact for
// the rotated, scaled boxes of an ordinary hierarchy; a box sheared by a parent's uneven scale is
// tested by a sphere around its corners instead.
// Whether a thing in the box a primitive fills ([-0.5, 0.5] on each axis of m) has faded into the
// fog: drawn, it would cover less than half a pixel's worth of its own colour, its silhouette no
// more than a few pixels of fog. Far trees and rocks in the haze cost their triangles and shading for
// nothing; far hills stay, for their outline against the sky.
bool FadedIntoFog(const glm::mat4& m, glm::vec3 eye, float fogDensity, float pixelsPerUnit) {
    if (fogDensity <= 0.0f) return false;
    const glm::vec3 a0(m[0]), a1(m[1]), a2(m[2]);
    const float radius = 0.5f * std::sqrt(glm::dot(a0, a0) + glm::dot(a1, a1) + glm::dot(a2, a2));
    const float centre = glm::length(glm::vec3(m[3]) - eye);
    const float nearest = centre - radius;
    if (nearest <= 0.0f) return false;
    const float pixels = radius / centre * pixelsPerUnit;
    if (pixels > 16.0f) return false;
    const float seen = std::exp(-(nearest * fogDensity) * (nearest * fogDensity));
    return pixels * seen < 0.5f;
}

bool BoxTouchesSphere(const glm::mat4& m, glm::vec3 centre, float radius) {
    const glm::vec3 axes[3] = {glm::vec3(m[0]), glm::vec3(m[1]), glm::vec3(m[2])};
    const float len[3] = {glm::length(axes[0]), glm::length(axes[1]), glm::length(axes[2])};
    const glm::vec3 d = centre - glm::vec3(m[3]);
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (std::abs(glm::dot(axes[i], axes[j])) > 1e-3f * len[i] * len[j] + 1e-12f) {
                const float r = 0.5f * (len[0] + len[1] + len[2]) + radius;
                return glm::dot(d, d) <= r * r;
            }
    float outside2 = 0.0f;
    for (int i = 0; i < 3; ++i) {
        const float along = len[i] > 1e-12f ? glm::dot(d, axes[i]) / len[i] : 0.0f;
        const float excess = std::max(std::abs(along) - 0.5f * len[i], 0.0f);
        outside2 += excess * excess;
    }
    return outside2 <= radius * radius;
}

// How steeply a ray from the eye must fall to surely meet this plane (a primitive plane: [-0.5, 0.5]
// across x and z of m, facing +y) before the far plane, or `best` when that is steeper: only a level
// plane under the eye counts (and the whole of it, before it is cut into pieces).
float CoveringSlope(float best, const glm::mat4& m, glm::vec3 eye, float farClip) {
    const glm::vec3 ax(m[0]), up(m[1]), az(m[2]);
    const float lx = glm::length(ax), ly = glm::length(up), lz = glm::length(az);
    if (lx < 1e-6f || ly < 1e-6f || lz < 1e-6f) return best;
    if (up.y < 0.9999f * ly || std::abs(ax.y) > 1e-4f * lx || std::abs(az.y) > 1e-4f * lz ||
        std::abs(glm::dot(ax, az)) > 1e-4f * lx * lz)
        return best;
    const glm::vec3 d = eye - glm::vec3(m[3]);
    const float height = d.y;
    if (height <= 0.0f) return best;
    // The eye's distance to the nearest edge, across the plane.
    const float edge = std::min((0.5f - std::abs(glm::dot(d, ax) / lx / lx)) * lx,
                                (0.5f - std::abs(glm::dot(d, az) / lz / lz)) * lz);
    const float reach = std::min(edge, std::sqrt(std::max(farClip * farClip - height * height, 0.0f)) * 0.98f);
    if (reach <= 0.0f) return best;
    const float slope = height / reach;
    return best < 0.0f ? slope : std::min(best, slope);
}

// The neutral view used when no camera is live: a little above the origin, looking ahead.
constexpr glm::vec3 kNeutralEye{0.0f, 2.0f, -10.0f};
constexpr int kPlane = static_cast<int>(PrimitiveMesh::Plane);

}  // namespace

RenderGather::Frustum::Frustum(const glm::mat4& m) {
    glm::mat4 t = glm::transpose(m);
    planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
    for (auto& p : planes) p /= glm::length(glm::vec3(p));
}

bool RenderGather::Frustum::Sphere(glm::vec3 c, float r) const {
    for (auto& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

// Tighter than a sphere for long, flat pieces such as a cut-up ground.
bool RenderGather::Frustum::Box(const glm::mat4& m) const {
    const glm::vec3 a0(m[0]), a1(m[1]), a2(m[2]), c(m[3]);
    for (auto& p : planes) {
        const glm::vec3 n(p);
        const float r = 0.5f * (std::abs(glm::dot(n, a0)) + std::abs(glm::dot(n, a1)) + std::abs(glm::dot(n, a2)));
        if (glm::dot(n, c) + p.w < -r) return false;
    }
    return true;
}

int RenderGather::PatternId(const std::string& p) {
    if (p == "road") return 1;
    if (p == "edge") return 2;
    if (p == "checker") return 3;
    if (p == "grass") return 4;
    return 0;
}

int RenderGather::MadeMeshIndex(const std::string& name, DrawList& out) {
    auto it = meshIndex_.find(name);
    if (it == meshIndex_.end()) it = meshIndex_.emplace(name, Seen{}).first;
    if (it->second.frame != frame_) {
        it->second = {static_cast<int>(out.madeMeshes.size()), frame_};
        out.madeMeshes.push_back(name);
    }
    return DrawList::kPrimitiveMeshes + it->second.index;
}

int RenderGather::TextureIndex(const std::string& name, DrawList& out) {
    auto it = textureIndex_.find(name);
    if (it == textureIndex_.end()) it = textureIndex_.emplace(name, Seen{}).first;
    if (it->second.frame != frame_) {
        it->second = {static_cast<int>(out.textures.size()), frame_};
        out.textures.push_back(name);
    }
    return it->second.index;
}

bool RenderGather::Visible(const glm::mat4& box) const {
    return frustum_.Box(box) && !FadedIntoFog(box, eye_, fogDensity_, pixelsPerUnit_);
}

void RenderGather::Place(const DrawList::Instance& inst, const glm::mat4& box, int mesh, int pattern, int texture,
                         bool seeThrough, DrawList& out) {
    if (!Visible(box)) {
        ++out.culled;
        return;
    }
    // The per-pixel shadow lookup only where the shadow map reaches, the light loop only where a
    // spot light does.
    int lit = 0;
    for (const Spot& sp : spots_)
        if (BoxTouchesSphere(box, sp.reachCentre, sp.reachRadius)) lit = 1;
    const int shadowed = out.shadows && shadowFrustum_.Box(box) ? 1 : 0;
    out.spotLitMeshes += lit;
    out.shadowReceivers += shadowed;
    const glm::vec3 d = glm::vec3(box[3]) - out.eye;
    const DrawList::Item item{DrawList::Order(pattern, shadowed, lit, texture >= 0 ? 1 : 0), mesh, texture,
                              glm::dot(d, d), inst};
    (seeThrough ? out.seeThrough : out.solid).push_back(item);
}

bool RenderGather::PlaceCutGround(const DrawList::Instance& inst, int mesh, int pattern, DrawList& out) {
    const glm::mat4& m = inst.model;
    glm::vec2 lo(1e30f), hi(-1e30f);  // the reached area in the plane's own coordinates
    const glm::mat4 toLocal = glm::inverse(m);
    if (out.shadows) {
        // Where the rays along the sunlight through the shadow box's four edges meet the plane.
        // Sunlight along the plane reaches all of it.
        const glm::vec3 d = glm::mat3(toLocal) * out.uniforms.sunDir;
        if (std::abs(d.y) < 1e-6f) lo = glm::vec2(-1e30f), hi = glm::vec2(1e30f);
        else for (int k = 0; k < 4; ++k) {
            const glm::vec2 corner((k & 1) ? shadowRectMax_.x : shadowRectMin_.x,
                                   (k & 2) ? shadowRectMax_.y : shadowRectMin_.y);
            const glm::vec3 q = glm::vec3(toLocal * (lightToWorld_ * glm::vec4(corner, 0.0f, 1.0f)));
            const glm::vec3 hit = q - d * (q.y / d.y);
            lo = glm::min(lo, glm::vec2(hit.x, hit.z));
            hi = glm::max(hi, glm::vec2(hit.x, hit.z));
        }
    }
    const glm::vec2 axisLen(glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[2])));
    for (const Spot& sp : spots_) {
        if (!BoxTouchesSphere(m, sp.reachCentre, sp.reachRadius)) continue;
        const glm::vec3 q = glm::vec3(toLocal * glm::vec4(sp.reachCentre, 1.0f));
        const glm::vec2 half = sp.reachRadius / glm::max(axisLen, glm::vec2(1e-6f));
        lo = glm::min(lo, glm::vec2(q.x, q.z) - half);
        hi = glm::max(hi, glm::vec2(q.x, q.z) + half);
    }
    // A metre to spare around it, for the filtered shadow edge.
    const glm::vec2 margin = 1.0f / glm::max(axisLen, glm::vec2(1e-6f));
    lo = glm::clamp(lo - margin, glm::vec2(-0.5f), glm::vec2(0.5f));
    hi = glm::clamp(hi + margin, glm::vec2(-0.5f), glm::vec2(0.5f));
    const glm::vec2 size = hi - lo;
    if (!(size.x > 0.0f && size.y > 0.0f && size.x * size.y < 0.5f)) return false;
    // Up to nine pieces on one grid, so no edge ends in the middle of another; the outer ones
    // reach 5 cm into the middle piece, which looks the same there, so no seam opens.
    const float xs[4] = {-0.5f, lo.x, hi.x, 0.5f}, zs[4] = {-0.5f, lo.y, hi.y, 0.5f};
    const glm::vec2 overlap = 0.05f / glm::max(axisLen, glm::vec2(1e-6f));
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            float x0 = xs[i], x1 = xs[i + 1], z0 = zs[j], z1 = zs[j + 1];
            if (x1 - x0 <= 0.0f || z1 - z0 <= 0.0f) continue;
            if (i != 1 || j != 1) {
                if (i == 0) x1 += overlap.x;
                if (i == 2) x0 -= overlap.x;
                if (j == 0) z1 += overlap.y;
                if (j == 2) z0 -= overlap.y;
            }
            DrawList::Instance piece = inst;
            piece.model = m * glm::translate(glm::mat4(1.0f), glm::vec3((x0 + x1) * 0.5f, 0.0f, (z0 + z1) * 0.5f)) *
                          glm::scale(glm::mat4(1.0f), glm::vec3(x1 - x0, 1.0f, z1 - z0));
            Place(piece, piece.model, mesh, pattern, -1, false, out);
        }
    return true;
}

void RenderGather::GatherLights(Engine& engine, DrawList& out) {
    Light* sun = nullptr;
    spots_.clear();
    for (Light* l : engine.CachedObjectsOfType<Light>()) {
        if (!l->isActiveAndEnabled()) continue;
        if (l->type == Light::Type::Directional) {
            if (!sun) sun = l;
            continue;
        }
        glm::vec3 p = l->transform().position();
        float range = std::max(l->range, 0.01f);
        if (!frustum_.Sphere(p, range)) continue;
        glm::vec3 d = l->transform().forward();
        float cosOuter = -2.0f, cosInner = -1.0f;  // point lights: no cone
        if (l->type == Light::Type::Spot) {
            float half = glm::radians(std::clamp(l->spotAngle, 1.0f, 179.0f) * 0.5f);
            cosOuter = std::cos(half);
            cosInner = std::cos(half * 0.75f);
        }
        glm::vec3 c = Rgb(l->color) * std::max(l->intensity, 0.0f);
        // The cone's smoothstep from cosOuter to cosInner as clamp(x * scale + offset).
        const float scale = 1.0f / std::max(cosInner - cosOuter, 1e-4f);
        // A cone of up to 60 degrees each side fits in the sphere through its tip and the rim of
        // its far cap; a wider one or a point light in the sphere of its range.
        glm::vec3 reach = p;
        float reachRadius = range;
        if (cosOuter >= 0.5f) {
            reachRadius = range / (2.0f * cosOuter);
            reach = p + d * reachRadius;
        }
        spots_.push_back({glm::vec4(p, 1.0f / range), glm::vec4(d, scale), glm::vec4(c, -cosOuter * scale),
                          glm::length(p - out.eye), reach, reachRadius});
    }
    std::sort(spots_.begin(), spots_.end(), [](const Spot& a, const Spot& b) { return a.dist < b.dist; });
    if (spots_.size() > DrawList::kMaxSpots) spots_.resize(DrawList::kMaxSpots);
    out.spots = static_cast<int>(spots_.size());

    DrawList::Uniforms& fu = out.uniforms;
    fu.sunDir = glm::normalize(glm::vec3(0.4f, -0.8f, 0.45f));
    fu.sunColor = glm::vec3(0.0f);
    out.sunIntensity = 0.0f;
    out.hasSun = sun != nullptr;
    if (sun) {
        fu.sunDir = sun->transform().forward();
        out.sunIntensity = std::max(sun->intensity, 0.0f);
        fu.sunColor = Rgb(sun->color) * Rgb(out.sky.sunColor) * out.sunIntensity;
    }
    fu.spotPos = fu.spotDir = fu.spotColor = {};
    for (size_t i = 0; i < spots_.size(); ++i) {
        fu.spotPos[i] = spots_[i].pos;
        fu.spotDir[i] = spots_[i].dir;
        fu.spotColor[i] = spots_[i].color;
    }
}

void RenderGather::GatherRain(Engine& engine, const Settings& settings, double now, DrawList& out) {
    out.rain = {};
    if (!settings.canRain) return;
    RainEmitter* rain = engine.FindObjectOfType<RainEmitter>();
    if (rain && !rain->isActiveAndEnabled()) {
        rain = nullptr;
        for (RainEmitter* r : engine.CachedObjectsOfType<RainEmitter>())
            if (r->isActiveAndEnabled()) rain = r;
    }
    if (!rain) return;
    const float radius = std::clamp(rain->radius, 1.0f, 100.0f);
    const float area = 3.14159f * radius * radius;
    const int base = static_cast<int>(std::clamp(rain->density * area, 0.0f, 20000.0f));
    out.rain.drops = settings.quality >= 2 ? base * 2 : settings.quality == 1 ? base : base / 2;
    out.rain.radius = radius;
    out.rain.time = static_cast<float>(std::fmod(now, 1000.0));
    out.rain.speed = std::max(rain->fallSpeed, 0.0f);
    out.rain.length = std::max(rain->streakLength, 0.01f);
    out.rain.color = glm::mix(Rgb(out.sky.horizon), glm::vec3(0.85f), 0.5f);
}

void RenderGather::Gather(Engine& engine, const Settings& settings, DrawList& out) {
    ++frame_;
    const float aspect = static_cast<float>(settings.width) / static_cast<float>(std::max(settings.height, 1));
    const double now = engine.time().realtime();

    // ---- view --------------------------------------------------------------------------------
    glm::mat4 view, proj;
    glm::vec3 eye;
    glm::vec3 camForward;
    float farClip = 1000.0f;
    if (Camera* cam = Camera::Main()) {
        view = cam->View();
        proj = cam->Projection(aspect);
        eye = cam->transform().position();
        camForward = cam->transform().forward();
        farClip = cam->farClip;
    } else {
        eye = kNeutralEye;
        camForward = {0, 0, 1};
        view = glm::lookAtLH(eye, eye + camForward, glm::vec3(0, 1, 0));
        proj = glm::perspectiveLH_NO(glm::radians(60.0f), aspect, 0.3f, farClip);
    }
    const glm::mat4 viewProj = proj * view;
    frustum_ = Frustum(viewProj);
    out.view = view;
    out.viewProj = viewProj;
    out.eye = eye;

    // ---- sky and lights ----------------------------------------------------------------------
    out.sky = SkyLook{};
    float ambientIntensity = 1.0f;
    if (RenderSettings* rs = RenderSettings::Current()) {
        if (SkyMaterial* m = rs->skybox.get()) out.sky = m->Look();
        ambientIntensity = rs->ambientIntensity;
    }
    eye_ = eye;
    fogDensity_ = std::max(out.sky.fogDensity, 0.0f);
    pixelsPerUnit_ = proj[1][1] * static_cast<float>(settings.height) * 0.5f;  // of a size over its distance
    GatherLights(engine, out);
    DrawList::Uniforms& fu = out.uniforms;
    const glm::vec3 sunDir = fu.sunDir;

    // ---- shadow box --------------------------------------------------------------------------
    const int shadowSize = settings.shadowSize;
    out.shadows = shadowSize > 0 && out.hasSun && out.sunIntensity > 0.0f && settings.canShadow;
    out.shadowSize = out.shadows ? shadowSize : 0;
    out.solid.clear();
    out.seeThrough.clear();
    out.casters.clear();
    out.madeMeshes.clear();
    out.textures.clear();
    out.culled = out.spotLitMeshes = out.shadowReceivers = 0;

    const float shadowExtent = settings.shadowExtent;
    glm::vec3 flatFwd = glm::vec3(camForward.x, 0, camForward.z);
    flatFwd = glm::length(flatFwd) > 1e-3f ? glm::normalize(flatFwd) : glm::vec3(0, 0, 1);
    const glm::vec3 shadowCenter = eye + flatFwd * (shadowExtent * 0.6f);
    const glm::mat4 lightView = glm::lookAtLH(glm::vec3(0), sunDir,
                                              std::abs(sunDir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0));
    glm::mat4 lightViewProj(1.0f);
    shadowRectMin_ = shadowRectMax_ = glm::vec2(0.0f);
    if (out.shadows) {
        // Snap the shadow box to whole texels so edges do not crawl as the camera moves.
        glm::vec3 c = glm::vec3(lightView * glm::vec4(shadowCenter, 1.0f));
        float texel = 2.0f * shadowExtent / static_cast<float>(shadowSize);
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        glm::mat4 lightProj = glm::orthoLH_NO(c.x - shadowExtent, c.x + shadowExtent, c.y - shadowExtent,
                                              c.y + shadowExtent, c.z - 150.0f, c.z + 150.0f);
        shadowRectMin_ = glm::vec2(c) - shadowExtent;
        shadowRectMax_ = glm::vec2(c) + shadowExtent;
        lightViewProj = lightProj * lightView;
    }
    shadowFrustum_ = Frustum(lightViewProj);
    lightToWorld_ = glm::inverse(lightView);
    out.lightViewProj = lightViewProj;

    // ---- meshes ------------------------------------------------------------------------------
    float groundSlope = -1.0f;  // see SkyView
    const MeshLibrary& madeMeshes = engine.meshes();
    const TextureLibrary& madeTextures = engine.textures();
    for (MeshRenderer* mr : engine.CachedObjectsOfType<MeshRenderer>()) {
        if (!mr->isActiveAndEnabled()) continue;
        const glm::mat4 m = mr->transform().WorldMatrix();
        // The object's bounds as a unit cube under a matrix: the primitive's own matrix, or for a
        // made mesh its bounds' box under the object's.
        glm::mat4 box = m;
        int mesh = 0;
        if (MeshLibrary::IsMadeName(mr->mesh)) {
            const MeshLibrary::Entry* e = madeMeshes.Find(mr->mesh);
            if (!e || e->data.indices.empty()) continue;  // not made yet, or gone with its level
            mesh = MadeMeshIndex(mr->mesh, out);
            // A flat mesh still needs a box with some depth for the frustum tests.
            const glm::vec3 size = glm::max(e->boundsMax - e->boundsMin, glm::vec3(1e-3f));
            box = m * glm::translate(glm::mat4(1.0f), (e->boundsMin + e->boundsMax) * 0.5f) *
                  glm::scale(glm::mat4(1.0f), size);
        } else {
            mesh = static_cast<int>(PrimitiveFromName(mr->mesh));
        }
        const int texture = !mr->texture.empty() && madeTextures.Find(mr->texture) ? TextureIndex(mr->texture, out) : -1;
        const bool seeThrough = mr->color.a < 1.0f;
        const int pattern = PatternId(mr->pattern);
        const DrawList::Instance inst{m, glm::vec4(mr->color.r, mr->color.g, mr->color.b, std::max(mr->color.a, 0.0f)),
                                      glm::vec4(Rgb(mr->emissive), static_cast<float>(pattern)),
                                      glm::vec4(mr->textureScale, seeThrough ? 0.0f : 1.0f, 0.0f)};
        // Glass lets the sunlight through.
        if (out.shadows && mr->castShadows && !seeThrough) {
            const float s = std::max({glm::length(glm::vec3(box[0])), glm::length(glm::vec3(box[1])),
                                      glm::length(glm::vec3(box[2]))});
            if (shadowFrustum_.Sphere(glm::vec3(box[3]), s * 0.8661f)) out.casters.push_back({mesh, inst});
        }
        if (mesh == kPlane) groundSlope = CoveringSlope(groundSlope, m, eye, farClip);
        // A wide ground would pay for shadows and lights over all of it: it is cut into the part
        // they can reach and the rest. Only patterns laid out in world space stay seamless.
        if (mesh == kPlane && (pattern == 0 || pattern == 4) && texture < 0 && !seeThrough &&
            (out.shadows || !spots_.empty()) && PlaceCutGround(inst, mesh, pattern, out))
            continue;
        Place(inst, box, mesh, pattern, texture, seeThrough, out);
    }
    // Solid things by variant, mesh and texture (one instanced draw each), and within those near
    // to far, so the depth test rejects hidden fragments before they are shaded: on a software
    // rasteriser that is most of the frame. See-through ones far to near, so each blends over
    // what is behind it.
    // The groups too go near to far, by their nearest member: the ground's chunks (a mesh each) and
    // the kinds of scenery then hide what stands behind them before it is shaded.
    groupNearest_.clear();
    for (const DrawList::Item& it : out.solid) {
        auto [at, fresh] = groupNearest_.try_emplace(GroupKey(it), it.dist2);
        if (!fresh) at->second = std::min(at->second, it.dist2);
    }
    std::sort(out.solid.begin(), out.solid.end(), [this](const DrawList::Item& a, const DrawList::Item& b) {
        if (a.order != b.order) return a.order < b.order;
        if (a.mesh != b.mesh || a.texture != b.texture) {
            const float na = groupNearest_.at(GroupKey(a)), nb = groupNearest_.at(GroupKey(b));
            if (na != nb) return na < nb;
        }
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.texture != b.texture) return a.texture < b.texture;
        return a.dist2 < b.dist2;
    });
    std::stable_sort(out.seeThrough.begin(), out.seeThrough.end(),
                     [](const DrawList::Item& a, const DrawList::Item& b) { return a.dist2 > b.dist2; });
    std::stable_sort(out.casters.begin(), out.casters.end(),
                     [](const DrawList::Caster& a, const DrawList::Caster& b) { return a.mesh < b.mesh; });

    // ---- the frame's constants ---------------------------------------------------------------
    fu.viewProj = viewProj;
    const glm::mat4 bias = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) * glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
    fu.shadowMatrix = bias * lightViewProj;
    fu.cameraPos = eye;
    const glm::vec3 amb = Rgb(out.sky.ambient) * ambientIntensity;
    fu.ambientSky = amb * 1.1f;
    fu.ambientGround = amb * 0.6f;
    fu.fogColor = Rgb(out.sky.fogColor);
    fu.fogDensity = std::max(out.sky.fogDensity, 0.0f);
    fu.shadowTexel = out.shadows ? 1.0f / static_cast<float>(shadowSize) : 0.0f;

    // The view ray through the screen centre and its change per NDC unit: points of the far plane
    // seen from the eye, which a perspective camera spreads evenly across the screen.
    const glm::mat4 inv = glm::inverse(viewProj);
    auto farPoint = [&](float x, float y) {
        glm::vec4 q = inv * glm::vec4(x, y, 1.0f, 1.0f);
        return glm::vec3(q) / q.w;
    };
    const glm::vec3 farC = farPoint(0, 0);
    SkyView& sv = out.skyView;
    sv.rayCentre = farC - eye;
    sv.rayRight = farPoint(1, 0) - farC;
    sv.rayUp = farPoint(0, 1) - farC;
    sv.sunDir = sunDir;
    sv.sunIntensity = out.hasSun ? out.sunIntensity : 1.0f;
    sv.time = static_cast<float>(std::fmod(now, 10000.0));
    sv.groundSlope = groundSlope;
    sv.lowDetail = settings.quality == 0;

    GatherRain(engine, settings, now, out);

    // Names not seen for a while go, so the lookup does not grow with every level played.
    auto prune = [&](auto& index, size_t used) {
        if (index.size() <= 4 * used + 64) return;
        for (auto it = index.begin(); it != index.end();)
            it = it->second.frame == frame_ ? std::next(it) : index.erase(it);
    };
    prune(meshIndex_, out.madeMeshes.size());
    prune(textureIndex_, out.textures.size());
}

}  // namespace sky
