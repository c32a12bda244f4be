#include "engine/render/GlRenderer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Log.h"
#include "engine/platform/Screen.h"
#include "engine/render/Camera.h"
#include "engine/render/GlUtil.h"
#include "engine/render/Light.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/PrimitiveMeshes.h"
#include "engine/render/RainEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/SkyMaterial.h"
#include "engine/render/SkyPass.h"
#include "engine/render/TextureLibrary.h"
#include "engine/render/UiPainter.h"

namespace sky {

namespace {

// The mesh shaders are built once per pattern, shadow filter and texturing (PATTERN, SHADOW_TAPS,
// TEXTURED and LOW_DETAIL, quality 0's plainer ground, are prepended). A software rasteriser runs both sides of every branch for each pixel, so one shader
// holding all patterns would pay for grass noise on the bus and for shadow taps at quality 0.
const char* kMeshVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iEmissive;
layout(location = 8) in vec4 iExtra;
layout(location = 9) in vec2 aUv;
layout(location = 10) in vec4 aColor;
uniform mat4 uViewProj;
uniform mat4 uShadowMatrix;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
flat out float vOpaque;
out vec3 vEmissive;
#if TEXTURED
out vec2 vUv;
#endif
#if PATTERN == 1 || PATTERN == 2 || PATTERN == 3
out vec3 vPat;
flat out vec3 vScale;
#endif
#if PATTERN == 1
flat out float vTop;  // road markings go on the upward faces only
#endif
#if SHADOW_TAPS > 0
out vec3 vShadow;
#endif
#if LOW_DETAIL
// Quality 0 lights each vertex: sun and sky depend on the normal only, which is the same over
// every face of a box, so only the rounded meshes lose a little smoothness.
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
out vec3 vLight;
#endif
void main() {
    mat4 m = mat4(iM0, iM1, iM2, iM3);
    vec3 s = vec3(length(iM0.xyz), length(iM1.xyz), length(iM2.xyz));
    vec4 w = m * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(m) * (aNormal / max(s * s, vec3(1e-8)));
#if LOW_DETAIL
    vec3 n = normalize(vNormal);
    vLight = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uSunColor * max(dot(n, -uSunDir), 0.0);
#endif
    vColor = iColor * aColor;
    vOpaque = iExtra.z;
    vEmissive = iEmissive.rgb;
#if TEXTURED
    vUv = aUv * iExtra.xy;
#endif
#if PATTERN == 1 || PATTERN == 2 || PATTERN == 3
    vPat = aPos * s;
    vScale = s;
#endif
#if PATTERN == 1
    vTop = aNormal.y;
#endif
#if SHADOW_TAPS > 0
    vec4 sp = uShadowMatrix * w;  // orthographic: w stays 1
    vShadow = sp.xyz;
#endif
    gl_Position = uViewProj * w;
}
)";

const char* kMeshFs = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec4 vColor;
flat in float vOpaque;
in vec3 vEmissive;
#if TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#if PATTERN == 1 || PATTERN == 2 || PATTERN == 3
in vec3 vPat;
flat in vec3 vScale;
#endif
#if PATTERN == 1
flat in float vTop;
#endif
#if SHADOW_TAPS > 0
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
#endif
#if LOW_DETAIL
in vec3 vLight;
#endif
uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uFogColor;
uniform float uFogDensity;
// SPOTS lights reach this mesh (a fixed count, so the loop unrolls): position and 1 / range,
// direction and the cone's scale, colour and the cone's offset (smoothstep folded to one fma).
#if SPOTS > 0
uniform vec4 uSpotPos[SPOTS];
uniform vec4 uSpotDir[SPOTS];
uniform vec4 uSpotColor[SPOTS];
#endif
out vec4 oColor;

// 1 inside [a, b], 0 outside, with a one-pixel soft edge.
float Band(float x, float a, float b) {
    float w = max(fwidth(x), 1e-4);
    return clamp(min(x - a, b - x) / w + 0.5, 0.0, 1.0);
}

vec3 Albedo(vec3 c) {
#if PATTERN == 1  // road: markings on the upward faces only
    float half_ = vScale.x * 0.5;
    float ax = abs(vPat.x);
    float edge = Band(ax, half_ - 0.45, half_ - 0.25);
    float dash = Band(ax, -1.0, 0.09) * Band(fract(vPat.z / 6.0), 0.0, 0.5);
#if LOW_DETAIL
    float grain = 0.96;
#else
    float grain = 0.92 + 0.08 * Noise(vPat.xz * 3.0);
#endif
    vec3 top = mix(c * grain, vec3(0.92), max(edge, dash * step(2.5, vScale.x)));
    return vTop < 0.5 ? c * 0.8 : top;
#elif PATTERN == 2  // edge: kerb stripes along the longer side
    float a = vScale.x > vScale.z ? vPat.x : vPat.z;
    float s = Band(fract(a * 0.5), 0.0, 0.5);
    return mix(vec3(0.95), c, s);
#elif PATTERN == 3  // checker
    vec3 q = floor(vPat + 1e-3);
    float odd = mod(q.x + q.y + q.z, 2.0);
    return mix(c, c * 0.12, odd);
#elif PATTERN == 4  // grass
#if LOW_DETAIL
    // One octave: the ground is most of the picture, and the fine one blurs away when stretched.
    float n = Noise(vWorld.xz * 0.35);
#else
    float n = Noise(vWorld.xz * 0.35) * 0.6 + Noise(vWorld.xz * 2.1) * 0.4;
#endif
    return c * (0.78 + 0.4 * n);
#else
    return c;
#endif
}

float Shadow(float ndl) {
#if SHADOW_TAPS == 0
    return 1.0;
#else
    vec3 p = vShadow;
    float bias = uShadowTexel * (1.5 + 2.0 * (1.0 - ndl));
#if SHADOW_TAPS == 1
    // The depth texture filters linearly, so one tap already blends four texels.
    float s = texture(uShadowMap, vec3(p.xy, p.z - bias));
#else
    float o = uShadowTexel * 0.75;
    float s = (texture(uShadowMap, vec3(p.xy + vec2(-o, -o), p.z - bias)) +
               texture(uShadowMap, vec3(p.xy + vec2(o, -o), p.z - bias)) +
               texture(uShadowMap, vec3(p.xy + vec2(-o, o), p.z - bias)) +
               texture(uShadowMap, vec3(p.xy + vec2(o, o), p.z - bias))) * 0.25;
#endif
    bool outside = ndl <= 0.0 || p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0;
    return outside ? 1.0 : s;
#endif
}

void main() {
    vec4 paint = vColor;
#if TEXTURED
    paint *= texture(uTexture, vUv);
#endif
    vec3 albedo = Albedo(paint.rgb);
    vec3 toEye = uCameraPos - vWorld;
    float dist2 = dot(toEye, toEye);
#if !LOW_DETAIL || SPOTS > 0
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
#endif
#if LOW_DETAIL
    vec3 light = vLight;
    vec3 col = vEmissive;
#else
    vec3 toSun = -uSunDir;
    float ndl = max(dot(n, toSun), 0.0);
    float sh = Shadow(ndl);
    vec3 viewDir = toEye * inversesqrt(max(dist2, 1e-8));
    vec3 light = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) + uSunColor * ndl * sh;
    // x^40 as one exponential: exact at the highlight's peak, where it shows.
    float spec = exp2(-57.7 * (1.0 - max(dot(n, normalize(toSun + viewDir)), 0.0))) * 0.25 * sh;
    vec3 col = uSunColor * spec + vEmissive;
#endif
#if SPOTS > 0
    for (int i = 0; i < SPOTS; ++i) {
        vec3 l = uSpotPos[i].xyz - vWorld;
        float inv = inversesqrt(max(dot(l, l), 1e-8));
        l *= inv;
        float fall = clamp(1.0 - uSpotPos[i].w / inv, 0.0, 1.0);
        float t = clamp(dot(-l, uSpotDir[i].xyz) * uSpotDir[i].w + uSpotColor[i].w, 0.0, 1.0);
        light += uSpotColor[i].rgb * (max(dot(n, l), 0.0) * fall * fall * (t * t * (3.0 - 2.0 * t)));
    }
#endif
    col += albedo * light;
    // Exponential-squared fog needs the squared distance only.
    // Solid things cover the sky behind them whatever their paint's alpha; see-through ones let
    // their alpha through (the world target composes it over the sky).
    oColor = vec4(mix(uFogColor, col, exp(-uFogDensity * uFogDensity * dist2)), max(paint.a, vOpaque));
}
)";

