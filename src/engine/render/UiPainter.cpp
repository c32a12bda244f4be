/*
 * Records a frame's 2D shapes and glyphs as quads on the CPU, then draws them with OpenGL, using
 * one shader program per class of shape. Init has to succeed first; a frame then runs Begin, the
 * clip and drawing calls, End and Submit, in that order. Shapes and text meet in Push, which keeps
 * a digest of the quad for comparison with the previous frame and hands it to UiBatcher. End turns
 * what the batcher kept into vertices, batches and a signature, and Submit uploads and draws them.
 * Submit also copies new atlas texels to the texture before the draws that sample them.
 */
#include "engine/render/UiPainter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <utility>
#include <glm/gtc/type_ptr.hpp>

#include "engine/platform/Threads.h"
#include "engine/render/GlUtil.h"

namespace sky {

namespace {

// Built once per shader class (CLASS prepended): a software rasteriser evaluates every branch of a
// shader for every pixel, so a single shader would pay for the star and lock outlines on each
// plain panel and glyph. Quads of one class share a draw where UiBatcher can keep the painting order.
const char* kUiVs = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec4 vShape;
void main() {
    vUv = aUv;
    vColor = aColor;
    vShape = aShape;
    gl_Position = vec4(aPos.x / uScreen.x * 2.0 - 1.0, 1.0 - aPos.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Except for text, vUv is the pixel's offset from the shape's centre, Y up, so the shape functions
// return distances in pixels, negative inside. Coverage is 0.5 - d clamped to 0..1, which gives an
// edge one pixel wide: d = 0.25 leaves a quarter of the alpha. min() joins two shapes and max(d,
// -x) cuts x out of d. CLASS 0 keeps alpha as given and never discards, which is what lets Push
// mark its quads as opaque.
const char* kUiFs = R"(
in vec2 vUv;
in vec4 vColor;
flat in vec4 vShape;
uniform sampler2D uAtlas;
out vec4 oColor;

float RoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float Box(vec2 p, vec2 b) { return RoundBox(p, b, 0.0); }
float Star5(vec2 p, float r, float rf) {
    const vec2 k1 = vec2(0.809016994375, -0.587785252292);
    const vec2 k2 = vec2(-k1.x, k1.y);
    p.x = abs(p.x);
    p -= 2.0 * max(dot(k1, p), 0.0) * k1;
    p -= 2.0 * max(dot(k2, p), 0.0) * k2;
    p.x = abs(p.x);
    p.y -= r;
    vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0, 1);
    float h = clamp(dot(p, ba) / dot(ba, ba), 0.0, r);
    return length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
float Triangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
    vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
    vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
float Lock(vec2 p, float s) {
    float body = RoundBox(p - vec2(0.0, -0.3 * s), vec2(0.68 * s, 0.52 * s), 0.12 * s);
    vec2 c = vec2(0.0, 0.25 * s);
    float shackle = p.y > c.y ? abs(length(p - c) - 0.4 * s) - 0.11 * s : abs(abs(p.x) - 0.4 * s) - 0.11 * s;
    float d = min(body, max(shackle, -(p.y + 0.1 * s)));
    float hole = min(length(p - vec2(0.0, -0.2 * s)) - 0.13 * s, Box(p - vec2(0.0, -0.42 * s), vec2(0.05 * s, 0.18 * s)));
    return max(d, -hole);
}
#if CLASS == 5
// The menu's icons, one flat colour each, cut by negative space so they read at any size.
float Segment(vec2 p, vec2 a, vec2 b, float r) {
    vec2 pa = p - a, ba = b - a;
    return length(pa - ba * clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0)) - r;
}
float Gear(vec2 p, float s) {
    float r = length(p);
    const float sector = 6.2831853 / 8.0;
    float a = mod(atan(p.y, p.x) + sector * 0.5, sector) - sector * 0.5;
    float tooth = RoundBox(r * vec2(cos(a), sin(a)) - vec2(0.76 * s, 0.0), vec2(0.2 * s, 0.14 * s), 0.04 * s);
    return max(min(r - 0.64 * s, tooth), -(r - 0.27 * s));
}
float Gift(vec2 p, float s) {
    float d = min(RoundBox(p - vec2(0.0, -0.38 * s), vec2(0.7 * s, 0.46 * s), 0.06 * s),
                  RoundBox(p - vec2(0.0, 0.24 * s), vec2(0.86 * s, 0.16 * s), 0.05 * s));
    d = max(d, -Box(p, vec2(0.09 * s, 2.0 * s)));
    vec2 q = vec2(abs(p.x), p.y) - vec2(0.24 * s, 0.6 * s);
    float bow = abs(length(q * vec2(1.0, 1.6)) - 0.2 * s) - 0.07 * s;
    return min(d, bow);
}
float Video(vec2 p, float s) {
    float screen = RoundBox(p, vec2(0.92 * s, 0.64 * s), 0.16 * s);
    return max(screen, -Triangle(p, vec2(0.4 * s, 0.0), vec2(-0.24 * s, 0.36 * s), vec2(-0.24 * s, -0.36 * s)));
}
float Share(vec2 p, float s) {
    vec2 a = vec2(-0.5 * s, 0.0), b = vec2(0.52 * s, 0.6 * s), c = vec2(0.52 * s, -0.6 * s);
    float dots = min(length(p - a), min(length(p - b), length(p - c))) - 0.26 * s;
    return min(dots, min(Segment(p, a, b, 0.08 * s), Segment(p, a, c, 0.08 * s)));
}
float Apps(vec2 p, float s) { return RoundBox(abs(p) - vec2(0.46 * s), vec2(0.34 * s), 0.1 * s); }
float Shield(vec2 p, float s) {
    float top = RoundBox(p - vec2(0.0, 0.38 * s), vec2(0.74 * s, 0.52 * s), 0.12 * s);
    float tip = Triangle(p, vec2(-0.74 * s, 0.2 * s), vec2(0.74 * s, 0.2 * s), vec2(0.0, -0.96 * s));
    float tick = min(Segment(p, vec2(-0.3 * s, 0.08 * s), vec2(-0.07 * s, -0.18 * s), 0.09 * s),
                     Segment(p, vec2(-0.07 * s, -0.18 * s), vec2(0.32 * s, 0.34 * s), 0.09 * s));
    return max(min(top, tip), -tick);
}
float Power(vec2 p, float s) {
    float ring = abs(length(p - vec2(0.0, -0.08 * s)) - 0.66 * s) - 0.13 * s;
    ring = max(ring, -Box(p - vec2(0.0, 0.6 * s), vec2(0.3 * s, 0.5 * s)));
    return min(ring, RoundBox(p - vec2(0.0, 0.36 * s), vec2(0.13 * s, 0.5 * s), 0.13 * s));
}
float Flag(vec2 p, float s) {
    float pole = RoundBox(p - vec2(-0.7 * s, 0.0), vec2(0.08 * s, 0.94 * s), 0.06 * s);
    vec2 o = p - vec2(-0.58 * s, 0.9 * s);  // the flag's top-left corner
    float flag = Box(o - vec2(0.76 * s, -0.45 * s), vec2(0.76 * s, 0.45 * s));
    float cell = 0.38 * s;
    vec2 k = floor(o / cell);
    if (mod(k.x + k.y, 2.0) > 0.5) flag = max(flag, -Box(o - (k + 0.5) * cell, vec2(0.5 * cell)));
    return min(pole, flag);
}
float Play(vec2 p, float s) {
    return Triangle(p, vec2(0.8 * s, 0.0), vec2(-0.56 * s, 0.8 * s), vec2(-0.56 * s, -0.8 * s)) - 0.06 * s;
}
#endif
float Arrow(vec2 p, vec2 hs) {
    float shaft = Box(p - vec2(-0.3 * hs.x, 0.0), vec2(0.62 * hs.x, 0.2 * hs.y));
    float head = Triangle(p, vec2(hs.x, 0.0), vec2(0.0, 0.85 * hs.y), vec2(0.0, -0.85 * hs.y));
    return min(shaft, head);
}

void main() {
    float a = 1.0;
#if CLASS == 1  // text
    // Coverage of a glyph hinted and drawn at this very size, one texel to a pixel.
    a = texture(uAtlas, vUv).r;
#elif CLASS == 2  // rounded box: the buttons and panels, most of the 2D layer's pixels
    vec2 hs = vShape.yz;
    a = clamp(0.5 - RoundBox(vUv, hs, min(vShape.w, min(hs.x, hs.y))), 0.0, 1.0);
#elif CLASS == 4  // ellipse, glow
    int mode = int(vShape.x + 0.5);
    vec2 hs = vShape.yz;
    float s = min(hs.x, hs.y);
    vec2 q = vUv / max(hs, vec2(1e-3));
    float r = clamp(length(q), 0.0, 1.0);
    float glow = (1.0 - r) * (1.0 - r);
    a = mode == 6 ? glow : clamp(0.5 - (length(q) - 1.0) * s, 0.0, 1.0);
#elif CLASS == 3  // star, lock, arrow, ring
    int mode = int(vShape.x + 0.5);
    vec2 hs = vShape.yz;
    float s = min(hs.x, hs.y);
    vec2 p = vUv;
    float d = 0.0;
    if (mode == 3) d = Star5(p - vec2(0.0, -0.06 * s), s, 0.45);
    else if (mode == 4) d = Lock(p, s);
    else if (mode == 8) {
        // The ring's width rides in the radius slot: width * 1024 + radius.
        float t = floor(vShape.w / 1024.0);
        float r = min(vShape.w - t * 1024.0, s);
        d = max(RoundBox(p, hs, r), -RoundBox(p, max(hs - t, vec2(0.0)), max(r - t, 0.0)));
    }
    else d = Arrow(p, hs);
    a = clamp(0.5 - d, 0.0, 1.0);
#elif CLASS == 5  // icons
    int mode = int(vShape.x + 0.5);
    float s = min(vShape.y, vShape.z);
    vec2 p = vUv;
    float d;
    if (mode == 9) d = Play(p, s);
    else if (mode == 10) d = Gear(p, s);
    else if (mode == 11) d = Gift(p, s);
    else if (mode == 12) d = Video(p, s);
    else if (mode == 13) d = Share(p, s);
    else if (mode == 14) d = Apps(p, s);
    else if (mode == 15) d = Shield(p, s);
    else if (mode == 16) d = Power(p, s);
    else d = Flag(p, s);
    a = clamp(0.5 - d, 0.0, 1.0);
#endif
    oColor = vec4(vColor.rgb, vColor.a * a);
#if CLASS != 0
    if (oColor.a <= 0.0) discard;
#endif
}
)";

// The shader class drawing a shape mode (see the CLASS branches above).
int ShaderClass(float mode) {
    // The mode travels as a float, so adding 0.5 before the cast rounds it to the nearest whole
    // number, as the shader does. A new mode needs a case here and a branch in the matching CLASS;
    // without them it lands in class 5, whose last branch draws the flag.
    switch (static_cast<int>(mode + 0.5f)) {
        case 0: return 0;
        case 7: return 1;
        case 1: return 2;
        case 2:
        case 6: return 4;
        case 3:
        case 4:
        case 5:
        case 8: return 3;
        default: return 5;  // the icons
    }
}

// Red goes in the lowest byte and alpha in the highest. On a little-endian machine the bytes then
// lie in memory as r, g, b, a, the order in which vertex attribute 2 reads them, and Push finds
// the alpha with a shift by 24. Values outside 0..1 are clamped first, so no channel spills into
// its neighbour; 0.5 becomes 128.
uint32_t Pack(Color c) {
    auto b = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

}  // namespace

UiPainter::UiPainter() = default;

// When vao_ is set this makes GL calls, so the context Init used must still be current.
UiPainter::~UiPainter() {
    if (!vao_) return;
    for (GLuint p : programs_)
        if (p) glDeleteProgram(p);
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vbo_);
    glDeleteBuffers(1, &ibo_);
    glDeleteTextures(1, &atlasTex_);
}

// Names must match exactly, case included. An empty or unknown name is no error: it falls through
// to the solid rectangle.
UiPainter::Shape UiPainter::ShapeFromSprite(const std::string& s) {
    if (s == "rounded") return Shape::Rounded;
    if (s == "circle") return Shape::Circle;
    if (s == "star") return Shape::Star;
    if (s == "lock") return Shape::Lock;
    if (s == "arrow") return Shape::Arrow;
    if (s == "glow") return Shape::Glow;
    static const std::pair<const char*, Shape> icons[] = {
        {"play", Shape::Play},   {"gear", Shape::Gear},     {"gift", Shape::Gift},
        {"video", Shape::Video}, {"share", Shape::Share},   {"apps", Shape::Apps},
        {"shield", Shape::Shield}, {"power", Shape::Power}, {"flag", Shape::Flag}};
    for (const auto& [name, shape] : icons)
        if (s == name) return shape;
    return Shape::Solid;
}

namespace {
// Guards the future below, which all painters share. Init's get() empties it, so one preloaded
// font serves one painter and a later Init loads its own.
std::mutex preloadMutex;
std::future<std::unique_ptr<FontAtlas>> preloaded;
}  // namespace

// Repeated calls are harmless while a load is pending or its result has not been taken, since
// valid() stays true until Init calls get().
void UiPainter::PreloadFont() {
    std::lock_guard<std::mutex> lock(preloadMutex);
    if (preloaded.valid()) return;
    // Without threads the load is deferred: nothing happens here, and the work runs inside get()
    // on the thread calling Init.
    preloaded = std::async(kHaveThreads ? std::launch::async : std::launch::deferred, [] {
        auto font = std::make_unique<FontAtlas>();
        // Failing here is left to Init, which loads again and reports why. Glyphs are not made
        // ahead: which sizes the first screen needs depends on the window.
        font->Load(SKYBUS_FONT_PATH, SKYBUS_BOLD_FONT_PATH, nullptr);
        return font;
    });
}

// Needs a current GL context. On false, the font loader or the program builder has been given
// `error` to fill, and the painter must not be used for drawing.
bool UiPainter::Init(std::string* error) {
    {
        // The lock is held while get() waits for the loader, so a PreloadFont call made meanwhile
        // waits too.
        std::lock_guard<std::mutex> lock(preloadMutex);
        if (preloaded.valid())
            if (auto font = preloaded.get(); font->loaded()) font_ = std::move(*font);
    }
    if (!font_.loaded() && !font_.Load(SKYBUS_FONT_PATH, SKYBUS_BOLD_FONT_PATH, error)) return false;
    for (int c = 0; c < kClasses; ++c) {
        // GLSL wants #version ahead of everything else but blanks and comments, so the head goes
        // in front of the shared source, and CLASS is defined before the first #if that tests it.
        const std::string head = "#version 330 core\n#define CLASS " + std::to_string(c) + "\n";
        const std::string vs = head + kUiVs, fs = head + kUiFs;
        programs_[static_cast<size_t>(c)] = gl::BuildProgram("ui", vs.c_str(), fs.c_str(), error);
        if (!programs_[static_cast<size_t>(c)]) return false;
    }
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glGenBuffers(1, &ibo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes 0..255 to 0..1, so the shader sees the colour as Pack received it,
    // to within rounding.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, shape)));
    // A fixed index pattern for the largest batch we allow; batches beyond it are split.
    std::vector<uint32_t> idx;
    // Must be at least the kMaxQuads in Submit, or a full draw would read past the end of the
    // index buffer. Each quad becomes two triangles sharing the diagonal from corner 0 to corner
    // 2; quad 1, for example, gives 4, 5, 6, 4, 6, 7.
    constexpr uint32_t kMaxQuads = 16384;
    idx.reserve(kMaxQuads * 6);
    for (uint32_t q = 0; q < kMaxQuads; ++q)
        for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) idx.push_back(q * 4 + k);
    // The index buffer binding is stored in the bound vertex array, so this must come before vao_
    // is unbound. Submit then gets the indices by binding vao_ alone.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);

    glGenTextures(1, &atlasTex_);
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    // Left unfilled: only the texels glyphs land on are ever written (each with a clear border),
    // and a driver that keeps textures in ordinary memory then needs no pages for the rest.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, FontAtlas::kAtlasSize, FontAtlas::kAtlasSize, 0, GL_RED, GL_UNSIGNED_BYTE,
                 nullptr);
    // The default minifying filter expects mipmaps. This texture has only level 0, so without this
    // line it would be incomplete and could not be sampled properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    UploadNewGlyphs();
    return true;
}

