#pragma once
#include <epoxy/gl.h>
#include <string>

namespace sky::gl {

// Compiles and links a vertex/fragment pair; 0 with the compiler's log in *error on failure.
GLuint BuildProgram(const char* name, const char* vertex, const char* fragment, std::string* error);
GLint Uniform(GLuint program, const char* name);

}  // namespace sky::gl
