#include "roads/ProceduralTextures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "roads/Noise.h"

namespace sky {

namespace {

constexpr float kTau = 6.2831853f;

// Noise fields over one texture, each wrapping at the edges, computed once and shared by all the
// textures (read shifted, so two textures do not show the same blotches): the whole set then costs
// about as much as two textures sampled point by point.
class Fields {
public:
    explicit Fields(int size) : n_(size), mask_(size - 1) {}

    // Broad fractal variation (a quarter of the texture and finer), about [-1, 1].
    float Low(int x, int y) { return At(low_, x, y, [&](glm::vec2 p) { return noise::Fbm(p * 4.0f, 5, 11u, 0.5f, {4, 4}); }); }
    // Clumps and stains, about [-1, 1].
    float Mid(int x, int y) { return At(mid_, x, y, [&](glm::vec2 p) { return noise::Fbm(p * 16.0f, 4, 23u, 0.5f, {16, 16}); }); }
    // Cells of an eighth of the texture: stones, cracks between them.
    const noise::Cells& Big(int x, int y) { return CellsAt(big_, x, y, 8, 37u); }
    // Cells of a thirty-second: grains and pits.
    const noise::Cells& Small(int x, int y) { return CellsAt(small_, x, y, 32, 41u); }
    static float Grain(int x, int y, uint32_t seed) {
        return static_cast<float>(noise::Hash(x, y, seed) >> 8) * (1.0f / 16777216.0f);
    }

private:
    size_t Index(int x, int y) const { return static_cast<size_t>((y & mask_) * n_ + (x & mask_)); }
    glm::vec2 Unit(int x, int y) const {
        return glm::vec2(static_cast<float>(x & mask_), static_cast<float>(y & mask_)) / static_cast<float>(n_);
    }
    template <class F>
    float At(std::vector<float>& field, int x, int y, F make) {
        if (field.empty()) {
            field.resize(static_cast<size_t>(n_ * n_));
            for (int j = 0; j < n_; ++j)
                for (int i = 0; i < n_; ++i) field[Index(i, j)] = make(Unit(i, j));
        }
        return field[Index(x, y)];
    }
    const noise::Cells& CellsAt(std::vector<noise::Cells>& field, int x, int y, int period, uint32_t seed) {
        if (field.empty()) {
            field.resize(static_cast<size_t>(n_ * n_));
            for (int j = 0; j < n_; ++j)
                for (int i = 0; i < n_; ++i)
                    field[Index(i, j)] = noise::Cellular(Unit(i, j) * static_cast<float>(period), seed, {period, period});
        }
        return field[Index(x, y)];
    }

