/*
 * Turns the controller's braking and gear state into lamp colours by switching the emissive colour
 * of two groups of meshes. LateUpdate remembers what it last painted and touches the meshes again
 * only when a state changes. Start clears that memory and runs one pass straight away, so the
 * lamps are right before the first frame update.
 */
#include "vehicle/VehicleLamps.h"

#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleParts.h"

namespace sky {

void VehicleLamps::Reflect(TypeBuilder<VehicleLamps>& t) {
    t.Field("controller", &VehicleLamps::controller)
        .Field("brakeLamps", &VehicleLamps::brakeLamps)
        .Field("reverseLamps", &VehicleLamps::reverseLamps)
        .Field("brakeOff", &VehicleLamps::brakeOff)
        .Field("brakeOn", &VehicleLamps::brakeOn)
        .Field("reverseOff", &VehicleLamps::reverseOff)
        .Field("reverseOn", &VehicleLamps::reverseOn);
}

VehicleController* VehicleLamps::Controller() { return VehicleParts::Controller(controller, gameObject()); }

void VehicleLamps::Light(const std::vector<Ref<GameObject>>& lamps, const Color& c) {
    for (const auto& lamp : lamps)
        if (GameObject* g = lamp.get())
            if (auto* mr = g->GetComponent<MeshRenderer>()) mr->emissive = c;
}

void VehicleLamps::Start() {
    shown_ = false;
    LateUpdate();
}

void VehicleLamps::LateUpdate() {
    VehicleController* vc = Controller();
    bool brake = vc && vc->braking();
    bool reverse = vc && vc->gear() < 0;
    // shown_ forces the first paint: a bus that starts neither braking nor reversing already
    // matches the flags' initial false, and the off colours would never be written.
    if (shown_ && brake == brakeLit_ && reverse == reverseLit_) return;
    brakeLit_ = brake;
    reverseLit_ = reverse;
    shown_ = true;
    Light(brakeLamps, brake ? brakeOn : brakeOff);
    Light(reverseLamps, reverse ? reverseOn : reverseOff);
}

}  // namespace sky
