/*
 * Uploads the frame's gathered skid marks and particles and draws them over the solid meshes in at
 * most three draw calls. Build makes two programs that share one fragment shader, plus a vertex
 * array and buffer for each, and Draw does nothing until both programs exist. Draw fills the
 * batch, sets the common blend and depth state, then draws strips, blended quads and added quads
 * in that order. Both kinds of quad travel in one buffer, and the uAdded uniform together with the
 * blend function tells them apart.
 */
#include "engine/render/ParticlePass.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/GlUtil.h"

namespace sky {
namespace {

// A quad from four vertex ids (a triangle strip) around each instance's centre.
const char* kQuadVs = R"(#version 330 core
layout(location = 0) in vec4 iCentreSize;
layout(location = 1) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uRight;
uniform vec3 uUp;
uniform float uFogDensity;
out vec2 vAt;
out vec4 vColor;
out float vFog;
void main() {
    vec2 c = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1)) * 2.0 - 1.0;
    vec3 p = iCentreSize.xyz + (uRight * c.x + uUp * c.y) * (iCentreSize.w * 0.5);
    vec3 d = p - uEye;
    vAt = c;
    vColor = iColor;
    vFog = exp(-uFogDensity * uFogDensity * dot(d, d));
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";

// Strip vertices arrive in world space, with w giving the place across the strip. Since vAt.x is
// zero, the disc formula in the fragment shader softens only the two long edges: w = 0 gives full
// strength, w = 0.5 gives 0.75 * 0.75 = 0.5625, and w = 1 or -1 is discarded.
const char* kStripVs = R"(#version 330 core
layout(location = 0) in vec4 aPosAcross;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform float uFogDensity;
out vec2 vAt;
out vec4 vColor;
out float vFog;
void main() {
    vec3 d = aPosAcross.xyz - uEye;
    vAt = vec2(0.0, aPosAcross.w);
    vColor = aColor;
    vFog = exp(-uFogDensity * uFogDensity * dot(d, d));
    gl_Position = uViewProj * vec4(aPosAcross.xyz, 1.0);
}
)";

// A soft disc (or, for a strip, soft edges across it). Blended ones are lit and fogged like the
// meshes; added ones glow and simply fade with distance in the fog.
const char* kFs = R"(#version 330 core
in vec2 vAt;
in vec4 vColor;
in float vFog;
uniform vec3 uLight;
uniform vec3 uFogColor;
uniform int uAdded;
out vec4 oColor;
void main() {
    float r2 = dot(vAt, vAt);
    if (r2 >= 1.0) discard;
    float soft = (1.0 - r2) * (1.0 - r2);
    float a = vColor.a * soft;
    if (uAdded == 1) oColor = vec4(vColor.rgb * (a * vFog), 0.0);
    else oColor = vec4(mix(uFogColor, vColor.rgb * uLight, vFog), a);
}
)";

}  // namespace

// Needs the GL context still current. The zero checks cover a pass that was never built or whose
// Build stopped halfway, and as copying is deleted each GL name has one owner.
ParticlePass::~ParticlePass() {
    if (quadProgram_) glDeleteProgram(quadProgram_);
    if (stripProgram_) glDeleteProgram(stripProgram_);
    for (GLuint* v : {&quadVao_, &stripVao_})
        if (*v) glDeleteVertexArrays(1, v);
    for (GLuint* b : {&quadVbo_, &stripVbo_})
        if (*b) glDeleteBuffers(1, b);
}

// Stops at the first program that fails. One already made stays in its member for the destructor
// to free, and Draw sees the missing one and returns.
bool ParticlePass::Build(std::string* why) {
    quadProgram_ = gl::BuildProgram("particles", kQuadVs, kFs, why);
    if (!quadProgram_) return false;
    stripProgram_ = gl::BuildProgram("skid marks", kStripVs, kFs, why);
    if (!stripProgram_) return false;
    glGenVertexArrays(1, &quadVao_);
    glGenBuffers(1, &quadVbo_);
    glGenVertexArrays(1, &stripVao_);
    glGenBuffers(1, &stripVbo_);
    glBindVertexArray(stripVao_);
    glBindBuffer(GL_ARRAY_BUFFER, stripVbo_);
    // The strip layout is recorded once, because its draws start at byte 0. glVertexAttribPointer
    // captures the buffer bound at that moment, so stripVbo_ has to be bound first. Location 1
    // starts one vec4, 16 bytes, into each vertex.
    for (GLuint loc : {0u, 1u}) {
        glEnableVertexAttribArray(loc);
        glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleBatch::StripVertex),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(loc * sizeof(glm::vec4))));
    }
    glBindVertexArray(quadVao_);
    glBindBuffer(GL_ARRAY_BUFFER, quadVbo_);
    // Divisor 1 steps these attributes once per instance, so the four corners of a quad share one
    // centre and colour. Their pointers are left to Draw, since the added quads start at a
    // different offset from frame to frame.
    for (GLuint loc : {0u, 1u}) {
        glEnableVertexAttribArray(loc);
        glVertexAttribDivisor(loc, 1);
    }
    glBindVertexArray(0);
    return true;
}