// Writes to whichever texture is bound to GL_TEXTURE_2D on the active unit, so callers bind
// atlasTex_ first.
void UiPainter::UploadNewGlyphs() {
    std::vector<FontAtlas::Patch> patches = font_.TakePatches();
    if (patches.empty()) return;
    // Patch rows are packed one byte to a texel. With GL's default alignment of 4, a patch 5
    // texels wide would be read with 8 bytes to a row and come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (const FontAtlas::Patch& p : patches)
        glTexSubImage2D(GL_TEXTURE_2D, 0, p.x, p.y, p.w, p.h, GL_RED, GL_UNSIGNED_BYTE, p.pixels.data());
}

// Starts a frame. The swap must come before the clear: it keeps the previous frame's quads for
// ChangedSinceLast and reuses the older list's memory. The old size is likewise saved before it is
// overwritten.
void UiPainter::Begin(int width, int height) {
    lastRecorded_.swap(recorded_);
    recorded_.clear();
    lastWidth_ = width_;
    lastHeight_ = height_;
    // A window of zero size counts as one pixel, which keeps the vertex shader from dividing by
    // zero.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
    batcher_.Clear(windowSize());
    // Done before any quad of the new frame takes atlas coordinates, since starting the atlas over
    // in mid-frame would leave recorded quads pointing at replaced glyphs.
    font_.StartOverIfFull();
    clip_.reset();
    coversWindow_ = false;
    drawCalls_ = 0;
}