const char* kDepthVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec4 iM0;
layout(location = 3) in vec4 iM1;
layout(location = 4) in vec4 iM2;
layout(location = 5) in vec4 iM3;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * (mat4(iM0, iM1, iM2, iM3) * vec4(aPos, 1.0)); }
)";

const char* kDepthFs = R"(#version 330 core
void main() {}
)";

// Drops sit in a world-fixed lattice that wraps around the camera, so the rain does not slide
// along when the camera moves, yet never runs out.
const char* kRainVs = R"(#version 330 core
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform float uRadius;
uniform float uTime;
uniform float uSpeed;
uniform float uLength;
out float vFade;
float Hash(float n) { return fract(sin(n) * 43758.5453); }
void main() {
    int drop = gl_VertexID >> 1;
    float id = float(drop);
    vec3 r = vec3(Hash(id * 1.31 + 0.1), Hash(id * 2.17 + 3.7), Hash(id * 0.73 + 9.2));
    float box = uRadius * 2.0;
    vec2 xz = uCameraPos.xz + (fract(r.xy - uCameraPos.xz / box) - 0.5) * box;
    float fall = fract(r.z + uTime * uSpeed / box);
    float y = uCameraPos.y + uRadius * 0.6 - fall * box * 0.8;
    vec3 p = vec3(xz.x, y, xz.y);
    if ((gl_VertexID & 1) == 1) p += vec3(0.08, 1.0, 0.04) * uLength;
    vFade = 1.0 - clamp(length(xz - uCameraPos.xz) / uRadius, 0.0, 1.0);
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

const char* kRainFs = R"(#version 330 core
in float vFade;
uniform vec3 uColor;
out vec4 oColor;
void main() { oColor = vec4(uColor, 0.45 * vFade); }
)";

// Edge smoothing after the picture is drawn (quality 1): where the luma changes sharply, blend
// along the edge's direction, found from the four diagonal neighbours; flat areas keep their pixel.
// Two bilinear taps along the edge, and two more further out unless they step past the local
// range of luma (which would blur across a line rather than along it). The source may be smaller
// than the window (the world drawn at a lower resolution): its texels are what the taps step by,
// and the bilinear reads scale it up.
const char* kEdgeVs = R"(#version 330 core
uniform float uScale;  // 0 collapses the triangle: built and not drawn
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4((p * 2.0 - 1.0) * uScale, 0.0, 1.0);
}
)";

const char* kEdgeFs = R"(#version 330 core
uniform sampler2D uScene;
uniform vec2 uTexel;     // of the source
uniform vec2 uInvOut;    // one over the size drawn into
out vec4 oColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    vec2 uv = gl_FragCoord.xy * uInvOut;
    vec3 m = texture(uScene, uv).rgb;
    // Each diagonal tap halfway between texels averages four of them.
    float nw = Luma(texture(uScene, uv + vec2(-0.5, 0.5) * uTexel).rgb);
    float ne = Luma(texture(uScene, uv + vec2(0.5, 0.5) * uTexel).rgb);
    float sw = Luma(texture(uScene, uv + vec2(-0.5, -0.5) * uTexel).rgb);
    float se = Luma(texture(uScene, uv + vec2(0.5, -0.5) * uTexel).rgb);
    float lm = Luma(m);
    float lo = min(lm, min(min(nw, ne), min(sw, se)));
    float hi = max(lm, max(max(nw, ne), max(sw, se)));
    vec2 dir = vec2((sw + se) - (nw + ne), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * (0.25 / 8.0), 1.0 / 128.0);
    dir = clamp(dir / (min(abs(dir.x), abs(dir.y)) + reduce), vec2(-8.0), vec2(8.0)) * uTexel;
    vec3 a = 0.5 * (texture(uScene, uv - dir * (1.0 / 6.0)).rgb + texture(uScene, uv + dir * (1.0 / 6.0)).rgb);
    vec3 b = a * 0.5 + 0.25 * (texture(uScene, uv - dir * 0.5).rgb + texture(uScene, uv + dir * 0.5).rgb);
    float lb = Luma(b);
    vec3 smoothed = (lb < lo || lb > hi) ? a : b;
    // Below the contrast that shows as a stair, the pixel stays as drawn (textures stay sharp).
    oColor = vec4(hi - lo < max(0.05, hi * 0.125) ? m : smoothed, 1.0);
}
)";

using gl::Rgb;

}  // namespace

void GlRenderer::UploadMesh(MeshGpu& m, const MeshData& data) {
    if (!m.vao) {
        glGenVertexArrays(1, &m.vao);
        glGenBuffers(1, &m.vbo);
        glGenBuffers(1, &m.ibo);
    }
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshData::Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshData::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, normal)));
    glEnableVertexAttribArray(9);
    glVertexAttribPointer(9, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, uv)));
    glEnableVertexAttribArray(10);
    glVertexAttribPointer(10, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshData::Vertex, color)));
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    m.indexCount = static_cast<GLsizei>(data.indices.size());
    // The per-object attributes point into the instance buffer at each draw (DrawMesh).
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    for (GLuint a = 2; a <= 8; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
}

