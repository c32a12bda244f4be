#pragma once
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class MeshRenderer;

// The driver's seat. Sits on the first-person camera: while the camera is live the cockpit
// interior is shown and the bus's own model is hidden (its panels would fill the view from
// inside); when the camera goes off, both are put back as they were. Whatever the model is made
// of, every renderer under its root is hidden, except the interior's and this camera's own.
// The driver can turn his head (CameraRotation on the same object does it under a drag) up to
// `maxHeadYaw` to either side; the head faces ahead again whenever the view comes back.
class FirstPersonView : public Component {
public:
    Ref<GameObject> interior;  // the cockpit, shown only in this view
    Ref<GameObject> model;     // root of the exterior to hide; empty: this camera's parent
    float maxHeadYaw = 80.0f;  // degrees

    static void Reflect(TypeBuilder<FirstPersonView>& t);

    // Degrees the head is turned from straight ahead, positive to the right.
    float headYaw() const { return headYaw_; }
    void SetHeadYaw(float degrees);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    GameObject* Model() const;
    std::vector<Ref<MeshRenderer>> hidden_;
    glm::quat rest_{1, 0, 0, 0};
    float headYaw_ = 0.0f;
};

}  // namespace sky