namespace {
// 64-bit FNV-1a over whole words, then the tail; equal input, equal digest.
uint64_t Digest(uint64_t h, const void* data, size_t bytes) {
    // h is the running digest, so calls chain by passing the last result on. A block of 20 bytes
    // goes in as two words and then four single bytes.
    const auto* p = static_cast<const unsigned char*>(data);
    for (; bytes >= 8; bytes -= 8, p += 8) {
        uint64_t w;
        // memcpy reads the word whatever the alignment of p, where a cast pointer would need p to
        // be aligned.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x100000001b3ull;
    }
    for (; bytes > 0; --bytes, ++p) h = (h ^ *p) * 0x100000001b3ull;
    return h;
}
}  // namespace

// Closes the recording. Submit draws the vertices and batches made here, so quads added after this
// call are not in them.
void UiPainter::End() {
    batcher_.Finish(vertices_, batches_);
    uint64_t h = 0xcbf29ce484222325ull;
    const int size[2] = {width_, height_};
    h = Digest(h, size, sizeof size);
    h = Digest(h, vertices_.data(), vertices_.size() * sizeof(UiVertex));
    for (const UiBatcher::Batch& b : batches_) {
        // The fields are copied into plain arrays because hashing a Batch whole would take in its
        // padding and the unused storage of an empty clip, which may differ between equal batches.
        // The last word holds two flags: an opaque batch with a clip gives 3.
        const uint64_t head[4] = {b.firstQuad, b.quadCount, static_cast<uint64_t>(b.shaderClass),
                                  (b.opaque ? 1u : 0u) | (b.clip ? 2u : 0u)};
        h = Digest(h, head, sizeof head);
        if (b.clip) {
            const float r[4] = {b.clip->min.x, b.clip->min.y, b.clip->max.x, b.clip->max.y};
            h = Digest(h, r, sizeof r);
        }
    }
    signature_ = h;
}