void GlRenderer::FreeMesh(MeshGpu& m) {
    if (!m.vao) return;
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m = {};
}

void GlRenderer::ApplySampling(GLuint texture) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (anisotropy_ > 1.0f) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy_);
}

const GlRenderer::MeshGpu* GlRenderer::MadeMeshGpu(const std::string& name, const MeshLibrary& library) {
    const MeshLibrary::Entry* e = library.Find(name);
    if (!e || e->data.indices.empty()) return nullptr;
    auto it = madeMeshes_.find(name);
    if (it == madeMeshes_.end()) it = madeMeshes_.emplace(name, MadeMesh{}).first;
    MadeMesh& m = it->second;
    if (m.revision != e->revision) {
        // Meshes from files and generators may wind either way: the normals decide what is
        // outside, as they do for the lighting.
        MeshData oriented;
        oriented.vertices = e->data.vertices;
        oriented.indices = e->data.indices;
        OrientTriangles(oriented);
        UploadMesh(m.gpu, oriented);
        m.revision = e->revision;
    }
    return &m.gpu;
}

GLuint GlRenderer::MadeTextureGpu(const std::string& name, const TextureLibrary& library) {
    const TextureLibrary::Entry* e = library.Find(name);
    if (!e) return 0;
    auto it = madeTextures_.find(name);
    if (it == madeTextures_.end()) it = madeTextures_.emplace(name, MadeTexture{}).first;
    MadeTexture& t = it->second;
    if (t.revision != e->revision) {
        if (!t.id) glGenTextures(1, &t.id);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, t.id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // Rows from the top go in first, so uv (0, 0) is the image's top-left corner, as model
        // files expect.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, e->image.width, e->image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     e->image.rgba.data());
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        ApplySampling(t.id);
        t.revision = e->revision;
    }
    return t.id;
}

void GlRenderer::DropRemoved(const MeshLibrary& meshes, const TextureLibrary& textures) {
    for (auto it = madeMeshes_.begin(); it != madeMeshes_.end();) {
        const MeshLibrary::Entry* e = meshes.Find(it->first);
        if (e && !e->data.indices.empty()) {
            ++it;
            continue;
        }
        FreeMesh(it->second.gpu);
        it = madeMeshes_.erase(it);
    }
    for (auto it = madeTextures_.begin(); it != madeTextures_.end();) {
        if (textures.Find(it->first)) {
            ++it;
            continue;
        }
        glDeleteTextures(1, &it->second.id);
        it = madeTextures_.erase(it);
    }
}

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
    writer_.Flush();
    if (!ready_) return;
    for (auto& m : meshes_) FreeMesh(m);
    for (auto& [name, m] : madeMeshes_) FreeMesh(m.gpu);
    for (auto& [name, t] : madeTextures_) glDeleteTextures(1, &t.id);
    glDeleteBuffers(1, &instanceVbo_);
    if (warmVbo_) glDeleteBuffers(1, &warmVbo_);
    if (warmTexture_) glDeleteTextures(1, &warmTexture_);
    glDeleteVertexArrays(1, &emptyVao_);
    kept_.Free();
    for (GLuint p : {depthProgram_, rainProgram_, edgeProgram_}) glDeleteProgram(p);
    for (auto& mp : meshPrograms_)
        if (mp.id) glDeleteProgram(mp.id);
    ReleaseTargets();
    ReleaseWarmTargets();
}

void GlRenderer::ReleaseTargets() {
    EnsureTargets(0, 0, false, {0, 0});
}

FontAtlas& GlRenderer::font() { return ui_->font(); }

bool GlRenderer::Init(std::string* error) {
    glGenBuffers(1, &instanceVbo_);
    for (int k = 0; k < kMeshKinds; ++k) UploadMesh(meshes_[static_cast<size_t>(k)], BuildPrimitive(static_cast<PrimitiveMesh>(k)));
    glGenVertexArrays(1, &emptyVao_);
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples_);
#ifdef __EMSCRIPTEN__
    maxSamples_ = 0;  // WebGL 2 has no multisampled textures for the sky pass to read from
#else
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat most = 0.0f;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        // A software rasteriser pays for every extra tap: 4 keeps a road sharp to the horizon.
        anisotropy_ = std::min(most, 4.0f);
    }
#endif

    ui_ = std::make_unique<UiPainter>();
    if (!ui_->Init(error)) return false;
    ready_ = true;
    return true;
}

void GlRenderer::SetViewportSize(int width, int height) {
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

namespace {

// The bound 2D texture is read with bilinear filtering and no wrap.
void SampleLinearClamped() {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// A colour and depth target; multisampled when samples > 0. The colour is a texture either way:
// the sky pass reads a multisampled one's samples directly, the edge filter a plain one.
bool AllocateTarget(GLuint& fbo, GLuint& color, GLuint& depth, int w, int h, int samples) {
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &color);
        glGenRenderbuffers(1, &depth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    if (samples > 0) {
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, color);
        glTexImage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, samples, GL_RGBA8, w, h, GL_TRUE);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D_MULTISAMPLE, color, 0);
    } else {
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        SampleLinearClamped();
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

// A colour-only target, read with bilinear filtering.
bool AllocateColorTarget(GLuint& fbo, GLuint& color, int w, int h) {
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &color);
    }
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    SampleLinearClamped();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return ok;
}

void FreeColorTarget(GLuint& fbo, GLuint& color) {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    fbo = color = 0;
}

void FreeTarget(GLuint& fbo, GLuint& color, GLuint& depth) {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
}

// A depth texture the mesh shaders compare against (sampler2DShadow).
void AllocateShadowMap(GLuint& fbo, GLuint& tex, int size) {
    if (!fbo) {
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &tex);
    }
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    SampleLinearClamped();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
    glDrawBuffer(GL_NONE);
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void FreeShadowMap(GLuint& fbo, GLuint& tex) {
    if (!fbo) return;
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &tex);
    fbo = tex = 0;
}

}  // namespace

