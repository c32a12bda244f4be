#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// A light source shining along its object's +Z. The scene's sun is the Directional one; the bus
// headlights are Spot lights the game switches by (de)activating their object.
class Light : public Component {
public:
    enum class Type { Directional, Spot, Point };

    Type type = Type::Directional;
    Color color{1, 1, 1, 1};
    float intensity = 1.0f;
    float range = 10.0f;      // Spot/Point: distance at which the light has faded out, metres
    float spotAngle = 30.0f;  // Spot: full cone angle, degrees

    static void Reflect(TypeBuilder<Light>& t);
};

}  // namespace sky
