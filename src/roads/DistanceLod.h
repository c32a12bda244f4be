#pragma once
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace sky {

class MeshRenderer;

// Draws far things with lighter meshes: each renderer it is given shows the first of its meshes
// while the main camera is near and the next ones as the camera moves away. Near the camera a thing
// always has its full mesh, so what a player sees close to the road keeps its detail; far away,
// where a few pixels show it, fewer triangles do. Without a camera everything keeps its full mesh.
class DistanceLod : public Component {
public:
    // `meshes` from the fullest to the lightest; `from[k]` is the distance (metres, from the eye to
    // the sphere around the thing) from which meshes[k + 1] is drawn, increasing.
    void Add(MeshRenderer& renderer, glm::vec3 centre, float radius, std::vector<std::string> meshes,
             std::vector<float> from);
    // Shows each renderer the mesh for an eye at `eye`.
    void Apply(glm::vec3 eye);
    size_t size() const { return entries_.size(); }

    void LateUpdate() override;

private:
    struct Entry {
        Ref<MeshRenderer> renderer;
        glm::vec3 centre;
        float radius;
        std::vector<std::string> meshes;
        std::vector<float> from;
        size_t shown = 0;
    };
    std::vector<Entry> entries_;
};

}  // namespace sky
