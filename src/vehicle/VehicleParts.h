#pragma once
#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"

namespace sky {

class Engine;
class VehicleController;

// How a part of the bus (its sounds, its effects, its lamps) finds what it works with: the
// controller it was given or else the one on its own object, and its own objects under one of the
// bus's groups ("All Audio Sources", "Effects"), made the first time so a bus from a scene file
// that already has them keeps its own.
class VehicleParts {
public:
    // The groups: every source under the first, so the sound setting reaches all of them.
    static constexpr const char* kAudio = "All Audio Sources";
    static constexpr const char* kEffects = "Effects";

    static VehicleController* Controller(const Ref<VehicleController>& given, GameObject& self);

    // The object `name` under the bus's group `group`, both made where missing.
    static GameObject& Object(Engine& engine, GameObject& bus, const char* group, const char* name);

    // The same object's component T, added where missing.
    template <class T>
    static T& Part(Engine& engine, GameObject& bus, const char* group, const char* name) {
        GameObject& o = Object(engine, bus, group, name);
        T* c = o.GetComponent<T>();
        return c ? *c : *o.AddComponent<T>();
    }
};

}  // namespace sky
