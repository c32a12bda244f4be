#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sky {

// RGBA, 8 bits a channel, rows from the top.
struct TextureImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// The textures made while the game runs (procedural asphalt, grass, a bus's livery...), by name;
// MeshRenderer::texture names one. Like made meshes their names have a '/' in them. The renderer
// uploads a texture with its mipmaps and repeating edges when first drawn, and again when its
// revision changes.
class TextureLibrary {
public:
    struct Entry {
        TextureImage image;
        uint64_t revision = 0;
    };

    // False (and nothing stored) for a name without '/', an empty image or one whose pixels do not
    // match its size.
    bool Add(const std::string& name, TextureImage image);
    const Entry* Find(std::string_view name) const;
    bool Remove(std::string_view name);
    void RemoveWithPrefix(std::string_view prefix);
    size_t size() const { return entries_.size(); }

private:
    std::map<std::string, Entry, std::less<>> entries_;
    uint64_t nextRevision_ = 1;
};

}  // namespace sky
