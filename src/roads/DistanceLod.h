#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/render/MeshData.h"

namespace sky {

class MeshRenderer;

// Draws far things with lighter meshes: each renderer it is given shows the first of its meshes
// while the main camera is near and the next ones as the camera moves away. Near the camera a thing
// always has its full mesh, so what a player sees close to the road keeps its detail; far away,
// where a few pixels show it, fewer triangles do. Without a camera everything keeps its full mesh.
class DistanceLod : public Component {
public:
    // Makes an entry's mesh of that level (an index into its `meshes`).
    using MeshMaker = std::function<MeshData(size_t level)>;

    // `meshes` from the fullest to the lightest; `from[k]` is the distance (metres, from the eye to
    // the sphere around the thing) from which meshes[k + 1] is drawn, increasing. With a `make`,
    // the meshes are not in the engine's library yet: each is made when the eye comes near enough
    // to need it soon (a few a frame, ahead of the switch), at once if it is needed now, and
    // dropped again once the eye is well away from where it would be drawn, so only the levels
    // around the eye take memory.
    void Add(MeshRenderer& renderer, glm::vec3 centre, float radius, std::vector<std::string> meshes,
             std::vector<float> from, MeshMaker make = {});
    // Shows each renderer the mesh for an eye at `eye`.
    void Apply(glm::vec3 eye);
    // What LateUpdate does: Apply for the main camera; without one each keeps what it shows (at
    // first the full mesh), made if it was not.
    void Refresh();
    size_t size() const { return entries_.size(); }
    // How many meshes of the entries that make their own are in the library now.
    size_t madeCount() const;

    void LateUpdate() override;
    void OnDestroy() override;

    // Metres ahead of a switch from which the mesh on its other side is made, and metres beyond
    // which a mesh not shown is dropped; made meshes a frame may take ahead of need.
    static constexpr float kMakeAhead = 40.0f;
    static constexpr float kDropBeyond = 55.0f;
    static constexpr int kMakesPerFrame = 4;

private:
    struct Entry {
        Ref<MeshRenderer> renderer;
        glm::vec3 centre;
        float radius;
        std::vector<std::string> meshes;
        std::vector<float> from;
        size_t shown = 0;
        MeshMaker make;
        uint32_t made = 0;  // bit k: meshes[k] is in the library (entries with a maker)
    };
    void Forget();  // entries whose renderer is gone, with their meshes
    void Make(Entry& e, size_t level);
    void Drop(Entry& e, size_t level);
    void Show(Entry& e, size_t level);
    void MakeAheadAndDrop(const std::vector<float>& distances);

    std::vector<Entry> entries_;
};

}  // namespace sky
