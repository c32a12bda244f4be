#pragma once
#include "engine/render/GlApi.h"
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Color.h"

namespace sky::gl {

// Value noise (Hash, Noise) for the shaders that prepend it: the grass and the storm's clouds.
// Unused copies cost nothing, the compiler drops them. An arithmetic hash: sine is a long
// polynomial on a software rasteriser.
extern const char* const kNoiseGlsl;

// A colour's red, green and blue, as shaders take them.
inline glm::vec3 Rgb(const Color& c) { return {c.r, c.g, c.b}; }

// Compiles and links a vertex/fragment pair; 0 with the compiler's log in *error on failure.
GLuint BuildProgram(const char* name, const char* vertex, const char* fragment, std::string* error);
GLint Uniform(GLuint program, const char* name);

// A copy of the window's back buffer in a texture of its own, sized to the window when taken.
// Needs the context current in every call; Free before the context goes.
class WindowCopy {
public:
    // Copies the back buffer's [0, width) x [0, height) in, (re)sizing the texture as needed.
    void Take(int width, int height);
    void Free();
    GLuint framebuffer() const { return fbo_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    GLuint fbo_ = 0, color_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace sky::gl