void GlRenderer::EnsureTargets(int samples, int shadowSize, bool post, glm::ivec2 worldSize) {
    samples = std::min(samples, maxSamples_);
    // Targets of a level no longer in use go, so switching down really gives the memory back.
    if (samples == 0 && msaaFbo_) {
        FreeTarget(msaaFbo_, msaaColor_, msaaDepth_);
        msaaW_ = msaaH_ = 0;
    }
    if (!post && postFbo_) {
        FreeTarget(postFbo_, postColor_, postDepth_);
        postW_ = postH_ = 0;
    }
    if (smoothFbo_ && (!post || worldSize != glm::ivec2(smoothW_, smoothH_))) {
        FreeColorTarget(smoothFbo_, smoothColor_);
        smoothW_ = smoothH_ = 0;
    }
    if (shadowSize == 0 && shadowFbo_) {
        FreeShadowMap(shadowFbo_, shadowTex_);
        shadowSize_ = 0;
    }
    if (samples > 0 && (samples != msaaSamples_ || msaaW_ != width_ || msaaH_ != height_)) {
        if (!AllocateTarget(msaaFbo_, msaaColor_, msaaDepth_, width_, height_, samples)) {
            Log("multisampled target unavailable; drawing without multisampling");
            FreeTarget(msaaFbo_, msaaColor_, msaaDepth_);
            maxSamples_ = 0;
            samples = 0;
        }
        msaaW_ = width_;
        msaaH_ = height_;
    }
    msaaSamples_ = samples;
    if (post && samples == 0 && (postW_ != worldSize.x || postH_ != worldSize.y)) {
        if (!AllocateTarget(postFbo_, postColor_, postDepth_, worldSize.x, worldSize.y, 0)) {
            Log("offscreen world target unavailable; drawing into the window");
            FreeTarget(postFbo_, postColor_, postDepth_);
        }
        postW_ = worldSize.x;
        postH_ = worldSize.y;
    }
    if (shadowSize > 0 && shadowSize != shadowSize_) {
        AllocateShadowMap(shadowFbo_, shadowTex_, shadowSize);
        shadowSize_ = shadowSize;
    }
}

void GlRenderer::UploadInstances(const DrawList& list) {
    upload_.clear();
    for (const DrawList::Item& d : list.solid) upload_.push_back(d.inst);
    for (const DrawList::Item& d : list.seeThrough) upload_.push_back(d.inst);
    for (const DrawList::Caster& c : list.casters) upload_.push_back(c.inst);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    size_t bytes = upload_.size() * sizeof(Instance);
    if (bytes > instanceCapacity_) {
        instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), upload_.data());
}

void GlRenderer::BuildWorldPrograms() {
    if (worldProgramsBuilt_) return;
    worldProgramsBuilt_ = true;
    MeshProgramFor(0, 0, 0, 0);  // logs its own failure
    std::string why;
    depthProgram_ = gl::BuildProgram("depth", kDepthVs, kDepthFs, &why);
    if (!depthProgram_) Log("drawing without shadows: " + why);
    rainProgram_ = gl::BuildProgram("rain", kRainVs, kRainFs, &why);
    if (!rainProgram_) Log("drawing without rain: " + why);
    particlesBuilt_ = particles_.Build(&why);
    if (!particlesBuilt_) Log("drawing without particles: " + why);
    edgeProgram_ = gl::BuildProgram("edge filter", kEdgeVs, kEdgeFs, &why);
    if (!edgeProgram_) Log("drawing without edge smoothing: " + why);
}

GlRenderer::MeshProgram* GlRenderer::MeshProgramFor(int pattern, int shadowFilter, int spots, int textured) {
    MeshProgram& mp = meshPrograms_[MeshProgramIndex(pattern, shadowFilter, spots, textured)];
    if (mp.failed) return nullptr;
    if (!mp.id) {
        static constexpr int kTaps[kShadowFilters] = {0, 1, 4, 0};
        const std::string head = "#version 330 core\n#define PATTERN " + std::to_string(pattern) +
                                 "\n#define SHADOW_TAPS " + std::to_string(kTaps[shadowFilter]) +
                                 "\n#define LOW_DETAIL " + (shadowFilter == kLowDetail ? "1" : "0") +
                                 "\n#define SPOTS " + std::to_string(spots) +
                                 "\n#define TEXTURED " + std::to_string(textured) + "\n";
        const std::string vs = head + kMeshVs, fs = head + gl::kNoiseGlsl + kMeshFs;
        std::string why;
        mp.id = gl::BuildProgram("mesh", vs.c_str(), fs.c_str(), &why);
        if (!mp.id) {
            Log("mesh shader (pattern " + std::to_string(pattern) + "): " + why);
            mp.failed = true;
            return nullptr;
        }
        auto u = [&](const char* name) { return gl::Uniform(mp.id, name); };
        mp.viewProj = u("uViewProj");
        mp.shadowMatrix = u("uShadowMatrix");
        mp.cameraPos = u("uCameraPos");
        mp.sunDir = u("uSunDir");
        mp.sunColor = u("uSunColor");
        mp.ambientSky = u("uAmbientSky");
        mp.ambientGround = u("uAmbientGround");
        mp.fogColor = u("uFogColor");
        mp.fogDensity = u("uFogDensity");
        mp.spotPos = u("uSpotPos");
        mp.spotDir = u("uSpotDir");
        mp.spotColor = u("uSpotColor");
        mp.shadowMap = u("uShadowMap");
        mp.shadowTexel = u("uShadowTexel");
        mp.texture = u("uTexture");
    }
    return &mp;
}

GlRenderer::MeshProgram* GlRenderer::UseMeshProgram(int pattern, int shadowFilter, int spots, int textured) {
    MeshProgram* found = MeshProgramFor(pattern, shadowFilter, spots, textured);
    if (!found) return nullptr;
    MeshProgram& mp = *found;
    glUseProgram(mp.id);
    if (mp.frame != frameCount_) {
        const DrawList::Uniforms& f = frameUniforms_;
        glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, glm::value_ptr(f.viewProj));
        glUniformMatrix4fv(mp.shadowMatrix, 1, GL_FALSE, glm::value_ptr(f.shadowMatrix));
        glUniform3fv(mp.cameraPos, 1, glm::value_ptr(f.cameraPos));
        glUniform3fv(mp.sunDir, 1, glm::value_ptr(f.sunDir));
        glUniform3fv(mp.sunColor, 1, glm::value_ptr(f.sunColor));
        glUniform3fv(mp.ambientSky, 1, glm::value_ptr(f.ambientSky));
        glUniform3fv(mp.ambientGround, 1, glm::value_ptr(f.ambientGround));
        glUniform3fv(mp.fogColor, 1, glm::value_ptr(f.fogColor));
        glUniform1f(mp.fogDensity, f.fogDensity);
        if (spots > 0) {
            glUniform4fv(mp.spotPos, spots, glm::value_ptr(f.spotPos[0]));
            glUniform4fv(mp.spotDir, spots, glm::value_ptr(f.spotDir[0]));
            glUniform4fv(mp.spotColor, spots, glm::value_ptr(f.spotColor[0]));
        }
        glUniform1i(mp.shadowMap, 1);
        glUniform1i(mp.texture, 0);
        glUniform1f(mp.shadowTexel, f.shadowTexel);
        mp.frame = frameCount_;
    }
    return &mp;
}

