/*
 * Keeps images by name in an ordered map and stamps each one stored with a new revision, so a
 * replacement under the same name can be told from its predecessor.
 */
#include "engine/render/TextureLibrary.h"

#include <utility>

#include "engine/render/MeshLibrary.h"

namespace sky {

bool TextureLibrary::Add(const std::string& name, TextureImage image) {
    // Checked before the map is touched, so a refused image leaves an existing entry as it was. A
    // 2 by 2 image needs exactly 16 bytes.
    if (!MeshLibrary::IsMadeName(name) || image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4)
        return false;
    Entry& e = entries_[name];
    e.image = std::move(image);
    e.revision = nextRevision_++;
    return true;
}

const TextureLibrary::Entry* TextureLibrary::Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

bool TextureLibrary::Remove(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

void TextureLibrary::RemoveWithPrefix(std::string_view prefix) {
    // Names sharing a prefix sit side by side in the order, so the first mismatch ends the walk.
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix);)
        it = entries_.erase(it);
}

}  // namespace sky
