#pragma once
#include <cstdint>
#include <glm/glm.hpp>
#include <map>
#include <string>
#include <string_view>

#include "engine/render/MeshData.h"

namespace sky {

// The meshes made while the game runs (a level's road and ground, scenery, bus models read from
// files), by name. MeshRenderer::mesh and MeshCollider::mesh name one of these or a built-in
// primitive. Names of made meshes have a '/' in them ("level/road", "bus/coach/body"), so a scene
// file can name one before it exists and a misspelt primitive is still caught at load.
// The renderer uploads a mesh when it is first drawn and again when its revision changes.
class MeshLibrary {
public:
    struct Entry {
        MeshData data;
        glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
        uint64_t revision = 0;  // new for every Add, across all names
    };

    static bool IsMadeName(std::string_view name) { return name.find('/') != std::string_view::npos; }

    // Adds or replaces the mesh of that name; false (and nothing stored) for a name without '/' or a
    // mesh whose indices point past its vertices or do not make whole triangles.
    bool Add(const std::string& name, MeshData data);
    const Entry* Find(std::string_view name) const;
    bool Remove(std::string_view name);
    // Drops every mesh whose name starts with `prefix`: a level's meshes go with the level.
    void RemoveWithPrefix(std::string_view prefix);
    size_t size() const { return entries_.size(); }
    const std::map<std::string, Entry, std::less<>>& entries() const { return entries_; }

private:
    std::map<std::string, Entry, std::less<>> entries_;
    uint64_t nextRevision_ = 1;
};

}  // namespace sky
