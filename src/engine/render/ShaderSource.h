#pragma once
#include <string>
#include <string_view>

namespace sky::gl {

// The shaders are written once, for GLSL 3.30 core, and start with its version line. The
// browser's WebGL 2 takes GLSL ES 3.00, whose differences that matter here are the version line
// and the precisions it has no default for; everything else the shaders use is common to both.
enum class GlslDialect { Core330, Es300 };

// The source with its leading version line replaced by the dialect's head. A source without one
// gets the head in front.
std::string ForDialect(std::string_view source, GlslDialect dialect);

}  // namespace sky::gl
