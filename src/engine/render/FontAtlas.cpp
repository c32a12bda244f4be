#include "engine/render/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <cstring>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SIZES_H

#include "engine/platform/Log.h"
#include "engine/platform/MappedFile.h"

namespace sky {

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        int extra = c < 0x80 ? 0 : (c >> 5) == 0x6 ? 1 : (c >> 4) == 0xE ? 2 : (c >> 3) == 0x1E ? 3 : -1;
        if (extra < 0) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = i + static_cast<size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (cc & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not characters.
        static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(U'\uFFFD');
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

struct FontAtlas::Face {
    MappedFile file;
    FT_Face face = nullptr;
    // One scaled size per raster size, so that switching between the sizes of one frame's texts
    // does not run the font's hinting set-up again each time.
    std::unordered_map<int, FT_Size> sizes;
    int active = 0;

    ~Face() {
        if (face) FT_Done_Face(face);  // frees its sizes too
    }
};

struct FontAtlas::Impl {
    FT_Library library = nullptr;
    Face regular;
    std::unique_ptr<Face> bold;  // empty: bold text uses the regular face

    ~Impl() {
        bold.reset();
        if (regular.face) FT_Done_Face(regular.face);
        regular.face = nullptr;
        if (library) FT_Done_FreeType(library);
    }
};

FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;
FontAtlas::FontAtlas(FontAtlas&&) noexcept = default;
FontAtlas& FontAtlas::operator=(FontAtlas&&) noexcept = default;

bool FontAtlas::OpenFace(FT_Library library, const std::filesystem::path& path, Face& out, std::string* error) {
    // Mapped rather than copied: FreeType reads only the tables and outlines of the glyphs in
    // use, and the rest of the file never has to be resident.
    std::string why;
    if (!out.file.Open(path, kFontFileLimit, &why)) {
        if (error) *error = "cannot read font " + why;
        return false;
    }
    if (out.file.empty() ||
        FT_New_Memory_Face(library, out.file.data(), static_cast<FT_Long>(out.file.size()), 0, &out.face) != 0 ||
        !FT_IS_SCALABLE(out.face)) {
        if (out.face) FT_Done_Face(out.face);
        out.face = nullptr;
        if (error) *error = "not a usable font: " + path.string();
        return false;
    }
    return true;
}

bool FontAtlas::Load(const std::filesystem::path& regular, const std::filesystem::path& bold, std::string* error) {
    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) {
        impl->library = nullptr;
        if (error) *error = "the font rasteriser did not start";
        return false;
    }
    if (!OpenFace(impl->library, regular, impl->regular, error)) return false;
    if (!bold.empty()) {
        auto face = std::make_unique<Face>();
        std::string why;
        if (OpenFace(impl->library, bold, *face, &why)) impl->bold = std::move(face);
        else Log(why + "; bold text uses the regular face");
    }
    impl_ = std::move(impl);
    metrics_.clear();
    Clear();
    return true;
}

bool FontAtlas::hasBold() const { return impl_ && impl_->bold; }

FontAtlas::Face& FontAtlas::FaceFor(bool bold) const { return bold && impl_->bold ? *impl_->bold : impl_->regular; }

void FontAtlas::Clear() {
    // The texture keeps the old glyphs' texels; every new patch clears its own surroundings.
    patches_.clear();
    glyphs_.clear();
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    full_ = false;
}

int FontAtlas::RasterSize(float pixelSize) {
    if (!(pixelSize > 0.5f)) return 0;
    if (pixelSize <= 48.0f) return std::max(1, static_cast<int>(std::lround(pixelSize)));
    return std::min(kMaxRasterSize, 4 * static_cast<int>(std::lround(pixelSize / 4.0f)));
}

uint64_t FontAtlas::Key(char32_t cp, int size, bool bold) {
    return static_cast<uint64_t>(cp) | (static_cast<uint64_t>(size) << 21) | (static_cast<uint64_t>(bold) << 40);
}

bool FontAtlas::Activate(Face& f, int size) {
    if (f.active == size) return true;
    auto it = f.sizes.find(size);
    if (it == f.sizes.end()) {
        FT_Size s = nullptr;
        if (FT_New_Size(f.face, &s) != 0) return false;
        FT_Activate_Size(s);
        if (FT_Set_Pixel_Sizes(f.face, 0, static_cast<FT_UInt>(size)) != 0) {
            FT_Done_Size(s);
            f.active = 0;
            return false;
        }
        f.sizes.emplace(size, s);
    } else if (FT_Activate_Size(it->second) != 0) {
        return false;
    }
    f.active = size;
    return true;
}

void FontAtlas::Rasterise(char32_t cp, int size, bool bold, Glyph& g) {
    Face& f = FaceFor(bold);
    const FT_UInt index = FT_Get_Char_Index(f.face, cp);
    if (index == 0 && cp != U'\uFFFD') {
        // Characters the font lacks show as its replacement mark rather than vanishing.
        g = Get(U'\uFFFD', size, bold);
        return;
    }
    // The font's own hinting at this very size: stems and the x-height land on whole pixels.
    if (!Activate(f, size) || FT_Load_Glyph(f.face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return;
    FT_GlyphSlot slot = f.face->glyph;
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (slot->format != FT_GLYPH_FORMAT_BITMAP && FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& bm = slot->bitmap;
    const int w = static_cast<int>(bm.width), h = static_cast<int>(bm.rows);
    if (w == 0 || h == 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;  // a blank glyph: advance only
    g.x0 = slot->bitmap_left;
    g.y0 = -slot->bitmap_top;
    g.x1 = g.x0 + w;
    g.y1 = g.y0 + h;
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfX_ = 1;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    if (w + 2 > kAtlasSize || shelfY_ + h + 1 > kAtlasSize) {
        // Its place is still laid out; it shows from the next frame, once the atlas started over.
        full_ = true;
        return;
    }
    // Glyphs sit one texel apart and from (1, 1) on, so the border lies within the atlas and
    // on nothing but the gaps between glyphs.
    Patch& p = patches_.emplace_back();
    p.x = shelfX_ - 1;
    p.y = shelfY_ - 1;
    p.w = w + 2;
    p.h = h + 2;
    p.pixels.assign(static_cast<size_t>(p.w) * static_cast<size_t>(p.h), 0);
    for (int y = 0; y < h; ++y)
        std::memcpy(p.pixels.data() + static_cast<size_t>(y + 1) * static_cast<size_t>(p.w) + 1,
                    bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, static_cast<size_t>(w));
    const float inv = 1.0f / kAtlasSize;
    g.u0 = static_cast<float>(shelfX_) * inv;
    g.v0 = static_cast<float>(shelfY_) * inv;
    g.u1 = static_cast<float>(shelfX_ + w) * inv;
    g.v1 = static_cast<float>(shelfY_ + h) * inv;
    g.visible = true;
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
}

const FontAtlas::Glyph& FontAtlas::Get(char32_t cp, int size, bool bold) {
    size = std::clamp(size, 1, kMaxRasterSize);
    const uint64_t key = Key(cp, size, bold);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (impl_) Rasterise(cp, size, bold, g);
    return glyphs_.emplace(key, g).first->second;
}

void FontAtlas::Preload(std::u32string_view codepoints, int size, bool bold) {
    for (char32_t c : codepoints) Get(c, size, bold);
}

int FontAtlas::Kerning(char32_t a, char32_t b, int size, bool bold) const {
    if (!impl_) return 0;
    const Face& f = FaceFor(bold);
    if (!FT_HAS_KERNING(f.face)) return 0;
    FT_Vector k{};
    // Unscaled, so that it needs no active size; rounded to whole pixels like the hinted advances.
    if (FT_Get_Kerning(f.face, FT_Get_Char_Index(f.face, a), FT_Get_Char_Index(f.face, b), FT_KERNING_UNSCALED, &k) != 0)
        return 0;
    return static_cast<int>(std::lround(static_cast<double>(k.x) * size / f.face->units_per_EM));
}

FontAtlas::LineMetrics FontAtlas::Metrics(int size, bool bold) {
    size = std::clamp(size, 1, kMaxRasterSize);
    const uint32_t key = static_cast<uint32_t>(size) | (bold ? 0x10000u : 0u);
    if (auto it = metrics_.find(key); it != metrics_.end()) return it->second;
    LineMetrics m;
    if (!impl_) return m;
    Face& f = FaceFor(bold);
    if (!Activate(f, size)) return m;
    const FT_Size_Metrics& sm = f.face->size->metrics;
    m.ascent = static_cast<int>((sm.ascender + 63) >> 6);
    m.descent = static_cast<int>(sm.descender >> 6);
    m.lineHeight = std::max(m.ascent - m.descent, static_cast<int>((sm.height + 32) >> 6));
    return metrics_.emplace(key, m).first->second;
}

int FontAtlas::Measure(std::u32string_view line, int size, bool bold) {
    int pen = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        pen += Get(line[i], size, bold).advance;
        if (i + 1 < line.size()) pen += Kerning(line[i], line[i + 1], size, bold);
    }
    return pen;
}

bool FontAtlas::StartOverIfFull() {
    if (!full_) return false;
    Log("font atlas full; starting it over with the glyphs now on screen");
    Clear();
    return true;
}

}  // namespace sky