// False means the frames cannot be compared quad by quad, because the window size or the number of
// quads differs; `changed` is then left as it was. True with an empty rectangle means that nothing
// changed. Quads are paired by their place in the list, so a change in painting order counts as a
// change of the quads involved.
bool UiPainter::ChangedSinceLast(UiRect& changed) const {
    // The batches draw each pixel as the quads in the order recorded would, so comparing what was
    // recorded is enough, however the batches came out.
    if (width_ != lastWidth_ || height_ != lastHeight_ || recorded_.size() != lastRecorded_.size()) return false;
    // The bounds start inside out, so the first differing quad replaces them, and lo.x > hi.x
    // afterwards means that none was found.
    glm::vec2 lo(1e30f), hi(-1e30f);
    for (size_t q = 0; q < recorded_.size(); ++q) {
        const Recorded &now = recorded_[q], &before = lastRecorded_[q];
        if (now.digest == before.digest && now.min == before.min && now.max == before.max) continue;
        // Both the old and the new place count, since the old one has to be repainted too: a quad
        // moved from x 10..20 to 50..60 gives 10..60.
        lo = glm::min(lo, glm::min(now.min, before.min));
        hi = glm::max(hi, glm::max(now.max, before.max));
    }
    changed = lo.x > hi.x ? UiRect{} : UiRect{lo, hi};
    return true;
}

