#include "engine/render/FontAtlas.h"

#include <algorithm>
#include <cmath>
#include <memory>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb_truetype.h>
#pragma GCC diagnostic pop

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

struct FontAtlas::Impl {
    MappedFile file;
    stbtt_fontinfo info{};
};

bool FontAtlas::Load(const std::filesystem::path& ttf, std::string* error) {
    // Mapped rather than copied: the rasteriser reads only the tables and outlines of the glyphs
    // in use, and the rest of the file never has to be resident.
    auto impl = std::make_shared<Impl>();
    if (!impl->file.Open(ttf)) {
        if (error) *error = "cannot read font " + ttf.string();
        return false;
    }
    const unsigned char* bytes = impl->file.data();
    // The offset is -1 for a file that is no font at all; stb would read far past it.
    const int offset = impl->file.empty() ? -1 : stbtt_GetFontOffsetForIndex(bytes, 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, bytes, offset)) {
        if (error) *error = "not a usable font: " + ttf.string();
        return false;
    }
    impl_ = std::move(impl);
    scale_ = stbtt_ScaleForPixelHeight(&impl_->info, kBasePixelSize);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    ascent_ = static_cast<float>(a) * scale_;
    descent_ = static_cast<float>(d) * scale_;
    lineGap_ = static_cast<float>(g) * scale_;
    pixels_.assign(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    glyphs_.clear();
    shelfX_ = shelfY_ = 1;
    shelfH_ = 0;
    dirtyY0_ = 0;
    dirtyY1_ = kAtlasSize;
    loaded_ = true;
    full_ = false;
    // Glyphs are baked as text first needs them: baking the whole printable range up front would
    // hold the first frame back by tens of milliseconds.
    return true;
}

bool FontAtlas::Rasterise(char32_t cp, Glyph& g) {
    int advance = 0, lsb = 0;
    int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    if (index == 0 && cp != U'\uFFFD') {
        // Characters the font lacks show as its replacement mark rather than vanishing.
        g = Get(U'\uFFFD');
        return true;
    }
    stbtt_GetGlyphHMetrics(&impl_->info, index, &advance, &lsb);
    g.advance = static_cast<float>(advance) * scale_;
    int w = 0, h = 0, xoff = 0, yoff = 0;
    unsigned char* sdf = stbtt_GetGlyphSDF(&impl_->info, scale_, index, kPadding, 128,
                                           128.0f / kPadding, &w, &h, &xoff, &yoff);
    if (!sdf) return true;  // a blank glyph: advance only
    if (shelfX_ + w + 1 > kAtlasSize) {
        shelfX_ = 1;
        shelfY_ += shelfH_ + 1;
        shelfH_ = 0;
    }
    if (shelfY_ + h + 1 > kAtlasSize) {
        stbtt_FreeSDF(sdf, nullptr);
        if (!full_) Log("font atlas full; further characters are drawn blank");
        full_ = true;
        return false;
    }
    for (int y = 0; y < h; ++y)
        std::copy(sdf + y * w, sdf + (y + 1) * w,
                  pixels_.begin() + static_cast<long>(shelfY_ + y) * kAtlasSize + shelfX_);
    stbtt_FreeSDF(sdf, nullptr);
    const float inv = 1.0f / kAtlasSize;
    g.u0 = static_cast<float>(shelfX_) * inv;
    g.v0 = static_cast<float>(shelfY_) * inv;
    g.u1 = static_cast<float>(shelfX_ + w) * inv;
    g.v1 = static_cast<float>(shelfY_ + h) * inv;
    g.x0 = static_cast<float>(xoff);
    g.y0 = static_cast<float>(yoff);
    g.x1 = static_cast<float>(xoff + w);
    g.y1 = static_cast<float>(yoff + h);
    g.visible = true;
    if (dirtyY0_ == dirtyY1_) {
        dirtyY0_ = shelfY_;
        dirtyY1_ = shelfY_ + h;
    } else {
        dirtyY0_ = std::min(dirtyY0_, shelfY_);
        dirtyY1_ = std::max(dirtyY1_, shelfY_ + h);
    }
    shelfX_ += w + 1;
    shelfH_ = std::max(shelfH_, h);
    return true;
}

const FontAtlas::Glyph& FontAtlas::Get(char32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (loaded_) Rasterise(cp, g);
    return glyphs_.emplace(cp, g).first->second;
}

void FontAtlas::Preload(std::u32string_view codepoints) {
    for (char32_t c : codepoints) Get(c);
}

float FontAtlas::Kerning(char32_t a, char32_t b) const {
    if (!impl_) return 0.0f;
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) * scale_;
}

float FontAtlas::Measure(std::u32string_view line, float pixelSize) {
    float pen = 0.0f;
    for (size_t i = 0; i < line.size(); ++i) {
        pen += Get(line[i]).advance;
        if (i + 1 < line.size()) pen += Kerning(line[i], line[i + 1]);
    }
    return pen * pixelSize / kBasePixelSize;
}

bool FontAtlas::TakeDirtyRows(int& y0, int& y1) {
    if (dirtyY0_ == dirtyY1_) return false;
    y0 = dirtyY0_;
    y1 = dirtyY1_;
    dirtyY0_ = dirtyY1_ = 0;
    return true;
}

}  // namespace sky
