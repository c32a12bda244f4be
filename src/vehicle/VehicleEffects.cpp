/*
 * Turns the motion of a bus into particles and skid marks. Awake creates the emitters and the mark
 * layer, and each physics step then feeds them from the controller's wheel contacts, the rigid
 * body's velocity and the driving-event detector. Tyre smoke, marks, dust and splashes are decided
 * wheel by wheel, while sparks come from contacts of the body itself. The exhaust is set apart: it
 * runs on a continuous rate that LateUpdate derives from the drive pedal. The detector keeps state
 * between steps, so it has to be stepped before its restart flag is read.
 */
#include "vehicle/VehicleEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/BulletState.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RainEmitter.h"
#include "engine/render/SkidMarks.h"
#include "vehicle/VehicleController.h"
#include "vehicle/VehicleParts.h"

namespace sky {
namespace {

constexpr float kScrapeSpeed = 2.0f;  // m/s of sliding along a surface before it sparks

// Tarmac is what the game draws as road: the road pattern, asphalt, or a made road mesh.
bool DrawsRoad(const GameObject& o) {
    const MeshRenderer* mr = o.GetComponent<MeshRenderer>();
    // The pattern and texture must match exactly, but for the mesh "road" anywhere in its name is
    // enough.
    return mr && (mr->pattern == "road" || mr->texture == "tex/asphalt" || mr->mesh.find("road") != std::string::npos);
}

// What a wheel stands on is tarmac when it draws as road itself, or, for an object that is only a
// collision shape, when one of the few objects beside it that draw the road does.
bool IsTarmac(const GameObject& ground) {
    // An object with its own renderer is judged by that alone; its siblings are not asked.
    if (ground.GetComponent<MeshRenderer>()) return DrawsRoad(ground);
    const GameObject* parent = ground.parent();
    // A parent with more than 16 children is taken for a general container, where a road sibling
    // says nothing about this shape.
    if (!parent || parent->childCount() > 16) return false;
    for (int i = 0; i < parent->childCount(); ++i)
        if (DrawsRoad(*parent->child(i))) return true;
    return false;
}

void Tune(ParticleEmitter& e, int max, float life, float size0, float size1, Color c0, Color c1, float spread,
          float gravity, float drag, bool additive = false) {
    e.maxParticles = max;
    e.lifetime = life;
    e.startSize = size0;
    e.endSize = size1;
    e.startColor = c0;
    e.endColor = c1;
    e.spread = spread;
    e.gravity = gravity;
    e.drag = drag;
    e.additive = additive;
}

}  // namespace

void VehicleEffects::Reflect(TypeBuilder<VehicleEffects>& t) {
    t.Field("controller", &VehicleEffects::controller)
        .Field("exhaustPosition", &VehicleEffects::exhaustPosition)
        .Field("smokeRate", &VehicleEffects::smokeRate)
        .Field("skidFromSlide", &VehicleEffects::skidFromSlide)
        .Field("dustRate", &VehicleEffects::dustRate)
        .Field("dustFromSpeed", &VehicleEffects::dustFromSpeed)
        .Field("splashRate", &VehicleEffects::splashRate)
        .Field("splashFromSpeed", &VehicleEffects::splashFromSpeed)
        .Field("scrapeSparkRate", &VehicleEffects::scrapeSparkRate)
        .Field("impactSparks", &VehicleEffects::impactSparks)
        .Field("exhaustRate", &VehicleEffects::exhaustRate);
}

// Part hands back a reference, so the pointer is never null and Awake can use it unchecked.
ParticleEmitter* VehicleEffects::MakeEmitter(const char* name) {
    return &VehicleParts::Part<ParticleEmitter>(engine(), gameObject(), VehicleParts::kEffects, name);
}

void VehicleEffects::Awake() {
    ParticleEmitter* e = MakeEmitter("Tyre Smoke");
    // Smoke swells from 0.7 to 3.4 while its alpha runs down to 0, so a puff thins out instead of
    // vanishing at full strength.
    Tune(*e, 320, 2.2f, 0.7f, 3.4f, {0.88f, 0.88f, 0.88f, 0.65f}, {0.8f, 0.8f, 0.82f, 0.0f}, 0.8f, -0.05f, 1.2f);
    smoke_ = Ref<ParticleEmitter>(e);
    e = MakeEmitter("Sparks");
    // The only additive emitter here; these particles shrink with age, where the others grow.
    Tune(*e, 200, 0.45f, 0.14f, 0.05f, {1.0f, 0.85f, 0.4f, 1.0f}, {1.0f, 0.3f, 0.05f, 0.0f}, 3.0f, 1.0f, 0.5f, true);
    sparks_ = Ref<ParticleEmitter>(e);
    e = MakeEmitter("Dust");
    Tune(*e, 240, 1.8f, 0.4f, 2.4f, {0.62f, 0.53f, 0.40f, 0.5f}, {0.66f, 0.58f, 0.46f, 0.0f}, 0.9f, 0.05f, 1.0f);
    dust_ = Ref<ParticleEmitter>(e);
    e = MakeEmitter("Splashes");
    Tune(*e, 260, 0.6f, 0.25f, 0.9f, {0.85f, 0.9f, 0.95f, 0.45f}, {0.85f, 0.9f, 0.95f, 0.0f}, 1.0f, 1.0f, 0.8f);
    splashes_ = Ref<ParticleEmitter>(e);
    e = MakeEmitter("Exhaust");
    Tune(*e, 80, 1.6f, 0.15f, 0.9f, {0.3f, 0.3f, 0.32f, 0.35f}, {0.45f, 0.45f, 0.48f, 0.0f}, 0.25f, -0.04f, 0.8f);
    e->transform().localPosition = exhaustPosition;
    e->velocity = {0.0f, 0.3f, -1.2f};
    exhaust_ = Ref<ParticleEmitter>(e);

    marks_ = Ref<SkidMarks>(&VehicleParts::Part<SkidMarks>(engine(), gameObject(), VehicleParts::kEffects, "Skid Marks"));
}

void VehicleEffects::Start() {
    detect_ = DrivingEvents{};
    // Applied again because exhaustPosition may have changed since Awake placed the emitter.
    if (ParticleEmitter* e = exhaust_.get()) e->transform().localPosition = exhaustPosition;
}

bool VehicleEffects::Raining() const {
    for (RainEmitter* r : engine().CachedObjectsOfType<RainEmitter>())
        if (r->isActiveAndEnabled()) return true;
    return false;
}

// Finds the deepest contact of the body by walking through all of the world's manifolds. The
// wheels are rays and leave no manifolds, so rolling on them does not count. point and normal are
// written only when the result is true.
bool VehicleEffects::BodyContact(const RigidBody& rb, glm::vec3& point, glm::vec3& normal) const {
    const btRigidBody* self = rb.bulletBody();
    if (!self) return false;
    btDispatcher* dispatcher = engine().physics().bulletWorld().getDispatcher();
    float deepest = 0.02f;  // only touching contacts count, not the margin around them
    bool found = false;
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i) {
        const btPersistentManifold* pm = dispatcher->getManifoldByIndexInternal(i);
        const bool first = pm->getBody0() == self;
        // Bullet may list the bus as either body of a pair, so both sides are checked, and `first`
        // later picks the matching point and normal sign.
        if (!first && pm->getBody1() != self) continue;
        for (int k = 0; k < pm->getNumContacts(); ++k) {
            const btManifoldPoint& cp = pm->getContactPoint(k);
            // Distance is negative when shapes overlap, and each hit tightens the limit: after
            // 0.01, a contact at -0.03 wins and one at 0.015 is passed over.
            if (cp.getDistance() < deepest) {
                deepest = cp.getDistance();
                point = bt::ToGlm(first ? cp.getPositionWorldOnA() : cp.getPositionWorldOnB());
                // Bullet's normal points from B to A; turn it away from what the bus touches.
                normal = bt::ToGlm(cp.m_normalWorldOnB) * (first ? 1.0f : -1.0f);
                found = true;
            }
        }
    }
    return found;
}

