#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// The main driving camera: sits behind and above the bus and looks a little ahead of it,
// swinging round after it in bends. It moves in the physics steps, the same steps that move the
// bus, so the bus never shivers on screen when the display runs at another rate than physics.
class ChaseCamera : public Component {
public:
    Ref<GameObject> target;        // empty: the active player bus
    float distance = 13.0f;        // metres behind the bus
    float height = 5.5f;           // metres above the bus's origin
    float lookAhead = 8.0f;        // metres ahead of the bus the camera aims at
    float lookHeight = 1.5f;
    float followSharpness = 6.0f;  // per second; higher follows the position more tightly
    float turnSharpness = 3.0f;    // per second; how quickly the camera swings round behind
    float minDistance = 8.0f;      // never closer than this on the ground plane: no view down on the roof
    float reverseSpeed = 8.0f;     // km/h backwards from which the camera trails the way the bus goes
    float speedFov = 8.0f;         // degrees of extra field of view at fullFovSpeed
    float fullFovSpeed = 100.0f;   // km/h
    // Degrees the camera is turned round the bus from its place behind it (a look around by
    // dragging); 0 behind, positive clockwise seen from above.
    float orbitYaw = 0.0f;

    static void Reflect(TypeBuilder<ChaseCamera>& t);

    void OnEnable() override;
    void FixedUpdate() override;

    // Puts the camera straight at its place behind the target (on activation and after a respawn
    // far away, so it does not sweep across the landscape).
    void Snap();
    GameObject* Target() const;

private:
    void Place(float dt);
    glm::vec3 FlatForward(const GameObject& t) const;
    glm::vec3 TravelHeading(const GameObject& t);
    void WidenWithSpeed(float kmh, float dt);
    glm::vec3 heading_{0.0f, 0.0f, 1.0f};
    glm::vec3 lastTargetPos_{0.0f};
    bool placed_ = false;
    bool reversing_ = false;
    float baseFov_ = -1.0f;  // the camera's own field of view, before any widening
};

}  // namespace sky
