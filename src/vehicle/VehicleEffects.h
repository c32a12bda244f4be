#pragma once
#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"
#include "vehicle/DrivingEvents.h"

namespace sky {

class ParticleEmitter;
class SkidMarks;
class VehicleController;
class RigidBody;

// What the bus throws up as it drives: tyre smoke and skid marks while the tyres slide or lock
// under hard braking, sparks where the body scrapes or hits something, dust where a wheel runs off
// the tarmac or hangs over the edge, spray from the wheels in the rain, and exhaust that thickens
// with the throttle. It reacts to the same slides, landings and knocks the bus's sounds do.
// The emitters and the skid marks are made at creation under the bus's "Effects"; each pool is
// bounded and the counts follow the quality level (see ParticleEmitter).
class VehicleEffects : public Component {
public:
    Ref<VehicleController> controller;          // empty: the one on this object
    glm::vec3 exhaustPosition{-0.8f, 0.45f, -5.5f};  // the tail pipe, in the bus's own space
    float smokeRate = 45.0f;     // puffs per second from each sliding wheel at full slide
    float skidFromSlide = 0.3f;  // slide (0..1) from which the tyres leave marks
    float dustRate = 30.0f;      // per second from each wheel off the tarmac, at 50 km/h
    float dustFromSpeed = 8.0f;  // km/h
    float splashRate = 40.0f;    // per second from each wheel in the rain, at 50 km/h
    float splashFromSpeed = 10.0f;  // km/h
    float scrapeSparkRate = 90.0f;  // per second while the body grinds along something
    float impactSparks = 40.0f;     // in one burst when it hits
    float exhaustRate = 8.0f;       // per second at idle; three times that flat out

    static void Reflect(TypeBuilder<VehicleEffects>& t);

    ParticleEmitter* smoke() const { return smoke_.get(); }
    ParticleEmitter* sparks() const { return sparks_.get(); }
    ParticleEmitter* dust() const { return dust_.get(); }
    ParticleEmitter* splashes() const { return splashes_.get(); }
    ParticleEmitter* exhaust() const { return exhaust_.get(); }
    SkidMarks* skidMarks() const { return marks_.get(); }

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    ParticleEmitter* MakeEmitter(const char* name);
    bool Raining() const;
    // Where the body touches anything but its wheels' road this step; false when it touches nothing.
    bool BodyContact(const RigidBody& rb, glm::vec3& point, glm::vec3& normal) const;

    Ref<ParticleEmitter> smoke_, sparks_, dust_, splashes_, exhaust_;
    Ref<SkidMarks> marks_;
    DrivingEvents detect_;
};

}  // namespace sky
