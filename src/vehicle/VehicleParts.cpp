/*
 * Finds the controller and the named objects that the bus's parts work with, creating a group or
 * object only when the lookup fails.
 */
#include "vehicle/VehicleParts.h"

#include "engine/core/Engine.h"
#include "vehicle/VehicleController.h"

namespace sky {

VehicleController* VehicleParts::Controller(const Ref<VehicleController>& given, GameObject& self) {
    if (VehicleController* c = given.get()) return c;
    // May be null, so callers check the result.
    return self.GetComponent<VehicleController>();
}

GameObject& VehicleParts::Object(Engine& engine, GameObject& bus, const char* group, const char* name) {
    GameObject* g = bus.Find(group);
    if (!g) g = engine.CreateObject(group, &bus);
    GameObject* o = g->Find(name);
    return o ? *o : *engine.CreateObject(name, g);
}

}  // namespace sky
