#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// The values of one sky; a clear day by default (also what a scene without a sky shows).
struct SkyLook {
    Color zenith{0.20f, 0.45f, 0.85f, 1};
    Color horizon{0.70f, 0.82f, 0.95f, 1};
    Color ground{0.35f, 0.38f, 0.36f, 1};
    Color sunColor{1.0f, 0.96f, 0.88f, 1};
    Color fogColor{0.72f, 0.82f, 0.92f, 1};
    float fogDensity = 0.004f;  // exponential-squared fog, per metre
    Color ambient{0.42f, 0.46f, 0.52f, 1};
    bool storm = false;         // heavy cloud cover and no sun disc
};

// One look of the sky, held on a scene object so that the level set-up can pick among several
// (clear day, dusk, storm) and hand the chosen one to RenderSettings.
class SkyMaterial : public Component {
public:
    Color zenith = SkyLook{}.zenith;
    Color horizon = SkyLook{}.horizon;
    Color ground = SkyLook{}.ground;
    Color sunColor = SkyLook{}.sunColor;
    Color fogColor = SkyLook{}.fogColor;
    float fogDensity = SkyLook{}.fogDensity;
    Color ambient = SkyLook{}.ambient;
    bool storm = SkyLook{}.storm;

    static void Reflect(TypeBuilder<SkyMaterial>& t);

    SkyLook Look() const { return {zenith, horizon, ground, sunColor, fogColor, fogDensity, ambient, storm}; }
};

}  // namespace sky
