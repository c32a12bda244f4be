#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "engine/render/SkyMaterial.h"

namespace sky {

// The scene-wide look: which sky is shown (and with it ambient light and fog). One per scene;
// the level set-up swaps `skybox` to change the sky for every camera at once.
class RenderSettings : public Component {
public:
    Ref<SkyMaterial> skybox;
    float ambientIntensity = 1.0f;

    static void Reflect(TypeBuilder<RenderSettings>& t);

    // The live settings of the loaded scene (the one enabled last), or null.
    static RenderSettings* Current();

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace sky
