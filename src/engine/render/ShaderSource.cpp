#include "engine/render/ShaderSource.h"

namespace sky::gl {

std::string ForDialect(std::string_view source, GlslDialect dialect) {
    std::string_view body = source;
    // Leading blank lines are allowed before the version line; nothing else is.
    size_t start = body.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && body.substr(start, 8) == "#version") {
        size_t eol = body.find('\n', start);
        body = eol == std::string_view::npos ? std::string_view{} : body.substr(eol + 1);
    }
    std::string out;
    if (dialect == GlslDialect::Core330) {
        out = "#version 330 core\n";
    } else {
        // ES has no default float precision in fragment shaders and none at all for shadow
        // samplers; high everywhere keeps the depth and sky maths as on the desktop.
        out = "#version 300 es\n"
              "precision highp float;\nprecision highp int;\nprecision highp sampler2D;\n"
              "precision highp sampler2DShadow;\nprecision highp sampler2DArray;\nprecision highp sampler3D;\n";
    }
    out += body;
    return out;
}

}  // namespace sky::gl
