#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// Orbits its object around a target under a horizontal finger drag, zooming the main camera in
// a little while the finger is down; left alone it drifts slowly round and zooms back out.
class CameraRotation : public Component {
public:
    float cameraRotateSpeed = 5.0f;
    Ref<GameObject> vehicleRoot;
    float x = 0.0f;  // orbit step, degrees per frame
    bool IsCameraStop = false;

    static constexpr float kMinFov = 50.0f;
    static constexpr float kMaxFov = 60.0f;

    static void Reflect(TypeBuilder<CameraRotation>& t);

    void LateUpdate() override;
};

}  // namespace sky