// Draws what the last End left, limited to `only` when given. The vertices and batches are not
// altered, so it can be called again for another area; drawCalls_ adds up until the next Begin.
// Depth testing and face culling stay as the caller set them.
void UiPainter::Submit(const std::optional<UiRect>& only) {
    glDisable(GL_SCISSOR_TEST);
    if (vertices_.empty()) return;
    // The scissor of a batch: its clip, within `only`; none when neither is set.
    auto scissor = [&](const std::optional<UiRect>& clip) {
        std::optional<UiRect> r = clip;
        if (only) r = r ? r->Intersect(*only) : *only;
        if (!r) {
            glDisable(GL_SCISSOR_TEST);
            return;
        }
        glEnable(GL_SCISSOR_TEST);
        // Rounds outward to whole pixels, as UiBatcher::Add does when it works out what a clip
        // leaves visible; the two must agree. A clip from 10.3 to 20.2 becomes x = 10, w = 11.
        int x = static_cast<int>(std::floor(r->min.x)), y = static_cast<int>(std::floor(r->min.y));
        // A clip that misses `only` can come out with its edges crossed. glScissor rejects a
        // negative size, so it becomes zero, which draws nothing.
        int w = std::max(0, static_cast<int>(std::ceil(r->max.x)) - x);
        int h = std::max(0, static_cast<int>(std::ceil(r->max.y)) - y);
        // GL counts rows from the bottom of the window: with a height of 600, y = 100 and h = 50
        // give 450.
        glScissor(x, height_ - (y + h), w, h);
    };
    // Applies `only` before the first batch, because the loop below touches the scissor of an
    // unclipped batch only after a clipped one.
    scissor(std::nullopt);
    glEnable(GL_BLEND);
    // Alpha has factors of its own so that an opaque target stays opaque: alpha 0.5 over 1 gives
    // 0.5 + 0.5 = 1, where GL_SRC_ALPHA would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlasTex_);
    UploadNewGlyphs();
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    size_t bytes = vertices_.size() * sizeof(UiVertex);
    // Growing at least twofold keeps a slowly growing interface from changing the buffer size each
    // frame: a capacity of 1000 with 1200 bytes to hold becomes 2000.
    if (bytes > vboCapacity_) vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
    // Passing no data gives the buffer fresh storage, so the driver need not wait for earlier
    // draws still reading the old contents.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboCapacity_), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    constexpr size_t kMaxQuads = 16384;
    // These mirror the GL state set above, with blending on and no batch clip, and must change
    // together with it. A class of -1 matches no batch, so the first one always selects its
    // program.
    bool clipped = false, blending = true;
    int classNow = -1;
    for (size_t i = 0; i < batches_.size(); ++i) {
        const UiBatcher::Batch& batch = batches_[i];
        if (const auto& c = batch.clip) {
            // `clipped` is false for the first batch, so batches_[i - 1] is read only when there
            // is a batch before this one.
            if (!clipped || c != batches_[i - 1].clip) scissor(c);
            clipped = true;
        } else if (clipped) {
            scissor(std::nullopt);
            clipped = false;
        }
        // Equal values mean that the state is wrong for this batch: opaque with blending on, or
        // translucent with it off.
        if (batch.opaque == blending) {
            blending = !batch.opaque;
            if (blending) glEnable(GL_BLEND);
            else glDisable(GL_BLEND);
        }
        if (batch.shaderClass != classNow) {
            classNow = batch.shaderClass;
            const GLuint program = programs_[static_cast<size_t>(classNow)];
            glUseProgram(program);
            // Uniform values belong to a program, so they are set again after each switch.
            glUniform2f(gl::Uniform(program, "uScreen"), static_cast<float>(width_), static_cast<float>(height_));
            glUniform1i(gl::Uniform(program, "uAtlas"), 0);
        }
        const size_t end = batch.firstQuad + batch.quadCount;
        for (size_t first = batch.firstQuad; first < end; first += kMaxQuads) {
            // A batch of 40000 quads goes out as 16384, 16384 and 7232.
            size_t n = std::min(kMaxQuads, end - first);
            // Shift the vertex pointers instead of the indices so the static index pattern serves.
            const size_t at = first * 4 * sizeof(UiVertex);
            // Each of these calls takes the buffer bound to GL_ARRAY_BUFFER at that moment, so
            // vbo_ has to stay bound throughout the loop.
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(at + offsetof(UiVertex, pos)));
            glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(at + offsetof(UiVertex, uv)));
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(at + offsetof(UiVertex, color)));
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(at + offsetof(UiVertex, shape)));
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(n * 6), GL_UNSIGNED_INT, nullptr);
            ++drawCalls_;
        }
    }
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
}

