#pragma once
#include <array>
#include <string>
#include <vector>
#include <glm/glm.hpp>

#include "engine/render/SkyMaterial.h"
#include "engine/render/SkyView.h"

namespace sky {

// One frame's world as a backend draws it, with no graphics API in it: what is visible, in the
// order it is drawn, the shadow casters, the lights and the frame's shading constants. Meshes are
// named by a number: below kPrimitiveMeshes a built-in primitive (PrimitiveMesh), above it an
// index into `madeMeshes` plus kPrimitiveMeshes; textures by an index into `textures`, -1 for none.
struct DrawList {
    static constexpr int kPrimitiveMeshes = 5;
    static constexpr int kMaxSpots = 4;

    // The per-object attributes the mesh shader reads, laid out as the instance buffer holds them.
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
        glm::vec4 emissivePattern;  // rgb emissive, w pattern id
        glm::vec4 extra;            // xy texture scale; z 1 for solid, 0 for see-through (its alpha kept)
    };
    // One visible object; `order` is the shader variant (see Order) its pass draws it with.
    struct Item {
        int order;
        int mesh;
        int texture;
        float dist2;  // from the eye
        Instance inst;
    };
    struct Caster {
        int mesh;
        Instance inst;
    };

    // The variant's key, in the order the solid pass draws them: by pattern (plain first, the
    // costly ground last), shadowed before plain, lit before unlit.
    static constexpr int Order(int pattern, int shadowed, int lit, int textured) {
        return ((pattern * 2 + (1 - shadowed)) * 2 + (1 - lit)) * 2 + textured;
    }
    static constexpr int OrderTextured(int order) { return order & 1; }
    static constexpr int OrderLit(int order) { return 1 - ((order >> 1) & 1); }
    static constexpr int OrderShadowed(int order) { return 1 - ((order >> 2) & 1); }
    static constexpr int OrderPattern(int order) { return order >> 3; }

    // The frame's constants every mesh variant reads.
    struct Uniforms {
        glm::mat4 viewProj{1.0f}, shadowMatrix{1.0f};
        glm::vec3 cameraPos{0.0f}, sunDir{0.0f}, sunColor{0.0f}, ambientSky{0.0f}, ambientGround{0.0f}, fogColor{0.0f};
        float fogDensity = 0.0f, shadowTexel = 0.0f;
        std::array<glm::vec4, kMaxSpots> spotPos{}, spotDir{}, spotColor{};
    };

    struct Rain {
        int drops = 0;  // 0: no rain
        float radius = 0.0f, time = 0.0f, speed = 0.0f, length = 0.0f;
        glm::vec3 color{0.0f};
    };

    std::vector<std::string> madeMeshes, textures;
    std::vector<Item> solid;       // by variant, mesh and texture, then near to far
    std::vector<Item> seeThrough;  // far to near
    std::vector<Caster> casters;   // by mesh
    Uniforms uniforms;
    int spots = 0;  // lights in the uniforms, nearest first
    glm::mat4 view{1.0f}, viewProj{1.0f}, lightViewProj{1.0f};
    glm::vec3 eye{0.0f};
    bool shadows = false;
    int shadowSize = 0;
    float sunIntensity = 0.0f;
    bool hasSun = false;
    SkyLook sky;
    SkyView skyView;
    Rain rain;
    int culled = 0, spotLitMeshes = 0, shadowReceivers = 0;

    const std::string* MadeMeshName(int mesh) const {
        return mesh >= kPrimitiveMeshes ? &madeMeshes[static_cast<size_t>(mesh - kPrimitiveMeshes)] : nullptr;
    }
};

}  // namespace sky
