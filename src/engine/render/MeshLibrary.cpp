#include "engine/render/MeshLibrary.h"

#include <utility>

namespace sky {

bool MeshLibrary::Add(const std::string& name, MeshData data) {
    if (!IsMadeName(name) || data.indices.size() % 3 != 0) return false;
    for (uint32_t i : data.indices)
        if (i >= data.vertices.size()) return false;
    Entry& e = entries_[name];
    data.Bounds(e.boundsMin, e.boundsMax);
    // Meshes are mostly built by appending, and a grown vector keeps up to as much again spare;
    // kept for the level's life, that would be a third of what the level's meshes take.
    data.vertices.shrink_to_fit();
    data.indices.shrink_to_fit();
    e.data = std::move(data);
    e.revision = nextRevision_++;
    return true;
}

const MeshLibrary::Entry* MeshLibrary::Find(std::string_view name) const {
    auto it = entries_.find(name);
    return it == entries_.end() ? nullptr : &it->second;
}

bool MeshLibrary::Remove(std::string_view name) {
    auto it = entries_.find(name);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

void MeshLibrary::RemoveWithPrefix(std::string_view prefix) {
    for (auto it = entries_.lower_bound(prefix); it != entries_.end() && it->first.starts_with(prefix);)
        it = entries_.erase(it);
}

}  // namespace sky
