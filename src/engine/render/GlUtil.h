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

}  // namespace sky::gl