    int n_, mask_;
    std::vector<float> low_, mid_;
    std::vector<noise::Cells> big_, small_;
};

using Painter = std::function<glm::vec3(Fields&, int x, int y, int n)>;

glm::vec3 Asphalt(Fields& f, int x, int y, int n) {
    float wear = glm::smoothstep(0.05f, 0.55f, f.Low(x + 37, y + 91));
    float v = 0.25f + 0.035f * f.Mid(x, y) + 0.07f * wear;
    // Aggregate: pale stones in the binder, rubbed smoother where the tyres wear it.
    v += (Fields::Grain(x, y, 3u) - 0.5f) * 0.10f * (1.0f - 0.5f * wear);
    const noise::Cells& stones = f.Small(x + 11, y + 5);
    if (stones.f1 < 0.2f) v += 0.06f * (1.0f - stones.f1 / 0.2f) * ((stones.id & 3u) == 0 ? 1.6f : 0.7f);
    // Sealed cracks in the broken patches only.
    const noise::Cells& slabs = f.Big(x + 3 * n / 8, y + n / 5);
    float cracked = glm::smoothstep(0.2f, 0.45f, f.Low(x + n / 2, y + n / 3));
    if (slabs.f2 - slabs.f1 < 0.022f) v = glm::mix(v, 0.15f, cracked * 0.8f);
    // Oil and rubber darken the middle of the lane now and then.
    v -= 0.05f * glm::smoothstep(0.35f, 0.7f, f.Mid(x + n / 3, y + n / 7));
    // Light and neutral: the road's own colours give the asphalt its dark and the lines their white,
    // this only the grain, wear and cracks over them.
    v = 0.40f + 1.5f * v;
    return {v, v, v};
}

glm::vec3 Concrete(Fields& f, int x, int y, int n) {
    float v = 0.63f + 0.045f * f.Mid(x + 17, y + 29) + 0.05f * f.Low(x + 71, y + 13);
    v += (Fields::Grain(x, y, 5u) - 0.5f) * 0.06f;
    if (f.Small(x, y).f1 < 0.09f) v -= 0.08f;                                  // air pits
    v -= 0.07f * glm::smoothstep(0.3f, 0.75f, f.Low(x + n / 2, y + n / 4));           // water stains
    int half = n / 2;
    // Slab joints, centred on the texture's edges so the wrap falls inside one.
    if (((x + 1) % half) < 2 || ((y + 1) % half) < 2) v -= 0.12f;
    v *= 1.35f;  // light, for walls and supports painted in their own colour
    return {v * 1.01f, v, v * 0.97f};
}

glm::vec3 Grass(Fields& f, int x, int y, int n) {
    const glm::vec3 dark{0.15f, 0.29f, 0.09f}, lush{0.30f, 0.48f, 0.15f}, light{0.45f, 0.60f, 0.22f},
        dry{0.56f, 0.53f, 0.28f};
    float clump = f.Mid(x, y) * 0.5f + 0.5f;
    glm::vec3 c = glm::mix(dark, lush, clump);
    c = glm::mix(c, light, glm::smoothstep(0.55f, 1.0f, clump) * 0.7f);
    c = glm::mix(c, dry, glm::smoothstep(0.15f, 0.6f, f.Low(x + n / 3, y + n / 5)) * 0.55f);
    // Blades: streaks two pixels tall, light tips and dark roots.
    float blade = Fields::Grain(x, y >> 1, 7u);
    c *= 0.78f + 0.44f * blade;
    if (f.Small(x + 9, y + 3).f1 < 0.06f) c = glm::mix(c, glm::vec3(0.80f, 0.78f, 0.42f), 0.5f);  // flowers
    (void)n;
    return c;
}

glm::vec3 Rock(Fields& f, int x, int y, int n) {
    const noise::Cells& facets = f.Big(x, y);
    float shade = 0.92f + 0.16f * (static_cast<float>(facets.id & 255u) / 255.0f);
    // Layers of the stone, bent by the broad noise; a whole number of them across the texture.
    float strata = std::sin((static_cast<float>(y) / static_cast<float>(n) * 6.0f + 0.5f * f.Low(x, y)) * kTau);
    glm::vec3 c = glm::mix(glm::vec3(0.42f, 0.40f, 0.37f), glm::vec3(0.56f, 0.51f, 0.45f),
                           f.Low(x + n / 4, y + n / 2) * 0.5f + 0.5f) * shade;
    c *= 1.0f + 0.12f * f.Mid(x + 5, y + 9) + 0.05f * strata;
    float crack = facets.f2 - facets.f1;
    if (crack < 0.04f) c *= 0.72f + 0.28f * crack / 0.04f;
    c *= 0.9f + 0.2f * Fields::Grain(x, y, 9u);
    // Lichen on some faces.
    c = glm::mix(c, glm::vec3(0.45f, 0.48f, 0.30f), glm::smoothstep(0.45f, 0.8f, f.Mid(x + n / 2, y + n / 2)) * 0.35f);
    return c;
}

glm::vec3 Sand(Fields& f, int x, int y, int n) {
    // Ripples: a whole number of waves across the texture, bent by the broad noise.
    float phase = static_cast<float>(y) / static_cast<float>(n) * 12.0f + 0.35f * f.Low(x, y);
    float ripple = std::sin(phase * kTau);
    glm::vec3 c = glm::mix(glm::vec3(0.80f, 0.66f, 0.45f), glm::vec3(0.88f, 0.76f, 0.55f), f.Mid(x, y) * 0.5f + 0.5f);
    c *= 1.0f + 0.06f * ripple;
    c *= 0.92f + 0.16f * Fields::Grain(x, y, 13u);
    if (Fields::Grain(x, y, 17u) > 0.985f) c *= 0.7f;
    return c;
}

glm::vec3 Snow(Fields& f, int x, int y, int n) {
    float drift = f.Mid(x + n / 5, y) * 0.5f + 0.5f;
    glm::vec3 c = glm::mix(glm::vec3(0.80f, 0.86f, 0.95f), glm::vec3(0.96f, 0.97f, 1.0f), drift);
    c *= 0.97f + 0.05f * f.Low(x, y + n / 3);
    c *= 0.98f + 0.04f * Fields::Grain(x, y, 19u);
    if (Fields::Grain(x, y, 23u) > 0.996f) c = glm::vec3(1.0f);  // sparkle
    return c;
}

glm::vec3 Water(Fields& f, int x, int y, int n) {
    float wave = f.Mid(x, y) * 0.6f + f.Mid(2 * x + n / 3, 2 * y + n / 5) * 0.4f;
    glm::vec3 c = glm::mix(glm::vec3(0.10f, 0.28f, 0.38f), glm::vec3(0.22f, 0.45f, 0.55f), wave * 0.5f + 0.5f);
    const noise::Cells& ripples = f.Big(x + n / 2, y + n / 7);
    float glint = 1.0f - glm::smoothstep(0.0f, 0.12f, ripples.f2 - ripples.f1);
    // Glints where wave crests meet, broken up so they do not draw a net.
    glint *= glm::smoothstep(-0.2f, 0.5f, f.Low(x + n / 4, y + n / 2));
    c = glm::mix(c, glm::vec3(0.50f, 0.68f, 0.76f), glint * 0.3f);
    return c;
}

glm::vec3 Brick(Fields& f, int x, int y, int n) {
    const int rows = 8, perRow = 4;
    int bh = n / rows, bw = n / perRow;
    int row = y / bh;
    int shifted = x + (row & 1) * bw / 2;
    int col = (shifted / bw) % perRow;
    int bx = shifted % bw, by = y % bh;
    int mortar = std::max(2, n / 96);
    float grain = Fields::Grain(x, y, 29u);
    if ((bx + mortar / 2) % bw < mortar || (by + mortar / 2) % bh < mortar) {  // wrap inside a joint
        float m = 0.66f + 0.08f * grain;
        return {m, m * 0.97f, m * 0.92f};
    }
    uint32_t id = noise::Hash(col, row, 31u);
    float tone = static_cast<float>(id & 255u) / 255.0f;
    glm::vec3 c = glm::mix(glm::vec3(0.50f, 0.20f, 0.13f), glm::vec3(0.66f, 0.33f, 0.22f), tone);
    if ((id >> 8 & 7u) == 0) c *= 0.75f;  // a burnt brick here and there
    c *= 0.88f + 0.22f * grain + 0.08f * f.Mid(x, y);
    c *= 1.0f - 0.18f * glm::smoothstep(0.3f, 0.8f, f.Low(x + n / 3, y + n / 2));  // soot
    return c;
}

glm::vec3 Glass(Fields& f, int x, int y, int n) {
    int pane = n / 2, frame = std::max(2, n / 64);
    int px = x % pane, py = y % pane;
    if ((px + frame / 2) % pane < frame || (py + frame / 2) % pane < frame) return {0.30f, 0.32f, 0.35f};
    // The sky in the pane, brighter toward its top, with a broad wavy reflection across.
    float t = static_cast<float>(py) / static_cast<float>(pane);
    float sheen = 0.5f + 0.5f * f.Low(x, y);
    glm::vec3 c = glm::mix(glm::vec3(0.55f, 0.68f, 0.78f), glm::vec3(0.30f, 0.42f, 0.52f), t);
    return c * (0.85f + 0.3f * sheen);
}

glm::vec3 Ground(Fields& f, int x, int y, int n) {
    float v = 0.86f + 0.07f * f.Mid(x + n / 2, y + n / 3) + 0.04f * f.Low(x + n / 5, y);
    v += (Fields::Grain(x, y, 37u) - 0.5f) * 0.12f;
    const noise::Cells& pebbles = f.Small(x + n / 3, y + n / 2);
    if (pebbles.f1 < 0.16f && (pebbles.id & 7u) == 0) v -= 0.1f;
    return glm::vec3(std::min(v, 1.0f));
}

struct Entry {
    const char* name;
    Painter paint;
};

const std::vector<Entry>& Entries() {
    static const std::vector<Entry> kEntries = {
        {"tex/asphalt", Asphalt}, {"tex/concrete", Concrete}, {"tex/grass", Grass},
        {"tex/rock", Rock},       {"tex/sand", Sand},         {"tex/snow", Snow},
        {"tex/water", Water},     {"tex/brick", Brick},       {"tex/glass", Glass},
        {"tex/ground", Ground}};
    return kEntries;
}

TextureImage Paint(const Painter& paint, Fields& fields, int n) {
    TextureImage img;
    img.width = img.height = n;
    img.rgba.resize(static_cast<size_t>(n * n * 4));
    uint8_t* px = img.rgba.data();
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            glm::vec3 c = glm::clamp(paint(fields, x, y, n), 0.0f, 1.0f) * 255.0f + 0.5f;
            *px++ = static_cast<uint8_t>(c.x);
            *px++ = static_cast<uint8_t>(c.y);
            *px++ = static_cast<uint8_t>(c.z);
            *px++ = 255;
        }
    }
    return img;
}

