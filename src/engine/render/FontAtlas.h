#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

struct FT_LibraryRec_;

namespace sky {

// Code points of a UTF-8 text; malformed or truncated sequences become U+FFFD, never a crash.
std::u32string DecodeUtf8(std::string_view utf8);

// Hinted coverage glyphs of one font (a regular and a bold face), rasterised on their first use
// at the whole pixel size they are drawn at and kept in a single-channel atlas. Small text stays
// crisp because nothing is scaled: a 12 px label is hinted and drawn at 12 px, its stems on the
// pixel grid. Every metric here is in whole pixels of one raster size (see RasterSize).
class FontAtlas {
public:
    struct Glyph {
        float u0 = 0, v0 = 0, u1 = 0, v1 = 0;  // atlas texture coordinates
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;    // drawn pixels relative to the pen on the baseline, Y down
        int advance = 0;
        bool visible = false;                  // false for spaces, glyphs without outline, and a full atlas
    };
    struct LineMetrics {
        int ascent = 0;
        int descent = 0;  // negative: below the baseline
        int lineHeight = 0;
    };

    static constexpr int kAtlasSize = 2048;
    static constexpr int kMaxRasterSize = 512;

    FontAtlas();
    ~FontAtlas();
    FontAtlas(FontAtlas&&) noexcept;
    FontAtlas& operator=(FontAtlas&&) noexcept;

    // `bold` may be empty or unreadable: bold text then uses the regular face. A failed load
    // keeps what was loaded before.
    bool Load(const std::filesystem::path& regular, const std::filesystem::path& bold, std::string* error);
    bool Load(const std::filesystem::path& regular, std::string* error) { return Load(regular, {}, error); }
    bool loaded() const { return impl_ != nullptr; }
    bool hasBold() const;

    // The size text wanted at `pixelSize` is rasterised and laid out at: whole pixels, coarser
    // steps for large text (where one pixel is not worth a set of glyphs); 0 draws nothing.
    static int RasterSize(float pixelSize);

    const Glyph& Get(char32_t codepoint, int size, bool bold = false);
    void Preload(std::u32string_view codepoints, int size, bool bold = false);
    int Kerning(char32_t a, char32_t b, int size, bool bold = false) const;
    LineMetrics Metrics(int size, bool bold = false);
    // Pen advance of one line, kerning included: what the painter moves across when drawing it.
    int Measure(std::u32string_view line, int size, bool bold = false);

    // A glyph rasterised since the last TakePatches, waiting to go into the atlas texture: w × h
    // coverage bytes, row by row, for the texels from (x, y). A patch carries a clear one-texel
    // border around its glyph, so texels never written stay out of reach of the linear filter.
    struct Patch {
        int x = 0, y = 0, w = 0, h = 0;
        std::vector<uint8_t> pixels;
    };
    // Only what is new is kept on this side: the atlas texture itself holds every glyph, so there
    // is no second copy of its 4 MB here.
    std::vector<Patch> TakePatches() { return std::exchange(patches_, {}); }
    int glyphCount() const { return static_cast<int>(glyphs_.size()); }
    // Between frames: an atlas that ran full starts over empty, so the next frame rasterises only
    // what it shows. Glyphs handed out before stay valid only until then.
    bool StartOverIfFull();

private:
    struct Impl;
    struct Face;
    static bool OpenFace(::FT_LibraryRec_* library, const std::filesystem::path& path, Face& out,
                         std::string* error);
    static uint64_t Key(char32_t cp, int size, bool bold);
    Face& FaceFor(bool bold) const;
    bool Activate(Face& face, int size);
    void Rasterise(char32_t codepoint, int size, bool bold, Glyph& g);
    void Clear();

    // The font files and FreeType's faces, which point into the files' bytes: they live and move
    // together.
    std::unique_ptr<Impl> impl_;
    std::unordered_map<uint64_t, Glyph> glyphs_;
    std::unordered_map<uint32_t, LineMetrics> metrics_;
    std::vector<Patch> patches_;
    int shelfX_ = 1, shelfY_ = 1, shelfH_ = 0;
    bool full_ = false;
};

}  // namespace sky
