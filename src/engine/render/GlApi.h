#pragma once
// The one place the GL passes get their GL from: OpenGL 3.3 core through libepoxy on the desktop,
// WebGL 2 (OpenGL ES 3.0) in the browser. Only the GL target includes this.
#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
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
