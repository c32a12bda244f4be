/*
 * Registers the component's sky values by name with the type builder: the same eight members, in
 * the same order, that Look gathers into a SkyLook.
 */
#include "engine/render/SkyMaterial.h"

namespace sky {

void SkyMaterial::Reflect(TypeBuilder<SkyMaterial>& t) {
    t.Field("zenith", &SkyMaterial::zenith)
        .Field("horizon", &SkyMaterial::horizon)
        .Field("ground", &SkyMaterial::ground)
        .Field("sunColor", &SkyMaterial::sunColor)
        .Field("fogColor", &SkyMaterial::fogColor)
        .Field("fogDensity", &SkyMaterial::fogDensity)
        .Field("ambient", &SkyMaterial::ambient)
        .Field("storm", &SkyMaterial::storm);
}

}  // namespace sky
