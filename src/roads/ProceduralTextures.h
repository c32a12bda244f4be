#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/TextureLibrary.h"

namespace sky {

// The surfaces of the tracks and the land, painted by code when the game starts: "tex/asphalt"
// (with worn patches, patched cracks and aggregate), "tex/concrete", "tex/grass", "tex/rock",
// "tex/sand", "tex/snow", "tex/water", "tex/brick", "tex/glass", and "tex/ground", a light detail
// texture that the terrain's vertex colours tint. Each tiles without a seam: every noise in it wraps
// over the texture's width, and large-scale variation breaks the repeat over a few metres.
// They carry their own colour and multiply a material's colour, so a surface drawn with one keeps
// a white material (asphalt is dark: a white marking painted in vertex colour on it stays grey;
// draw markings untextured).
class ProceduralTextures {
public:
    static const std::vector<std::string>& Names();
    // `size` is a power of two; an unknown name gives an empty image.
    static TextureImage Make(std::string_view name, int size = 256);
    // Adds every texture that is not in the library yet; returns how many it made.
    static int AddAll(TextureLibrary& library, int size = 256);
};

}  // namespace sky