// The clip is kept twice: here for skipping quads and for their digests, in the batcher for
// drawing. Both must change together. It lasts until the next SetClip or Begin.
void UiPainter::SetClip(const std::optional<UiRect>& rect) {
    clip_ = rect;
    batcher_.SetClip(rect);
}

void UiPainter::Push(const UiVertex (&v)[4]) {
    // Corners go clockwise from the top left: 0 and 2 span the quad.
    uint64_t h = Digest(0xcbf29ce484222325ull, v, sizeof v);
    // The same quad under another clip shows other pixels, so the clip is part of its digest.
    if (clip_) {
        const float c[4] = {clip_->min.x, clip_->min.y, clip_->max.x, clip_->max.y};
        h = Digest(h, c, sizeof c);
    }
    // Recorded even when the batcher drops or trims the quad, so the list follows the drawing
    // calls and not the batching.
    recorded_.push_back({glm::min(v[0].pos, v[2].pos), glm::max(v[0].pos, v[2].pos), h});
    const int shaderClass = ShaderClass(v[0].shape.x);
    // Only class 0 writes its colour with neither coverage nor discard, so only it can hide what
    // lies beneath. The packed byte decides: an alpha of 0.999 rounds to 255 and counts as opaque.
    batcher_.Add(v, shaderClass, shaderClass == 0 && (v[0].color >> 24) == 255);
}