void GlRenderer::DrawMesh(const MeshGpu& m, size_t count, size_t offset) {
    glBindVertexArray(m.vao);
    const size_t at = offset * sizeof(Instance);
    for (GLuint c = 0; c < 4; ++c)
        glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              reinterpret_cast<void*>(at + c * sizeof(glm::vec4)));
    glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(at + offsetof(Instance, color)));
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          reinterpret_cast<void*>(at + offsetof(Instance, emissivePattern)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), reinterpret_cast<void*>(at + offsetof(Instance, extra)));
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
    ++stats_.drawCalls;
}

void GlRenderer::DrawItems(const std::vector<DrawList::Item>& items, size_t base, int shadowedFilter, int plainFilter,
                           int spots) {
    int current = -1;
    bool usable = false;
    GLuint bound = 0;
    for (size_t i = 0; i < items.size();) {
        const DrawList::Item& first = items[i];
        size_t j = i + 1;
        while (j < items.size() && items[j].order == first.order && items[j].mesh == first.mesh &&
               items[j].texture == first.texture)
            ++j;
        if (first.order != current) {
            current = first.order;
            usable = UseMeshProgram(DrawList::OrderPattern(current),
                                    DrawList::OrderShadowed(current) ? shadowedFilter : plainFilter,
                                    DrawList::OrderLit(current) ? spots : 0, DrawList::OrderTextured(current)) != nullptr;
        }
        const MeshGpu* mesh = meshGpu_[static_cast<size_t>(first.mesh)];
        if (usable && mesh) {
            const GLuint texture = first.texture >= 0 ? textureGpu_[static_cast<size_t>(first.texture)] : 0;
            if (texture && texture != bound) {
                glBindTexture(GL_TEXTURE_2D, texture);
                bound = texture;
            }
            DrawMesh(*mesh, j - i, base + i);
        }
        i = j;
    }
}

void GlRenderer::RenderWorld(Engine& engine, int quality) {
    BuildWorldPrograms();
    const Quality look = QualityOf(quality);
    RenderGather::Settings settings;
    settings.width = width_;
    settings.height = height_;
    settings.quality = quality;
    settings.shadowSize = look.shadowSize;
    settings.shadowExtent = look.shadowExtent;
    settings.canShadow = depthProgram_ != 0;
    settings.canRain = rainProgram_ != 0;
    gather_.Gather(engine, settings, list_);
    DrawWorld(engine, list_, quality);
}

void GlRenderer::ResolveResources(Engine& engine, const DrawList& list) {
    const MeshLibrary& madeMeshes = engine.meshes();
    const TextureLibrary& madeTextures = engine.textures();
    DropRemoved(madeMeshes, madeTextures);
    meshGpu_.clear();
    for (const MeshGpu& m : meshes_) meshGpu_.push_back(&m);
    for (const std::string& name : list.madeMeshes) meshGpu_.push_back(MadeMeshGpu(name, madeMeshes));
    textureGpu_.clear();
    for (const std::string& name : list.textures) textureGpu_.push_back(MadeTextureGpu(name, madeTextures));
}

