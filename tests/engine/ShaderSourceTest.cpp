#include <gtest/gtest.h>

#include "engine/render/ShaderSource.h"

using namespace sky::gl;

namespace {

TEST(ShaderSourceTest, OneSourceGetsEachDialectsHead) {
    const std::string body = "in vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n";
    struct Case {
        std::string source;
        GlslDialect dialect;
        std::string head;
    };
    const Case cases[] = {
        {"#version 330 core\n" + body, GlslDialect::Core330, "#version 330 core\n"},
        {"#version 330 core\n" + body, GlslDialect::Es300, "#version 300 es\n"},
        // The multi-line literals of the renderer start with a line break before the version.
        {"\n  #version 330 core\n" + body, GlslDialect::Es300, "#version 300 es\n"},
        {body, GlslDialect::Es300, "#version 300 es\n"},
    };
    for (const Case& c : cases) {
        const std::string out = ForDialect(c.source, c.dialect);
        EXPECT_EQ(out.rfind(c.head, 0), 0u) << c.source;
        EXPECT_EQ(out.find("#version", 1), std::string::npos) << "exactly one version line: " << out;
        EXPECT_NE(out.find(body), std::string::npos) << "the body is kept whole";
        if (c.dialect == GlslDialect::Es300) {
            // Without these, a fragment shader does not compile and shadow lookups are an error.
            EXPECT_NE(out.find("precision highp float;"), std::string::npos);
            EXPECT_NE(out.find("precision highp sampler2DShadow;"), std::string::npos);
        }
    }
}

}  // namespace
