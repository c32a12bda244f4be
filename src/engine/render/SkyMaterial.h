#pragma once
#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// One look of the sky, held on a scene object so that the level set-up can pick among several
// (clear day, dusk, storm) and hand the chosen one to RenderSettings. The defaults are a clear day.
class SkyMaterial : public Component {
public:
    Color zenith{0.20f, 0.45f, 0.85f, 1};
    Color horizon{0.70f, 0.82f, 0.95f, 1};
    Color ground{0.35f, 0.38f, 0.36f, 1};
    Color sunColor{1.0f, 0.96f, 0.88f, 1};
    Color fogColor{0.72f, 0.82f, 0.92f, 1};
    float fogDensity = 0.004f;  // exponential-squared fog, per metre
    Color ambient{0.42f, 0.46f, 0.52f, 1};
    bool storm = false;         // heavy cloud cover and no sun disc

    static void Reflect(TypeBuilder<SkyMaterial>& t);
};

}  // namespace sky
