#include "engine/render/SkyPass.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/Log.h"
#include "engine/render/GlUtil.h"

namespace sky {

namespace {

// The grid's cells; STORM selects the cloud deck. The gradient and the sun's wide halo change
// slowly across the sky, so they are worked out at the corners and interpolated. The view ray is
// affine across the screen, so the corners hand it over ready to normalise.
const char* kSkyVs = R"(
uniform vec3 uRayCentre;
uniform vec3 uRayRight;  // added per NDC unit of x
uniform vec3 uRayUp;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunColor;
uniform vec3 uSunDir;
uniform float uSunIntensity;
out vec3 vDir;
out vec3 vSky;
const ivec2 kCorner[6] = ivec2[6](ivec2(0, 0), ivec2(1, 0), ivec2(1, 1), ivec2(0, 0), ivec2(1, 1), ivec2(0, 1));
void main() {
    int cell = gl_VertexID / 6;
    ivec2 at = ivec2(cell % SKY_COLUMNS, cell / SKY_COLUMNS) + kCorner[gl_VertexID % 6];
    vec2 p = vec2(at) / vec2(SKY_COLUMNS, SKY_ROWS) * 2.0 - 1.0;
    vDir = uRayCentre + p.x * uRayRight + p.y * uRayUp;
    vec3 dir = normalize(vDir);
    float y = dir.y;
    vec3 col = y >= 0.0 ? mix(uHorizon, uZenith, sqrt(clamp(y, 0.0, 1.0)))
                        : mix(uHorizon, uGround, clamp(-y * 6.0, 0.0, 1.0));
#ifndef STORM
    float c = max(dot(dir, -uSunDir), 0.0);
    float c4 = c * c;
    c4 *= c4;
    col += uSunColor * (c4 * c4 * c4 * 0.25 * min(uSunIntensity, 1.5));  // halo: c^12
#endif
    vSky = col;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// SUN_DISC: the cell is near the sun. COVERED: the world covers every sample of the cell, which
// is only resolved. COMPOSITE: the world is multisampled and resolved here; the world target was
// cleared transparent, so the averaged samples carry coverage in alpha and the sky shows through
// silhouettes exactly where it belongs.
const char* kSkyFs = R"(
in vec3 vDir;
in vec3 vSky;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uSunColor;
uniform vec3 uSunDir;
uniform float uSunIntensity;
uniform float uTime;
#ifdef COMPOSITE
uniform sampler2DMS uWorld;
uniform int uSamples;
#endif
out vec4 oColor;
vec3 Sky() {
    vec3 col = vSky;
#ifdef STORM
    // Low, heavy cloud: the sun's intensity lights it, so lightning flashes show in the sky.
    vec3 dir = normalize(vDir);
    float y = dir.y;
    vec2 uv = dir.xz / max(y + 0.15, 0.01) * 1.5 + vec2(uTime * 0.03, uTime * 0.01);
#if CLOUD_OCTAVES == 2
    float c = (Noise(uv) * 0.55 + Noise(uv * 2.3) * 0.3) / 0.85;
#else
    float c = Noise(uv) * 0.55 + Noise(uv * 2.3) * 0.3 + Noise(uv * 5.1) * 0.15;
#endif
    vec3 cloud = mix(uZenith * 0.6, uHorizon, c) * (0.55 + 0.45 * clamp(uSunIntensity, 0.0, 2.0));
    col = mix(col, cloud, smoothstep(-0.05, 0.12, y));
#elif SUN_DISC
    // c^900 near the sun, where it shows, as one exponential.
    float disc = exp2(-1298.0 * (1.0 - max(dot(normalize(vDir), -uSunDir), 0.0)));
    col += uSunColor * (disc * 4.0 * min(uSunIntensity, 1.5));
#endif
    return col;
}
void main() {
#ifdef COMPOSITE
    ivec2 at = ivec2(gl_FragCoord.xy);
    vec4 world = vec4(0.0);
    for (int i = 0; i < uSamples; ++i) world += texelFetch(uWorld, at, i);
    world /= float(uSamples);
#if COVERED
    oColor = vec4(world.rgb, 1.0);
#else
    oColor = vec4(world.rgb + Sky() * (1.0 - world.a), 1.0);
#endif
#else
    oColor = vec4(Sky(), 1.0);
#endif
}
)";

// The disc term above falls below half an 8-bit step (1/512 at the brightest sun) beyond this
// angle from the sun: exp2(-1298 (1 - cos a)) * 4 * 1.5 < 1 / 512.
const float kDiscCos = 1.0f - std::log2(4.0f * 1.5f * 512.0f) / 1298.0f;

glm::vec3 Ray(const SkyView& v, float x, float y) { return v.rayCentre + x * v.rayRight + y * v.rayUp; }

}  // namespace

SkyPass::Cells SkyPass::Classify(const SkyView& view, bool storm) {
    constexpr int kCornersX = kColumns + 1, kCornersY = kRows + 1;
    std::array<glm::vec3, kCornersX * kCornersY> rays;
    std::array<bool, kCornersX * kCornersY> grounded{};
    const float k = view.groundSlope;
    for (int j = 0; j < kCornersY; ++j)
        for (int i = 0; i < kCornersX; ++i) {
            const glm::vec3 d = glm::normalize(Ray(view, static_cast<float>(i) / kColumns * 2.0f - 1.0f,
                                                   static_cast<float>(j) / kRows * 2.0f - 1.0f));
            rays[static_cast<size_t>(j * kCornersX + i)] = d;
            // Below the slope with a little to spare. The rays meeting the ground fill a convex
            // cone, so a cell whose four corners are in it lies in it whole.
            grounded[static_cast<size_t>(j * kCornersX + i)] =
                k >= 0.0f && d.y + k * std::hypot(d.x, d.z) < -1e-3f;
        }
    const bool sunny = !storm && view.sunIntensity > 0.0f;
    const glm::vec3 toSun = -glm::normalize(view.sunDir);
    const float discAngle = std::acos(kDiscCos);
    Cells cells;
    for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
            const size_t c00 = static_cast<size_t>(j * kCornersX + i), c10 = c00 + 1, c01 = c00 + kCornersX,
                         c11 = c01 + 1;
            std::vector<uint16_t>* list = &cells.plain;
            if (grounded[c00] && grounded[c10] && grounded[c01] && grounded[c11]) {
                list = &cells.covered;
            } else if (sunny) {
                // Near the sun when the disc's angle and the cell's own angular radius together
                // reach it from the cell's centre ray.
                const glm::vec3 centre = glm::normalize(Ray(view, (static_cast<float>(i) + 0.5f) / kColumns * 2.0f - 1.0f,
                                                            (static_cast<float>(j) + 0.5f) / kRows * 2.0f - 1.0f));
                float cosR = 1.0f;
                for (size_t c : {c00, c10, c01, c11}) cosR = std::min(cosR, glm::dot(centre, rays[c]));
                const float reach = discAngle + std::acos(std::clamp(cosR, -1.0f, 1.0f));
                if (reach >= 3.14159f || glm::dot(centre, toSun) > std::cos(reach)) list = &cells.sun;
            }
            const uint16_t first = static_cast<uint16_t>((j * kColumns + i) * 6);
            for (uint16_t v = 0; v < 6; ++v) list->push_back(static_cast<uint16_t>(first + v));
        }
    return cells;
}