// `full` fixes the shape's geometry and `drawn` the part of it to paint, so a partly filled bar
// keeps its shape and is not squeezed. With `full` from x 0 to 100 and `drawn` from 0 to 40, the
// local x runs from -50 to -10.
void UiPainter::Quad(const UiRect& full, const UiRect& drawn, Color color, Shape shape, float radius, bool mirrorX) {
    if (color.a <= 0.0f) return;
    UiRect d{glm::max(drawn.min, full.min), glm::min(drawn.max, full.max)};
    if (d.max.x <= d.min.x || d.max.y <= d.min.y) return;
    if (clip_ && !clip_->Overlaps(d)) return;
    const glm::vec2 c = full.center();
    const glm::vec2 hs = full.size() * 0.5f;
    const uint32_t col = Pack(color);
    const glm::vec4 sh(static_cast<float>(shape), hs.x, hs.y, radius);
    auto local = [&](glm::vec2 p) {
        glm::vec2 l(p.x - c.x, c.y - p.y);  // Y up so the sprites stand upright
        if (mirrorX) l.x = -l.x;
        return l;
    };
    // Set once a solid, opaque quad reaches every window edge with no clip cutting it short; it
    // then stays set until Begin.
    if (shape == Shape::Solid && color.a >= 1.0f && d.min.x <= 0.0f && d.min.y <= 0.0f &&
        d.max.x >= static_cast<float>(width_) && d.max.y >= static_cast<float>(height_) &&
        (!clip_ || (clip_->min.x <= 0.0f && clip_->min.y <= 0.0f && clip_->max.x >= static_cast<float>(width_) &&
                    clip_->max.y >= static_cast<float>(height_))))
        coversWindow_ = true;
    // The order, clockwise from the top left, matters: the index pattern and the batcher both rely
    // on corners 0 and 2 being opposite.
    glm::vec2 p0 = d.min, p1{d.max.x, d.min.y}, p2 = d.max, p3{d.min.x, d.max.y};
    const UiVertex v[4] = {{p0, local(p0), col, sh}, {p1, local(p1), col, sh}, {p2, local(p2), col, sh}, {p3, local(p3), col, sh}};
    Push(v);
}

