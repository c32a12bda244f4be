#pragma once
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <glm/glm.hpp>

#include "engine/render/DrawList.h"

namespace sky {

class Engine;

// Walks the scene through Camera::Main() and writes what a backend draws of the world into a
// DrawList: the visible meshes sorted for drawing, the shadow casters, the nearest lights, the
// sky and the rain. A wide ground is cut into the part shadows and lights reach and the rest, so
// only that part pays for them.
class RenderGather {
public:
    struct Settings {
        int width = 1280, height = 720;  // the target's size in pixels
        int quality = 1;                 // rain density and the sky's detail follow it
        int shadowSize = 0;              // shadow map side; 0: no shadows
        float shadowExtent = 0.0f;       // half the side of the shadowed square, metres
        bool canShadow = true;           // the backend can draw a shadow map
        bool canRain = true;
    };

    // Fills `out` (its storage is reused from frame to frame).
    void Gather(Engine& engine, const Settings& settings, DrawList& out);

    static int PatternId(const std::string& pattern);

private:
    struct Frustum {
        std::array<glm::vec4, 6> planes{};
        Frustum() = default;
        explicit Frustum(const glm::mat4& viewProj);
        bool Sphere(glm::vec3 centre, float radius) const;
        // The box a primitive fills ([-0.5, 0.5] on each axis of m).
        bool Box(const glm::mat4& m) const;
    };
    struct Spot {
        glm::vec4 pos, dir, color;  // as the shader takes them
        float dist;                 // from the eye: the nearest lights win
        glm::vec3 reachCentre;      // a sphere around everything the light can reach
        float reachRadius;
    };

    // Whether an object's box (a unit cube under `box`) can show in the view: the one test that
    // leaves objects out of the frame (outside the view, or faded into the fog).
    bool Visible(const glm::mat4& box) const;
    // Puts one visible object in its pass with the variant it needs.
    void Place(const DrawList::Instance& inst, const glm::mat4& box, int mesh, int pattern, int texture,
               bool seeThrough, DrawList& out);
    // Cuts a wide plane into the part shadows and lights reach and the rest; false when it is
    // better drawn whole.
    bool PlaceCutGround(const DrawList::Instance& inst, int mesh, int pattern, DrawList& out);
    void GatherLights(Engine& engine, DrawList& out);
    void GatherRain(Engine& engine, const Settings& settings, double now, DrawList& out);
    int MadeMeshIndex(const std::string& name, DrawList& out);
    int TextureIndex(const std::string& name, DrawList& out);

    static int64_t GroupKey(const DrawList::Item& item) {
        return (static_cast<int64_t>(item.order) << 42) ^ (static_cast<int64_t>(item.mesh) << 21) ^ (item.texture + 1);
    }
    std::unordered_map<int64_t, float> groupNearest_;  // per instanced draw, its nearest member's squared distance
    Frustum frustum_, shadowFrustum_;
    glm::vec3 eye_{0.0f};
    float fogDensity_ = 0.0f;
    float pixelsPerUnit_ = 0.0f;  // on screen, of a size over its distance
    std::vector<Spot> spots_;
    glm::mat4 lightToWorld_{1.0f};
    glm::vec2 shadowRectMin_{0.0f}, shadowRectMax_{0.0f};  // the shadow box across the light's view
    // The frame's index of each mesh and texture name seen lately (kept to spare allocations).
    struct Seen {
        int index = 0;
        long long frame = -1;
    };
    std::map<std::string, Seen, std::less<>> meshIndex_, textureIndex_;
    long long frame_ = 0;
};

}  // namespace sky
