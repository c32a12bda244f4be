#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/TextureLibrary.h"

namespace sky {

// The surfaces of the tracks and the land, painted by code when first wanted: "tex/asphalt"
// (with worn patches, patched cracks and aggregate), "tex/concrete", "tex/grass", "tex/rock",
// "tex/sand", "tex/snow", "tex/water", "tex/brick", "tex/glass", and "tex/ground", a light detail
// texture that the terrain's vertex colours tint. Each tiles without a seam: every noise in it wraps
// over the texture's width, and large-scale variation breaks the repeat over a few metres.
// "tex/asphalt" and "tex/concrete" are light and neutral, to multiply the colours a road mesh is
// painted with (dark asphalt, white lines, grey walls); the others carry their own colour, for a
// white material.
class ProceduralTextures {
public:
    static const std::vector<std::string>& Names();
    // `size` is a power of two; an unknown name gives an empty image.
    static TextureImage Make(std::string_view name, int size = 256);
    // Adds those of `names` that are not in the library yet (a name it does not know is skipped);
    // returns how many it made. Each is a quarter of a megabyte kept for the game's life, so a
    // scene asks for the ones it draws.
    static int Add(TextureLibrary& library, const std::vector<std::string>& names, int size = 256);
    // Adds every texture that is not in the library yet; returns how many it made.
    static int AddAll(TextureLibrary& library, int size = 256);
};

}  // namespace sky