SkyPass::~SkyPass() {
    for (GLuint p : programs_)
        if (p) glDeleteProgram(p);
    if (indexBuffer_) glDeleteBuffers(1, &indexBuffer_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
}

size_t SkyPass::Slot(bool composite, bool storm, bool lowDetail, Part part) {
    lowDetail = lowDetail && storm;  // only the clouds have a plainer form
    return static_cast<size_t>((((composite ? 2 : 0) + (storm ? 1 : 0)) * 2 + (lowDetail ? 1 : 0)) * kParts + part);
}

GLuint SkyPass::Program(bool composite, bool storm, bool lowDetail, Part part) {
    const size_t slot = Slot(composite, storm, lowDetail, part);
    lowDetail = lowDetail && storm;
    if (programs_[slot] || failed_[slot]) return programs_[slot];
    std::string head = "#version 330 core\n#define SKY_COLUMNS " + std::to_string(kColumns) +
                       "\n#define SKY_ROWS " + std::to_string(kRows) + "\n#define SUN_DISC " +
                       (part == kSun ? "1" : "0") + "\n#define COVERED " + (part == kCovered ? "1" : "0") +
                       "\n#define CLOUD_OCTAVES " + (lowDetail ? "2" : "3") + "\n";
    if (composite) head += "#define COMPOSITE\n";
    if (storm) head += "#define STORM\n";
    const std::string vs = head + kSkyVs, fs = head + gl::kNoiseGlsl + kSkyFs;
    std::string why;
    programs_[slot] = gl::BuildProgram("sky", vs.c_str(), fs.c_str(), &why);
    if (!programs_[slot]) {
        Log("sky shader: " + why);
        failed_[slot] = true;
    }
    return programs_[slot];
}

void SkyPass::Draw(const SkyLook& look, const SkyView& view, GLuint worldTexture, int samples) {
    drawCalls_ = 0;
    const bool composite = worldTexture != 0;
    Cells cells;
    if (sortCells) {
        cells = Classify(view, look.storm);
    } else {
        SkyView plain = view;
        plain.groundSlope = -1.0f;
        cells = Classify(plain, look.storm);
        cells.sun.insert(cells.sun.end(), cells.plain.begin(), cells.plain.end());
        cells.plain.clear();
    }
    cellCounts_ = {static_cast<int>(cells.covered.size() / 6), static_cast<int>(cells.plain.size() / 6),
                   static_cast<int>(cells.sun.size() / 6)};
    // Without a world to resolve, the covered cells are simply left out.
    if (!composite) cells.covered.clear();
    std::vector<uint16_t> indices;
    indices.reserve(cells.covered.size() + cells.plain.size() + cells.sun.size() + 3);
    for (auto* list : {&cells.covered, &cells.plain, &cells.sun}) indices.insert(indices.end(), list->begin(), list->end());
    // A triangle with no area: a part with no cells this frame still has its shader built for
    // this state, so the frame the sun comes into view does not stall on the driver's compiler.
    const size_t nothing = indices.size();
    indices.insert(indices.end(), {0, 0, 0});
    if (!vao_) {
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &indexBuffer_);
    }
    glBindVertexArray(vao_);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)), indices.data(),
                 GL_STREAM_DRAW);

    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    if (composite) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, worldTexture);
    }
    const glm::vec3 z = gl::Rgb(look.zenith), h = gl::Rgb(look.horizon), g = gl::Rgb(look.ground),
                    sc = gl::Rgb(look.sunColor);
    size_t first = 0;
    for (Part part : {kCovered, kPlain, kSun}) {
        if (part == kCovered && !composite) continue;
        const size_t count = part == kCovered ? cells.covered.size() : part == kPlain ? cells.plain.size() : cells.sun.size();
        const size_t slot = Slot(composite, look.storm, view.lowDetail, part);
        const size_t at = count ? first : nothing;
        first += count;
        if (count == 0 && warmed_[slot]) continue;
        const GLuint prog = Program(composite, look.storm, view.lowDetail, part);
        if (!prog) continue;
        glUseProgram(prog);
        glUniform3fv(gl::Uniform(prog, "uRayCentre"), 1, glm::value_ptr(view.rayCentre));
        glUniform3fv(gl::Uniform(prog, "uRayRight"), 1, glm::value_ptr(view.rayRight));
        glUniform3fv(gl::Uniform(prog, "uRayUp"), 1, glm::value_ptr(view.rayUp));
        glUniform3fv(gl::Uniform(prog, "uZenith"), 1, glm::value_ptr(z));
        glUniform3fv(gl::Uniform(prog, "uHorizon"), 1, glm::value_ptr(h));
        glUniform3fv(gl::Uniform(prog, "uGround"), 1, glm::value_ptr(g));
        glUniform3fv(gl::Uniform(prog, "uSunColor"), 1, glm::value_ptr(sc));
        glUniform3fv(gl::Uniform(prog, "uSunDir"), 1, glm::value_ptr(view.sunDir));
        glUniform1f(gl::Uniform(prog, "uSunIntensity"), view.sunIntensity);
        glUniform1f(gl::Uniform(prog, "uTime"), view.time);
        if (composite) {
            glUniform1i(gl::Uniform(prog, "uWorld"), 0);
            glUniform1i(gl::Uniform(prog, "uSamples"), samples);
        }
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count ? count : 3), GL_UNSIGNED_SHORT,
                       reinterpret_cast<void*>(at * sizeof(uint16_t)));
        warmed_[slot] = true;
        ++drawCalls_;
    }
    if (composite) glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

}  // namespace sky