void GlRenderer::DrawWorld(Engine& engine, const DrawList& list, int quality) {
    ResolveResources(engine, list);
    const Quality look = QualityOf(quality);
    if (quality != scaledQuality_) {
        resolution_.Restart();
        scaledQuality_ = quality;
    }
    const bool shadows = list.shadows;
    const int shadowSize = list.shadowSize;
    const SkyLook& skyDef = list.sky;
    const glm::vec3 eye = list.eye;
    stats_.spotLights = list.spots;
    stats_.culled = list.culled;
    stats_.spotLitMeshes = list.spotLitMeshes;
    stats_.shadowReceivers = list.shadowReceivers;
    stats_.meshInstances = static_cast<int>(list.solid.size() + list.seeThrough.size());
    stats_.seeThrough = static_cast<int>(list.seeThrough.size());
    stats_.shadowCasters = static_cast<int>(list.casters.size());
    UploadInstances(list);
    const size_t casterBase = list.solid.size() + list.seeThrough.size();

    // ---- shadow pass -------------------------------------------------------------------------
    // Multisampling draws every pixel; otherwise the world may be drawn at a lower resolution.
    const bool smoothEdges = look.edgeFilter && edgeFilterOn && edgeProgram_;
    const float scale = look.samples > 0 ? 1.0f : resolution_.scale();
    const glm::ivec2 worldSize(std::max(1, static_cast<int>(std::lround(width_ * scale))),
                               std::max(1, static_cast<int>(std::lround(height_ * scale))));
    EnsureTargets(look.samples, shadows ? shadowSize : 0, smoothEdges || Offscreen(look), worldSize);
    stats_.shadowMapSize = shadows ? shadowSize : 0;
    stats_.samples = msaaSamples_;
    const bool post = msaaSamples_ == 0 && postFbo_;
    stats_.edgeFilter = post && smoothEdges;
    const glm::ivec2 drawn = post ? glm::ivec2(postW_, postH_) : glm::ivec2(width_, height_);
    stats_.worldWidth = drawn.x;
    stats_.worldHeight = drawn.y;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    if (shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
        glViewport(0, 0, shadowSize, shadowSize);
        glClear(GL_DEPTH_BUFFER_BIT);
        // The map keeps the surface nearest the sun, which is a closed mesh's sunward (front) side
        // anyway; skipping the far side halves the rasterising.
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace(GL_CCW);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram_);
        glUniformMatrix4fv(gl::Uniform(depthProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(list.lightViewProj));
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        const auto& casters = list.casters;
        for (size_t i = 0; i < casters.size();) {
            size_t j = i + 1;
            while (j < casters.size() && casters[j].mesh == casters[i].mesh) ++j;
            if (const MeshGpu* mesh = meshGpu_[static_cast<size_t>(casters[i].mesh)]) DrawMesh(*mesh, j - i, casterBase + i);
            i = j;
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    // ---- main pass ---------------------------------------------------------------------------
    const bool composite = msaaSamples_ > 0;
    glBindFramebuffer(GL_FRAMEBUFFER, composite ? msaaFbo_ : post ? postFbo_ : 0);
    glViewport(0, 0, drawn.x, drawn.y);
    if (composite) glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    else glClearColor(skyDef.horizon.r, skyDef.horizon.g, skyDef.horizon.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);

    const DrawList::Uniforms& fu = list.uniforms;
    frameUniforms_ = fu;
    ++frameCount_;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    glActiveTexture(GL_TEXTURE0);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Plain meshes (the bus, buildings) first and the ground last (Order): near occluders fill the
    // depth buffer before the costly, mostly hidden patterned surfaces are shaded.
    const int spotCount = SpotVariant(list.spots);
    DrawItems(list.solid, 0, look.shadowedFilter, look.plainFilter, spotCount);

    const SkyView& skyView = list.skyView;
    auto countSky = [&] {
        stats_.drawCalls += sky_.drawCalls();
        stats_.skyCovered = sky_.cellCounts()[0];
        stats_.skyPlain = sky_.cellCounts()[1];
        stats_.skySun = sky_.cellCounts()[2];
    };
    if (!composite) {
        sky_.Draw(skyDef, skyView, 0, 0);
        countSky();
    }

    // See-through things over the solid world and, straight into the window, over the sky; into
    // the multisampled target their alpha is kept for the sky pass to compose.
    if (!list.seeThrough.empty()) {
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
        DrawItems(list.seeThrough, list.solid.size(), look.shadowedFilter, look.plainFilter, spotCount);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }

    // Smoke, sparks, spray and skid marks, lit and fogged as the meshes around them.
    if (particlesBuilt_) {
        ParticleLight pl;
        pl.light = fu.ambientSky + fu.sunColor * (0.35f + 0.45f * std::max(-fu.sunDir.y, 0.0f));
        pl.fogColor = fu.fogColor;
        pl.fogDensity = fu.fogDensity;
        const glm::mat4 toWorld = glm::inverse(list.view);
        particles_.Draw(engine, list.viewProj, eye, glm::vec3(toWorld[0]), glm::vec3(toWorld[1]), pl);
        stats_.drawCalls += particles_.drawCalls();
        stats_.particles = particles_.particles();
        stats_.skidSegments = particles_.skidSegments();
    }

    // Rain around the camera, for any live emitter.
    stats_.rainDrops = 0;
    const DrawList::Rain& rain = list.rain;
    if (rain.drops > 0) {
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        // Alpha composes too, so that over a transparent multisampled world it stays coverage.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(rainProgram_);
        glUniformMatrix4fv(gl::Uniform(rainProgram_, "uViewProj"), 1, GL_FALSE, glm::value_ptr(list.viewProj));
        glUniform3fv(gl::Uniform(rainProgram_, "uCameraPos"), 1, glm::value_ptr(eye));
        glUniform1f(gl::Uniform(rainProgram_, "uRadius"), rain.radius);
        glUniform1f(gl::Uniform(rainProgram_, "uTime"), rain.time);
        glUniform1f(gl::Uniform(rainProgram_, "uSpeed"), rain.speed);
        glUniform1f(gl::Uniform(rainProgram_, "uLength"), rain.length);
        glUniform3fv(gl::Uniform(rainProgram_, "uColor"), 1, glm::value_ptr(rain.color));
        glBindVertexArray(emptyVao_);
        glDrawArrays(GL_LINES, 0, rain.drops * 2);
        ++stats_.drawCalls;
        glDisable(GL_BLEND);
        stats_.rainDrops = rain.drops;
    }
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glBindVertexArray(0);

    if (composite) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, width_, height_);
        glDisable(GL_DEPTH_TEST);
        sky_.Draw(skyDef, skyView, msaaColor_, msaaSamples_);
        countSky();
        glEnable(GL_DEPTH_TEST);
    }
    // Drawn at a lower resolution, the world's edges are smoothed at that resolution (a quarter
    // of the pixels at half scale) and the result scaled up; at full resolution straight into the
    // window.
    const bool smallWorld = post && (postW_ != width_ || postH_ != height_);
    if (post && stats_.edgeFilter && smallWorld && !smoothFbo_) {
        if (AllocateColorTarget(smoothFbo_, smoothColor_, postW_, postH_)) {
            smoothW_ = postW_;
            smoothH_ = postH_;
        } else {
            FreeColorTarget(smoothFbo_, smoothColor_);
        }
    }
    GLuint upscaleFrom = postFbo_;
    if (post && stats_.edgeFilter) {
        const bool viaSmooth = smallWorld && smoothFbo_;
        glBindFramebuffer(GL_FRAMEBUFFER, viaSmooth ? smoothFbo_ : 0);
        const glm::ivec2 out = viaSmooth ? glm::ivec2(postW_, postH_) : glm::ivec2(width_, height_);
        glViewport(0, 0, out.x, out.y);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        DrawEdgeFilter(postColor_, postW_, postH_, 1.0f, out);
        glEnable(GL_DEPTH_TEST);
        upscaleFrom = viaSmooth ? smoothFbo_ : 0;
    }
    if (post && upscaleFrom) {
        // Scaled up as it is, filtered.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, upscaleFrom);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, postW_, postH_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT,
                          postW_ == width_ && postH_ == height_ ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glBindVertexArray(0);
}

void GlRenderer::DrawEdgeFilter(GLuint source, int width, int height, float scale, glm::ivec2 out) {
    glUseProgram(edgeProgram_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    glUniform1i(gl::Uniform(edgeProgram_, "uScene"), 0);
    glUniform2f(gl::Uniform(edgeProgram_, "uTexel"), 1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height));
    glUniform2f(gl::Uniform(edgeProgram_, "uInvOut"), 1.0f / static_cast<float>(std::max(out.x, 1)), 1.0f / static_cast<float>(std::max(out.y, 1)));
    glUniform1f(gl::Uniform(edgeProgram_, "uScale"), scale);
    glBindVertexArray(emptyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

GlRenderer::Quality GlRenderer::QualityOf(int quality) {
    if (quality <= 0) return {0, 0, 0.0f, kLowDetail, kLowDetail, false};
    // Multisampling is what a software rasteriser pays most for; the edge filter costs one pass.
    if (quality == 1) return {0, 1024, 22.5f, 1, 0, true};
    return {4, 2048, 35.0f, 2, 0, false};
}

void GlRenderer::QueueWarmUp(Engine& engine, int quality) {
    warmScene_ = engine.activeSceneName();
    warmQuality_ = quality;
    warmQueue_.clear();
    // The looks in the scene: pattern, textured, see-through.
    std::set<std::array<int, 3>> looks;
    for (MeshRenderer* mr : engine.FindObjectsOfType<MeshRenderer>(true))
        looks.insert({RenderGather::PatternId(mr->pattern), mr->texture.empty() ? 0 : 1, mr->color.a < 1.0f ? 1 : 0});
    if (looks.empty()) return;
    int lights = 0;
    for (Light* l : engine.FindObjectsOfType<Light>(true))
        if (l->type != Light::Type::Directional) ++lights;
    const Quality look = QualityOf(quality);
    const int samples = std::min(look.samples, maxSamples_);
    std::vector<int> filters = {look.shadowedFilter};
    if (look.plainFilter != look.shadowedFilter) filters.push_back(look.plainFilter);
    // What the first frames draw first; the light variants, needed once the headlights go on, last.
    std::vector<int> spotVariants = {0};
    if (lights > 0) spotVariants.push_back(SpotVariant(std::min(lights, kMaxSpots)));
    std::set<size_t> keep;
    for (int spots : spotVariants) {
        for (int filter : filters)
            for (const auto& [pattern, textured, seeThrough] : looks) {
                keep.insert(MeshProgramIndex(pattern, filter, spots, textured));
                const WarmKey key{samples, pattern, filter, spots, textured, seeThrough};
                if (!warmed_.count(key)) warmQueue_.push_back(key);
            }
    }
    DeleteMeshProgramsExcept(keep);
}

void GlRenderer::DeleteMeshProgramsExcept(const std::set<size_t>& keep) {
    const size_t plain = MeshProgramIndex(0, 0, 0, 0);
    for (size_t i = 0; i < meshPrograms_.size(); ++i) {
        MeshProgram& mp = meshPrograms_[i];
        if (!mp.id || i == plain || keep.count(i)) continue;
        glDeleteProgram(mp.id);
        mp = MeshProgram{};
    }
    // What the driver built for the deleted programs went with them.
    std::erase_if(warmed_, [&](const WarmKey& k) {
        const size_t i = MeshProgramIndex(k[1], k[2], k[3], k[4]);
        return i != plain && !keep.count(i);
    });
}

void GlRenderer::EnsureWarmTargets(const Quality& look) {
    const int samples = std::min(look.samples, maxSamples_);
    if (samples > 0 || look.edgeFilter || Offscreen(look)) {
        // Sizes that are not powers of two, like a window's: the driver's code for sampling the
        // edge filter's source depends on that.
        if (!warmFbo_ || warmSamples_ != samples) AllocateTarget(warmFbo_, warmColor_, warmDepth_, 24, 12, samples);
        warmSamples_ = samples;
    }
    if (look.shadowSize > 0 && !warmShadowFbo_) AllocateShadowMap(warmShadowFbo_, warmShadowTex_, 16);
}

void GlRenderer::ReleaseWarmTargets() {
    FreeTarget(warmFbo_, warmColor_, warmDepth_);
    FreeShadowMap(warmShadowFbo_, warmShadowTex_);
    warmSamples_ = -1;
}

void GlRenderer::WarmUpSome(int quality) {
    // Small targets of the same formats and sampling as the world pass's, and a mesh with no
    // area: the driver builds the shader for that state and nothing is drawn. The real targets
    // wait for a world to be drawn, sized to it (the menus' pages hide the world).
    const Quality look = QualityOf(quality);
    EnsureWarmTargets(look);
    if (!warmVbo_) {
        glGenBuffers(1, &warmVbo_);
        glBindBuffer(GL_ARRAY_BUFFER, warmVbo_);
        const Instance nothing{glm::mat4(0.0f), glm::vec4(0.0f), glm::vec4(0.0f), glm::vec4(0.0f)};
        glBufferData(GL_ARRAY_BUFFER, sizeof(Instance), &nothing, GL_STATIC_DRAW);
    }
    if (!warmTexture_) {
        glGenTextures(1, &warmTexture_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, warmTexture_);
        const uint8_t white[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        ApplySampling(warmTexture_);
    }
    const bool offscreen = std::min(look.samples, maxSamples_) > 0 || look.edgeFilter || Offscreen(look);
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? warmFbo_ : 0);
    glViewport(0, 0, offscreen ? 24 : width_, offscreen ? 12 : height_);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, warmShadowTex_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, warmTexture_);
    glBindBuffer(GL_ARRAY_BUFFER, warmVbo_);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Each costs the driver tens of milliseconds: a few per frame keeps the screen moving.
    for (int n = 0; n < 2 && !warmQueue_.empty(); ++n) {
        const WarmKey key = warmQueue_.front();
        warmQueue_.erase(warmQueue_.begin());
        warmed_.insert(key);
        // See-through things are drawn blended and without depth writes: the driver's variant
        // for that state differs.
        if (key[5]) glEnable(GL_BLEND);
        glDepthMask(key[5] ? GL_FALSE : GL_TRUE);
        if (UseMeshProgram(key[1], key[2], key[3], key[4])) DrawMesh(meshes_[0], 1, 0);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    glBindVertexArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (warmQueue_.empty()) {
        if (look.edgeFilter && edgeProgram_) {
            glViewport(0, 0, width_, height_);
            glDisable(GL_DEPTH_TEST);
            glDisable(GL_CULL_FACE);
            DrawEdgeFilter(warmColor_, 24, 12, 0.0f, {width_, height_});
        }
        ReleaseWarmTargets();
    }
}

void GlRenderer::Render(Engine& engine) {
    if (!ready_) return;
    // The game's first frame is the loading page, all 2D: the world's programs wait for the next
    // one, unless the world is drawn before that.
    if (rendered_) BuildWorldPrograms();
    rendered_ = true;
    const FrameStats previous = stats_;
    stats_ = {};
    drewWorld_ = false;
    const int quality = std::clamp(engine.screen().qualityLevel(), 0, 2);
    if (engine.activeSceneName() != warmScene_ || quality != warmQuality_) QueueWarmUp(engine, quality);
    if (!warmQueue_.empty()) WarmUpSome(quality);
    // The 2D layer is laid out first: when a full-screen page hides the world, it is not drawn.
    ui_->Begin(width_, height_);
    DrawCanvases(engine, *ui_);
    for (Overlay* o : engine.overlays())
        if (o && o->visible()) ui_->DrawOverlay(*o);
    ui_->End();
    stats_.worldHidden = ui_->coversWindow();
    const Camera* cam = Camera::Main();
    const double now = engine.time().realtime();
    if (stats_.worldHidden) {
        worldCache_.Forget();
        // A page that stays up gives the world's targets back; a short one keeps them.
        if (++hiddenFrames_ == kReleaseAfterHiddenFrames) ReleaseTargets();
    } else {
        hiddenFrames_ = 0;
        stats_.worldReused = worldCache_.Fresh(cam, width_, height_, quality, now);
    }
    // The world under the 2D layer: none, the kept picture of one (named by when it was drawn), or
    // a new one (0).
    uint64_t world = 0;
    if (stats_.worldHidden) world = 1;
    else if (stats_.worldReused) world = 2 + static_cast<uint64_t>(worldCache_.drawnAt() * 1e6);
    // A frame that would draw what the window already shows is not drawn, nor shown again: a
    // resting menu page costs its layout and nothing more.
    const bool same = world != 0 && world == shownWorld_ && ui_->signature() == shownUi_ && pendingShots_.empty();
    frameChanged_ = !same;
    if (same) {
        stats_ = previous;
        stats_.unchanged = true;
        stats_.targetBytes = TargetBytes();
        return;
    }
    // Over a slow backdrop, while its kept world stands in, only the part of the 2D layer that
    // changed (a shaking button) is drawn anew, into the kept last frame.
    const bool keep = !stats_.worldHidden && cam && cam->redrawsPerSecond > 0.0f;
    UiRect changed;
    const bool partial = keep && HasKeptFrame() && world != 0 && world == shownWorld_ && ui_->ChangedSinceLast(changed);
    shownWorld_ = world;
    shownUi_ = ui_->signature();
    showing_ = {};
    if (partial) {
        RedrawChanged(changed);
    } else {
        if (!stats_.worldHidden) {
            if (stats_.worldReused) {
                worldCache_.Restore();
            } else {
                RenderWorld(engine, quality);
                // Frames that also built shaders are slow for a reason of their own.
                drewWorld_ = warmQueue_.empty();
                worldCache_.Store(cam, width_, height_, quality, now);
                // The window now shows the kept picture's world.
                if (keep) shownWorld_ = 2 + static_cast<uint64_t>(worldCache_.drawnAt() * 1e6);
            }
        }
        RenderUi();
        if (keep) KeepFrame();
        else DropKeptFrame();
    }
    CaptureIfRequested();
    stats_.targetBytes = TargetBytes();
}

void GlRenderer::ReportFrameTime(double ms) {
    if (drewWorld_ && stats_.samples == 0) resolution_.Report(ms);
}

void GlRenderer::SetShowsPartOfBackBuffer(bool on) {
    showsPart_ = on;
    DropKeptFrame();
    Invalidate();
}

bool GlRenderer::HasKeptFrame() const {
    if (showsPart_) return backKept_ && backW_ == width_ && backH_ == height_;
    return keptValid_ && kept_.width() == width_ && kept_.height() == height_;
}

void GlRenderer::KeepFrame() {
    if (showsPart_) {
        // The back buffer itself stays as drawn: no copy of it is needed.
        backKept_ = true;
        backW_ = width_;
        backH_ = height_;
        showing_ = {true, 0, 0, width_, height_};
        return;
    }
    kept_.Take(width_, height_);
    keptValid_ = true;
}

void GlRenderer::DropKeptFrame() {
    kept_.Free();
    keptValid_ = false;
    backKept_ = false;
}

void GlRenderer::RedrawChanged(const UiRect& changed) {
    stats_.worldReused = true;
    stats_.partial = true;
    // Whole pixels, with one to spare around the shapes' soft edges.
    const int x0 = std::max(0, static_cast<int>(std::floor(changed.min.x)) - 1);
    const int y0 = std::max(0, static_cast<int>(std::floor(changed.min.y)) - 1);
    const int x1 = std::min(width_, static_cast<int>(std::ceil(changed.max.x)) + 1);
    const int y1 = std::min(height_, static_cast<int>(std::ceil(changed.max.y)) + 1);
    // Drawn straight into the back buffer when that is what the window keeps showing; into the
    // kept copy otherwise, which is then copied whole into the back buffer for the swap.
    const GLuint into = showsPart_ ? 0 : kept_.framebuffer();
    if (x1 > x0 && y1 > y0) {
        stats_.redrawnPixels = static_cast<int64_t>(x1 - x0) * (y1 - y0);
        // GL counts rows from the bottom.
        if (showsPart_) glDrawBuffer(GL_BACK);
        worldCache_.Restore(into, x0, height_ - y1, x1, height_ - y0);
        glBindFramebuffer(GL_FRAMEBUFFER, into);
        glViewport(0, 0, width_, height_);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        ui_->Submit(UiRect{{static_cast<float>(x0), static_cast<float>(y0)}, {static_cast<float>(x1), static_cast<float>(y1)}});
        stats_.drawCalls += ui_->drawCalls();
        stats_.uiQuads = ui_->quadCount();
    }
    if (showsPart_) {
        showing_ = {true, x0, height_ - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0)};
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, kept_.framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

int64_t GlRenderer::TargetBytes() const {
    // Colour and depth, 4 bytes each per sample; the shadow map 4 bytes a texel.
    const int64_t pixels = static_cast<int64_t>(width_) * height_;
    return (msaaFbo_ ? pixels * msaaSamples_ * 8 : 0) + (postFbo_ ? static_cast<int64_t>(postW_) * postH_ * 8 : 0) + static_cast<int64_t>(smoothW_) * smoothH_ * 4 +
           (shadowFbo_ ? static_cast<int64_t>(shadowSize_) * shadowSize_ * 4 : 0) +
           (warmFbo_ ? 24 * 12 * 8 * std::max(warmSamples_, 1) : 0) + (warmShadowFbo_ ? 16 * 16 * 4 : 0) +
           static_cast<int64_t>(kept_.width()) * kept_.height() * 4;
}

void GlRenderer::RenderUi() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width_, height_);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    ui_->Submit();
    stats_.drawCalls += ui_->drawCalls();
    stats_.uiQuads = ui_->quadCount();
}

bool GlRenderer::RequestScreenshot(const std::filesystem::path& file) {
    if (!ready_) return Renderer::RequestScreenshot(file);
    // Every request holds a copy of the frame until it is queued; a flood within one frame gets
    // the first few.
    if (pendingShots_.size() >= ScreenshotWriter::kMaxQueued) {
        Log("screenshot " + file.string() + " refused: " + std::to_string(pendingShots_.size()) +
            " are already waiting for this frame");
        return false;
    }
    pendingShots_.push_back(file);
    return true;
}

void GlRenderer::CaptureIfRequested() {
    if (pendingShots_.empty()) return;
    std::vector<uint8_t> pixels(static_cast<size_t>(width_) * height_ * 3);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
    // WebGL reads only four bytes a pixel; the writer takes three.
    std::vector<uint8_t> rgba(static_cast<size_t>(width_) * height_ * 4);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i)
        for (size_t c = 0; c < 3; ++c) pixels[3 * i + c] = rgba[4 * i + c];
#else
    glReadPixels(0, 0, width_, height_, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
#endif
    for (size_t i = 0; i < pendingShots_.size(); ++i) {
        auto copy = i + 1 == pendingShots_.size() ? std::move(pixels) : pixels;
        writer_.Enqueue(pendingShots_[i], width_, height_, std::move(copy));
    }
    pendingShots_.clear();
}

}  // namespace sky
