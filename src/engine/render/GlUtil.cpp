/*
 * Builds shader programs from source text and keeps a texture copy of the window's picture.
 * BuildProgram compiles the two stages in turn, then links them; each failure deletes the GL
 * objects made so far, so a caller gets either a whole program or 0. WindowCopy creates its
 * framebuffer and texture on the first Take, reuses them while the size holds, and Free returns it
 * to the empty state.
 */
#include "engine/render/GlUtil.h"

#include <vector>

namespace sky::gl {

// Noise blends the hashes of a cell's four corners, so neighbouring cells agree along their shared
// edge. The weight f*f*(3-2f) is flat at both ends, which hides the grid: 0.25 becomes 0.15625,
// 0.5 stays 0.5.
const char* const kNoiseGlsl = R"(
float Hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
float Noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(Hash(i), Hash(i + vec2(1, 0)), u.x), mix(Hash(i + vec2(0, 1)), Hash(i + vec2(1, 1)), u.x), u.y);
}
)";

namespace {
GLuint Compile(GLenum stage, const char* written, std::string* log) {
    const std::string prepared = ForDialect(written, kDialect);
    const char* source = prepared.c_str();
    GLuint s = glCreateShader(stage);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length counts the terminating zero and is 0 when there is no log. At least
        // one zeroed char is kept, so text.data() is a valid empty string even then.
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, text.data());
        *log = text.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}
}  // namespace

GLuint BuildProgram(const char* name, const char* vertex, const char* fragment, std::string* error) {
    std::string log;
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, &log);
    if (!vs) {
        if (error) *error = std::string(name) + " vertex shader: " + log;
        return 0;
    }
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, &log);
    if (!fs) {
        // The vertex stage has already compiled by now, so it must be deleted here or it would
        // leak.
        glDeleteShader(vs);
        if (error) *error = std::string(name) + " fragment shader: " + log;
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Detached, the stages really go now; attached, the driver keeps their compiled form for as
    // long as the program lives.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> text(static_cast<size_t>(len > 1 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, text.data());
        if (error) *error = std::string(name) + " link: " + text.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Gives -1 when the program has no active uniform of that name, also when the compiler dropped an
// unused one; glUniform calls ignore that location.
GLint Uniform(GLuint program, const char* name) { return glGetUniformLocation(program, name); }

void WindowCopy::Take(int width, int height) {
    if (!fbo_) {
        glGenFramebuffers(1, &fbo_);
        glGenTextures(1, &color_);
    }
    // Storage is reallocated only on a size change; the attachment is renewed with it.
    if (width != width_ || height != height_) {
        glBindTexture(GL_TEXTURE_2D, color_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        // The default minifying filter expects mipmaps, and this texture has only level 0, so
        // without this it would be incomplete when sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
        width_ = width;
        height_ = height;
    }
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The read buffer is state of the framebuffer bound for reading, so the window has to be bound
    // first.
    glReadBuffer(GL_BACK);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Leaves the window bound for both reading and drawing, whatever the caller had bound before.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void WindowCopy::Free() {
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    if (color_) glDeleteTextures(1, &color_);
    fbo_ = color_ = 0;
    // With the size back at 0, the next Take sees a change and gives its new texture storage.
    width_ = height_ = 0;
}

}  // namespace sky::gl
