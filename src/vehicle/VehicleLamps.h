#pragma once
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class VehicleController;

// The bus's rear lamps follow what the driver does: the brake lamps glow while the brakes (or the
// hand brake) are on, the reversing lamps while the bus is in reverse. Each lamp is a mesh whose
// emissive colour is switched; the lamps' own colour stays as the model made it.
class VehicleLamps : public Component {
public:
    Ref<VehicleController> controller;     // empty: the one on this object
    std::vector<Ref<GameObject>> brakeLamps;
    std::vector<Ref<GameObject>> reverseLamps;
    Color brakeOff{0.38f, 0.06f, 0.06f, 1.0f};
    Color brakeOn{1.0f, 0.12f, 0.08f, 1.0f};
    Color reverseOff{0.12f, 0.12f, 0.12f, 1.0f};
    Color reverseOn{0.95f, 0.95f, 0.9f, 1.0f};

    static void Reflect(TypeBuilder<VehicleLamps>& t);

    bool brakeLit() const { return brakeLit_; }
    bool reverseLit() const { return reverseLit_; }

    void Start() override;
    void LateUpdate() override;

private:
    VehicleController* Controller();
    static void Light(const std::vector<Ref<GameObject>>& lamps, const Color& c);
    bool brakeLit_ = false;
    bool reverseLit_ = false;
    bool shown_ = false;
};

}  // namespace sky