int PowerOfTwo(int size) {
    int n = 16;
    while (n < size && n < 2048) n *= 2;
    return n;
}

}  // namespace

const std::vector<std::string>& ProceduralTextures::Names() {
    static const std::vector<std::string> kNames = [] {
        std::vector<std::string> names;
        for (const Entry& e : Entries()) names.emplace_back(e.name);
        return names;
    }();
    return kNames;
}

TextureImage ProceduralTextures::Make(std::string_view name, int size) {
    for (const Entry& e : Entries()) {
        if (name != e.name) continue;
        int n = PowerOfTwo(size);
        Fields fields(n);
        return Paint(e.paint, fields, n);
    }
    return {};
}

int ProceduralTextures::Add(TextureLibrary& library, const std::vector<std::string>& names, int size) {
    int n = PowerOfTwo(size), made = 0;
    std::optional<Fields> fields;  // the shared noise, only when something is to be painted
    for (const Entry& e : Entries()) {
        if (library.Find(e.name) || std::find(names.begin(), names.end(), e.name) == names.end()) continue;
        if (!fields) fields.emplace(n);
        if (library.Add(e.name, Paint(e.paint, *fields, n))) ++made;
    }
    return made;
}

int ProceduralTextures::AddAll(TextureLibrary& library, int size) { return Add(library, Names(), size); }

}  // namespace sky
