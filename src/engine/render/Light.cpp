/*
 * Registers a light's loadable fields; the numbers beside the type names must match the order of
 * Light::Type.
 */
#include "engine/render/Light.h"

namespace sky {

void Light::Reflect(TypeBuilder<Light>& t) {
    t.Enum("lightType", &Light::type, {{"Directional", 0}, {"Spot", 1}, {"Point", 2}})
        .Field("color", &Light::color)
        .Field("intensity", &Light::intensity)
        .Field("range", &Light::range)
        .Field("spotAngle", &Light::spotAngle);
}

}  // namespace sky
