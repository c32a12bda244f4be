#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {


// Orbits its object around a target under a horizontal finger drag, zooming the main camera in
// a little while the finger is down; left alone it drifts slowly round and zooms back out.
//
// On a chase camera it turns the chase camera's view round the bus instead: a mouse or finger
// drag that starts on free screen (not on a button or pedal) looks around, and once let go the
// view eases back behind the bus. On the driver's seat (a FirstPersonView) the same drag turns
// the driver's head, which eases back to the road ahead.
class CameraRotation : public Component {
public:
    float cameraRotateSpeed = 5.0f;
    Ref<GameObject> vehicleRoot;
    float x = 0.0f;  // orbit step, degrees per frame
    bool IsCameraStop = false;
    float lookAroundDegrees = 180.0f;  // of turn for a drag across the whole window width
    float returnSharpness = 3.0f;      // per second, easing back behind the bus

    bool lookingAround() const { return dragPointer_ != kNoPointer; }

    static constexpr float kMinFov = 50.0f;
    static constexpr float kMaxFov = 60.0f;

    static void Reflect(TypeBuilder<CameraRotation>& t);

    void LateUpdate() override;

private:
    static constexpr int kNoPointer = -1000;
    void LookAround(float& yaw, float dt);
    int dragPointer_ = kNoPointer;
};

}  // namespace sky