// Packs the width and the radius into the one free shape slot: 3 and 12 make 3084, which the
// shader splits back into 3 and 12. The width is rounded because only its whole part survives the
// split, and the radius stops at 1023 so that it cannot carry into the width. A width below 1 is
// drawn as 1.
void UiPainter::Ring(const UiRect& outer, float thickness, float radius, Color color) {
    const float t = std::clamp(std::round(thickness), 1.0f, 1000.0f);
    Quad(outer, outer, color, Shape::Ring, t * 1024.0f + std::clamp(radius, 0.0f, 1023.0f));
}

void UiPainter::Draw(const TextLayout& layout, Color color) {
    if (color.a <= 0.0f) return;
    const uint32_t col = Pack(color);
    // 7 is the text mode, which ShaderClass sends to class 1; that class reads no other shape
    // value.
    const glm::vec4 sh(7.0f, 0.0f, 0.0f, 0.0f);
    layout.ForEachGlyph(font_, [&](const FontAtlas::Glyph& g, glm::ivec2 at) {
        if (!g.visible) return;
        // The quad has the glyph box's own size and starts on a whole pixel, so one texel falls on
        // one pixel and linear filtering does not blur it.
        const glm::vec2 a(at), b(at + glm::ivec2(g.x1 - g.x0, g.y1 - g.y0));
        // This return leaves the lambda alone: one glyph is skipped and the rest of the text goes
        // on.
        if (clip_ && !clip_->Overlaps({a, b})) return;
        const UiVertex v[4] = {{a, {g.u0, g.v0}, col, sh},
                             {{b.x, a.y}, {g.u1, g.v0}, col, sh},
                             {b, {g.u1, g.v1}, col, sh},
                             {{a.x, b.y}, {g.u0, g.v1}, col, sh}};
        Push(v);
    });
}

void UiPainter::DrawText(const std::string& utf8, const UiRect& rect, float pixelSize, Color color, float alignX,
                         float alignY, bool bold) {
    if (utf8.empty() || color.a <= 0.0f) return;
    Draw(LayOutText(font_, utf8, rect, pixelSize, alignX, alignY, bold), color);
}

// Drops the clip so that the overlay can use the whole window. It is not put back, so a caller
// that still needs one sets it again.
void UiPainter::DrawOverlay(Overlay& overlay) {
    SetClip(std::nullopt);
    overlay.Draw(*this);
}

// Takes the rectangle in reference-resolution units and converts it to window pixels, scaling the
// corner radius by the canvas factor.
void UiPainter::FillRect(glm::vec2 topLeft, glm::vec2 size, Color color, float cornerRadius) {
    const glm::vec2 win = windowSize();
    glm::vec2 a = OverlayToWindow(topLeft, win), b = OverlayToWindow(topLeft + size, win);
    constexpr float kEps = 0.5f;
    // An edge within half a unit of the reference border is carried out to the window's edge, so a
    // full-screen fill leaves no strip bare. If the left border maps to x = 80, the fill still
    // starts at 0. min and max only extend the rectangle, never shrink it.
    if (topLeft.x <= kEps) a.x = std::min(a.x, 0.0f);
    if (topLeft.y <= kEps) a.y = std::min(a.y, 0.0f);
    if (topLeft.x + size.x >= kReferenceResolution.x - kEps) b.x = std::max(b.x, win.x);
    if (topLeft.y + size.y >= kReferenceResolution.y - kEps) b.y = std::max(b.y, win.y);
    UiRect r{glm::min(a, b), glm::max(a, b)};
    const float scale = CanvasScaleFactor(win);
    Quad(r, color, cornerRadius > 0.0f ? Shape::Rounded : Shape::Solid, cornerRadius * scale);
}

void UiPainter::Text(const std::string& utf8, glm::vec2 anchor, float pixelSize, Color color, Align align) {
    if (utf8.empty() || color.a <= 0.0f) return;
    Draw(LayOutOverlayText(font_, utf8, anchor, pixelSize, align, windowSize()), color);
}

}  // namespace sky
