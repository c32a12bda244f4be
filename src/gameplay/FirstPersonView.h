#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class MeshRenderer;

// The driver's seat. Sits on the first-person camera: while the camera is live the cockpit
// interior is shown and the bus's own model is hidden (its panels would fill the view from
// inside); when the camera goes off, both are put back as they were. Whatever the model is made
// of, every renderer under its root is hidden, except the interior's and this camera's own.
class FirstPersonView : public Component {
public:
    Ref<GameObject> interior;  // the cockpit, shown only in this view
    Ref<GameObject> model;     // root of the exterior to hide; empty: this camera's parent

    static void Reflect(TypeBuilder<FirstPersonView>& t);

    void OnEnable() override;
    void OnDisable() override;

private:
    GameObject* Model() const;
    std::vector<Ref<MeshRenderer>> hidden_;
};

}  // namespace sky