void VehicleEffects::FixedUpdate() {
    VehicleController* vc = VehicleParts::Controller(controller, gameObject());
    RigidBody* rb = gameObject().GetComponent<RigidBody>();
    SkidMarks* marks = marks_.get();
    if (!vc || !rb || !marks) return;
    const float dt = static_cast<float>(Engine::kFixedStep);
    const DrivingEvents::Rules rules;
    // Runs before the early return below, so the detector also sees the step in which the bus was
    // respawned.
    const DrivingEvents::Step step = detect_.FixedStep(*vc, *rb, rules, dt);
    const Transform& t = transform();
    const glm::vec3 up = t.up(), v = rb->velocity();
    const float speed = glm::length(v), kmh = speed * 3.6f;
    if (detect_.restarted()) {
        // A respawn is no slide: nothing joins the old marks to the new place.
        for (int i = 0; i < vc->wheelCount(); ++i) marks->Lift(i);
        return;
    }

    // One slide value for the whole bus; the wheels differ only in whether and where they touch.
    const float slide = DrivingEvents::Slide(*vc, *rb, t.right(), rules);
    const bool anyOnGround = DrivingEvents::AnyWheelOnGround(*vc);
    const bool rain = Raining();
    // 1 at 50 km/h and capped at 2 from 100 km/h, so dust, splashes and scraping sparks stop
    // growing there.
    const float pace = std::clamp(kmh / 50.0f, 0.0f, 2.0f);
    for (int i = 0; i < vc->wheelCount(); ++i) {
        const VehicleWheel& w = vc->wheels[static_cast<size_t>(i)];
        const VehicleController::WheelContact* touch = vc->WheelContactOf(i);
        const bool onGround = touch != nullptr;
        glm::vec3 contact;
        if (touch) {
            contact = touch->point;
        } else {
            const GameObject* visual = w.visual.get();
            const glm::vec3 centre = visual ? visual->transform().position() : t.TransformPoint(w.position);
            // A wheel in the air has no contact point, so one is estimated a radius below its
            // centre; dust can still rise from there.
            contact = centre - up * std::max(w.radius, 0.05f);
        }
        const glm::vec3 outward = glm::normalize(t.right() * (w.position.x < 0.0f ? -1.0f : 1.0f));
        if (onGround && slide > 0.0f && smoke_)
            smoke_->Emit(smokeRate * slide * dt, contact + up * 0.25f, v * 0.25f + up * 0.7f);
        // Every wheel gets either Mark or Lift here, so a strip ends as soon as the wheel leaves
        // the ground or grips again. A slide of 0.5 gives strength 0.8, and from 0.7 on it is
        // full.
        if (onGround && slide >= skidFromSlide) marks->Mark(i, contact, touch->normal, std::min(1.0f, slide + 0.3f));
        else marks->Lift(i);
        // Off the tarmac, or hanging over the road's edge while the others still hold it.
        const bool offRoad = onGround ? (touch->ground && !IsTarmac(*touch->ground)) : anyOnGround;
        // With all wheels in the air none counts as off the road, so a jump raises no dust.
        // Neither does a contact that carries no ground object.
        if (offRoad && kmh >= dustFromSpeed && dust_)
            dust_->Emit(dustRate * pace * dt, contact + up * 0.1f, v * 0.3f + up * 1.0f + outward * 0.6f);
        if (rain && onGround && kmh >= splashFromSpeed && splashes_)
            splashes_->Emit(splashRate * pace * dt, contact + up * 0.15f, v * 0.4f + up * 1.8f + outward * 1.6f);
    }

    if (sparks_) {
        // Left unset until BodyContact succeeds, so both branches below test `touching` before
        // using them.
        glm::vec3 point, normal;
        const bool touching = BodyContact(*rb, point, normal);
        // Only the body's own contact sparks: a jolt with nothing touching (a kerb under the
        // wheels, a shove from outside) is no hit of metal.
        if (step.impact && touching) {
            // A single burst, hence no dt, unlike the per-second rates. A speedLoss of 3 or less
            // gives half of impactSparks, 6 the full number, and 9 or more one and a half times
            // it.
            sparks_->Emit(impactSparks * std::clamp(step.speedLoss / 6.0f, 0.5f, 1.5f), point, normal * 3.0f + up * 2.0f);
        } else if (touching && speed >= kScrapeSpeed) {
            // Sparks fly along with the bus and off the surface it grinds on.
            sparks_->Emit(scrapeSparkRate * pace * dt, point, v * 0.6f + normal * 2.0f + up * 1.5f);
        }
    }
}

// The rate goes from exhaustRate with the pedal released to three times that at full pedal; half
// pedal doubles it. Without a controller it stays at the base rate.
void VehicleEffects::LateUpdate() {
    VehicleController* vc = VehicleParts::Controller(controller, gameObject());
    if (ParticleEmitter* e = exhaust_.get())
        e->rate = exhaustRate * (1.0f + 2.0f * (vc ? std::clamp(vc->drivePedal(), 0.0f, 1.0f) : 0.0f));
}

}  // namespace sky