// Leaves vbo bound, which the quad pointers set afterwards rely on. The capacity at least doubles
// when it must grow and never shrinks: with 1000 bytes held, a need of 1200 makes it 2000 and a
// need of 5000 makes it 5000.
void ParticlePass::Upload(GLuint vbo, size_t& capacity, const void* data, size_t bytes) {
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // Orphaned each frame so the driver need not wait for last frame's draws.
    if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

void ParticlePass::Draw(Engine& engine, const glm::mat4& viewProj, const glm::vec3& eye, const glm::vec3& right,
                        const glm::vec3& up, const ParticleLight& light) {
    // Cleared ahead of the early returns, so a frame that draws nothing reports zeros and not the
    // last frame's counts.
    drawCalls_ = particles_ = skidSegments_ = 0;
    if (!quadProgram_ || !stripProgram_) return;
    ParticleBatch::Gather(engine, batch_);
    const size_t quads = batch_.blended.size() + batch_.added.size();
    if (quads == 0 && batch_.strips.empty()) return;

    // Soft quads overlap, and one that wrote depth would cut its faint edges out of those drawn
    // after it. The depth test itself still lets solid meshes hide them.
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha composes too, so that over a transparent multisampled world it stays coverage.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Sets what both programs share. glUniform writes to the program in use, so glUseProgram comes
    // first, and uniforms set for one program do not carry over to the other.
    auto common = [&](GLuint prog) {
        glUseProgram(prog);
        glUniformMatrix4fv(gl::Uniform(prog, "uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(gl::Uniform(prog, "uEye"), 1, glm::value_ptr(eye));
        glUniform1f(gl::Uniform(prog, "uFogDensity"), light.fogDensity);
        glUniform3fv(gl::Uniform(prog, "uFogColor"), 1, glm::value_ptr(light.fogColor));
        glUniform3fv(gl::Uniform(prog, "uLight"), 1, glm::value_ptr(light.light));
        // A program keeps its uniforms between frames, so the 1 left by the last added draw has to
        // be put back before blended quads are drawn.
        glUniform1i(gl::Uniform(prog, "uAdded"), 0);
    };

    if (!batch_.strips.empty()) {
        common(stripProgram_);
        // Lifted a little and pulled towards the eye, so the road never shows through.
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(-1.0f, -2.0f);
        glBindVertexArray(stripVao_);
        Upload(stripVbo_, stripCapacity_, batch_.strips.data(), batch_.strips.size() * sizeof(ParticleBatch::StripVertex));
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(batch_.strips.size()));
        glDisable(GL_POLYGON_OFFSET_FILL);
        ++drawCalls_;
        // Six vertices, two triangles, make one segment: 60 vertices count as 10.
        skidSegments_ = static_cast<int>(batch_.strips.size() / 6);
    }

    if (quads) {
        // Blended quads go first and added ones follow, so with 300 blended the added ones start
        // at index 300. Clearing keeps the vector's memory for the next frame.
        upload_.clear();
        upload_.insert(upload_.end(), batch_.blended.begin(), batch_.blended.end());
        upload_.insert(upload_.end(), batch_.added.begin(), batch_.added.end());
        common(quadProgram_);
        glUniform3fv(gl::Uniform(quadProgram_, "uRight"), 1, glm::value_ptr(right));
        glUniform3fv(gl::Uniform(quadProgram_, "uUp"), 1, glm::value_ptr(up));
        glBindVertexArray(quadVao_);
        Upload(quadVbo_, quadCapacity_, upload_.data(), upload_.size() * sizeof(ParticleBatch::Quad));
        // glDrawArraysInstanced takes no first instance, so a range is chosen by moving both
        // attribute pointers to its first quad. The quad vertex array and quadVbo_ must be bound
        // when this runs.
        auto draw = [&](size_t first, size_t count) {
            const auto base = static_cast<uintptr_t>(first * sizeof(ParticleBatch::Quad));
            glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleBatch::Quad), reinterpret_cast<const void*>(base));
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleBatch::Quad),
                                  reinterpret_cast<const void*>(base + sizeof(glm::vec4)));
            glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
            ++drawCalls_;
        };
        if (!batch_.blended.empty()) draw(0, batch_.blended.size());
        if (!batch_.added.empty()) {
            // The shader has already multiplied the colour by alpha and fog, so it is summed as it
            // stands, and the target's alpha is kept. A sum comes out the same in whatever order
            // the sparks are drawn.
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            glUniform1i(gl::Uniform(quadProgram_, "uAdded"), 1);
            draw(batch_.blended.size(), batch_.added.size());
        }
        particles_ = static_cast<int>(quads);
    }
    glBindVertexArray(0);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
}

}  // namespace sky
