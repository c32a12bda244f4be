#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class GameObject;

// Circles its object round a target at a fixed distance and height, always facing a point a
// little above the target: the home page's slow camera round the parked bus. One sine and cosine
// a frame, so the live backdrop costs the menu nothing but its drawing.
class OrbitCamera : public Component {
public:
    Ref<GameObject> target;
    float radius = 18.0f;
    float height = 5.0f;
    float lookHeight = 1.5f;
    float degreesPerSecond = 6.0f;
    float angle = 0.0f;  // degrees round the target's vertical axis; 0 looks from +Z

    static void Reflect(TypeBuilder<OrbitCamera>& t);

    void OnEnable() override;
    void Update() override;

private:
    void Place();
};

}  // namespace sky
