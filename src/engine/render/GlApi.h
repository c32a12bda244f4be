#pragma once
// The one place the GL passes get their GL from: OpenGL 3.3 core through libepoxy on the desktop,
// WebGL 2 (OpenGL ES 3.0) in the browser. Only the GL target includes this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>  // the anisotropic filtering names
// The desktop calls the ES 3.0 subset lacks. Multisampled textures stay unused in the browser
// (the renderer finds no samples there); one draw buffer is what glDrawBuffers names.
#define GL_TEXTURE_2D_MULTISAMPLE 0x9100
inline void glTexImage2DMultisample(GLenum, GLsizei, GLenum, GLsizei, GLsizei, GLboolean) {}
inline void glDrawBuffer(GLenum buffer) { glDrawBuffers(1, &buffer); }
#else
#include <epoxy/gl.h>
#endif

#include "engine/render/ShaderSource.h"

namespace sky::gl {

#ifdef __EMSCRIPTEN__
inline constexpr GlslDialect kDialect = GlslDialect::Es300;
#else
inline constexpr GlslDialect kDialect = GlslDialect::Core330;
#endif

}  // namespace sky::gl
