#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sky {

// Code points of a UTF-8 text; malformed or truncated sequences become U+FFFD, never a crash.
std::u32string DecodeUtf8(std::string_view utf8);

// Signed-distance glyphs of one font, each rasterised on its first use into a single-channel atlas, so any
// character the font has can be shown at any size from one texture. Metrics are in pixels of the
// base size; scale them by (pixelSize / basePixelSize()).
class FontAtlas {
public:
    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas texture coordinates
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // quad relative to the pen on the baseline, Y down
        float advance = 0;
        bool visible = false;                  // false for spaces and glyphs without outline
    };

    static constexpr int kAtlasSize = 1024;
    static constexpr float kBasePixelSize = 40.0f;
    static constexpr int kPadding = 5;  // distance field reach, in atlas pixels

    bool Load(const std::filesystem::path& ttf, std::string* error);
    bool loaded() const { return loaded_; }

    const Glyph& Get(char32_t codepoint);
    // Rasterises these glyphs now rather than on their first use.
    void Preload(std::u32string_view codepoints);
    float Kerning(char32_t a, char32_t b) const;
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }  // negative: below the baseline
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    float basePixelSize() const { return kBasePixelSize; }

    // Width of one line of text at pixelSize.
    float Measure(std::u32string_view line, float pixelSize);

    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // The rows changed since the last call ([y0, y1)); false when nothing changed.
    bool TakeDirtyRows(int& y0, int& y1);
    int glyphCount() const { return static_cast<int>(glyphs_.size()); }

private:
    bool Rasterise(char32_t codepoint, Glyph& g);

    // The font file and the rasteriser's view of it, which points into the file's bytes: the two
    // live and move together.
    struct Impl;
    std::shared_ptr<Impl> impl_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    std::vector<uint8_t> pixels_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    int dirtyY0_ = 0, dirtyY1_ = 0;
    float scale_ = 1, ascent_ = 0, descent_ = 0, lineGap_ = 0;
    bool loaded_ = false;
    bool full_ = false;
};

}  // namespace sky
