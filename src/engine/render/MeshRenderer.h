#pragma once
#include <glm/glm.hpp>
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Draws one built-in primitive with a simple material. Every primitive fits the unit cube centred
// on the object (scale it to size):
//   "box"       1 x 1 x 1
//   "cylinder"  diameter 1 across X/Z, height 1 along Y (a wheel is one turned 90 degrees about Z)
//   "wedge"     a ramp: flat bottom, rising from the -Z edge to full height at +Z
//   "plane"     1 x 1 in X/Z facing +Y (ground, road tiles)
//   "sphere"    diameter 1
// or a mesh made while the game runs, named with a '/' (see MeshLibrary.h), drawn at its own size
// and scaled by the object; one not (yet) made draws nothing.
// Patterns are drawn procedurally in metres of the scaled object, so a stretched road tile keeps
// its markings the right size:
//   "none" plain colour, "road" asphalt with edge lines and a dashed centre line along Z,
//   "edge" kerb stripes of the colour and white, "checker" 1 m squares, "grass" mottled ground.
// `texture` names a made texture (TextureLibrary.h), sampled at the mesh's uv times `textureScale`
// and multiplied with the colour; empty for none. A colour with alpha below 1 is drawn see-through
// (glass), after everything solid.
class MeshRenderer : public Component {
public:
    std::string mesh = "box";
    Color color{1, 1, 1, 1};
    Color emissive{0, 0, 0, 1};
    std::string pattern = "none";
    std::string texture;
    glm::vec2 textureScale{1.0f, 1.0f};
    bool castShadows = true;

    static void Reflect(TypeBuilder<MeshRenderer>& t);

    static bool IsKnownMesh(const std::string& name);
    static bool IsKnownPattern(const std::string& name);
};

}  // namespace sky
