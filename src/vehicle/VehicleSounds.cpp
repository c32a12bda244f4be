#include "vehicle/VehicleSounds.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/Source.h"
#include "engine/audio/SynthClips.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/physics/RigidBody.h"
#include "engine/render/Camera.h"
#include "vehicle/VehicleController.h"

namespace sky {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Loops fade in and out over a few frames instead of clicking on and off.
constexpr float kFadeRate = 6.0f;  // share of full volume per second
constexpr float kSilent = 0.005f;
constexpr float kImpactQuiet = 0.3f;  // s between two impacts, so one crash is one crunch

}  // namespace

void VehicleSounds::Reflect(TypeBuilder<VehicleSounds>& t) {
    t.Field("controller", &VehicleSounds::controller)
        .Field("lowLayerPeak", &VehicleSounds::lowLayerPeak)
        .Field("squealSideSpeed", &VehicleSounds::squealSideSpeed)
        .Field("squealBrakeSpeed", &VehicleSounds::squealBrakeSpeed)
        .Field("windFromSpeed", &VehicleSounds::windFromSpeed)
        .Field("windFullSpeed", &VehicleSounds::windFullSpeed)
        .Field("landingAirTime", &VehicleSounds::landingAirTime)
        .Field("impactSpeedLoss", &VehicleSounds::impactSpeedLoss);
}

VehicleController* VehicleSounds::Controller() {
    if (VehicleController* c = controller.get()) return c;
    return gameObject().GetComponent<VehicleController>();
}

Source* VehicleSounds::MakeSource(const char* object, const char* clip, bool loop) {
    GameObject* audio = gameObject().Find("All Audio Sources");
    if (!audio) audio = engine().CreateObject("All Audio Sources", &gameObject());
    GameObject* o = audio->Find(object);
    if (!o) o = engine().CreateObject(object, audio);
    Source* src = o->GetComponent<Source>();
    if (!src) src = o->AddComponent<Source>();
    src->clip = SynthClips::Get(clip);
    src->SetLoop(loop);
    src->SetVolume(0.0f);
    return src;
}

// Made at creation like the engine loop, so whoever routes the bus's sources finds them.
void VehicleSounds::Awake() {
    low_ = Ref<Source>(MakeSource("Engine Low", "engine low", true));
    high_ = Ref<Source>(MakeSource("Engine High", "engine high", true));
    squeal_ = Ref<Source>(MakeSource("Tyre Squeal", "squeal", true));
    wind_ = Ref<Source>(MakeSource("Wind", "wind", true));
    events_ = Ref<Source>(MakeSource("Vehicle Events", "gear", false));
    events_->SetVolume(1.0f);
}

void VehicleSounds::Start() { started_ = false; }

void VehicleSounds::Follow(Source* src, float volume, float pitch) {
    if (!src) return;
    const float dt = std::max(engine().time().deltaTime(), 0.0f);
    float v = src->volume();
    v = volume > v ? std::min(volume, v + kFadeRate * dt) : std::max(volume, v - kFadeRate * dt);
    src->SetVolume(v);
    src->SetPitch(pitch);
    if (v > kSilent) {
        if (!src->isPlaying()) src->Play();
    } else if (src->isPlaying()) {
        src->Stop();
    }
}

void VehicleSounds::UpdateEngine(VehicleController& vc) {
    const float span = std::max(vc.maxRpm - vc.idleRpm, 1.0f);
    const float r = Clamp01((vc.rpm() - vc.idleRpm) / span);
    const float peak = std::clamp(lowLayerPeak, 0.05f, 0.95f);
    const float idle = Clamp01(1.0f - r / peak);
    const float high = Clamp01((r - peak) / (1.0f - peak));
    weights_[0] = idle;
    weights_[1] = 1.0f - idle - high;
    weights_[2] = high;
    vc.SetEngineLoopGain(idle);
    // Under load the upper layers roar; coasting at the same revs they only hum.
    const float load = 0.35f + 0.65f * Clamp01(vc.drivePedal());
    const float pitch = vc.enginePitch();
    // The upper layers follow at once: a fade here would lag the revs it describes.
    for (auto [src, w] : {std::pair{low_.get(), weights_[1]}, std::pair{high_.get(), weights_[2]}}) {
        if (!src) continue;
        src->SetVolume(w * load);
        src->SetPitch(pitch);
        if (w > kSilent && !src->isPlaying()) src->Play();
        else if (w <= kSilent && src->isPlaying()) src->Stop();
    }
}

void VehicleSounds::FixedUpdate() {
    VehicleController* vc = Controller();
    RigidBody* rb = gameObject().GetComponent<RigidBody>();
    if (!vc || !rb) return;
    const float dt = static_cast<float>(Engine::kFixedStep);
    const glm::vec3 v = rb->velocity();
    bool anyOnGround = false;
    for (int i = 0; i < vc->wheelCount(); ++i) anyOnGround = anyOnGround || vc->WheelOnGround(i);
    if (!started_ || vc->speedSets() != lastSpeedSets_) {
        // A speed set from outside (a respawn) is no crash, and the first step has nothing to compare.
        started_ = true;
        lastSpeedSets_ = vc->speedSets();
        lastVelocity_ = v;
        lastGear_ = vc->gear();
        airTime_ = anyOnGround ? 0.0f : landingAirTime;  // a bus dropped into the scene lands audibly
        return;
    }
    if (!anyOnGround) {
        airTime_ += dt;
        fallSpeed_ = std::max(fallSpeed_, -v.y);
    } else {
        if (airTime_ >= landingAirTime && events_) {
            events_->PlayOneShot(SynthClips::Get("thump"), std::clamp(0.4f + fallSpeed_ / 8.0f, 0.4f, 1.0f));
            ++landings_;
        }
        airTime_ = 0.0f;
        fallSpeed_ = 0.0f;
    }
    // Level speed lost faster than any brake can: the body hit something.
    sinceImpact_ += dt;
    const glm::vec2 before(lastVelocity_.x, lastVelocity_.z), now(v.x, v.z);
    const float loss = glm::length(before - now);
    if (loss >= impactSpeedLoss && sinceImpact_ >= kImpactQuiet && events_) {
        events_->PlayOneShot(SynthClips::Get("impact"), Clamp01(0.3f + loss / 10.0f));
        ++impacts_;
        sinceImpact_ = 0.0f;
    }
    lastVelocity_ = v;
}

void VehicleSounds::LateUpdate() {
    VehicleController* vc = Controller();
    if (!vc) return;
    UpdateEngine(*vc);
    if (vc->gear() != lastGear_) {
        if (started_ && events_) {
            events_->PlayOneShot(SynthClips::Get("gear"), 0.9f);
            ++gearChanges_;
        }
        lastGear_ = vc->gear();
    }
    const float kmh = std::fabs(vc->speedKmh());
    bool anyOnGround = false;
    for (int i = 0; i < vc->wheelCount(); ++i) anyOnGround = anyOnGround || vc->WheelOnGround(i);
    float slide = 0.0f;
    if (anyOnGround) {
        if (RigidBody* rb = gameObject().GetComponent<RigidBody>()) {
            const float side = std::fabs(glm::dot(rb->velocity(), transform().right()));
            slide = Clamp01((side - squealSideSpeed) / 3.0f);
        }
        if (vc->braking() && kmh >= squealBrakeSpeed) slide = std::max(slide, 0.6f);
    }
    Follow(squeal_.get(), 0.7f * slide, 0.9f + 0.2f * slide);
    const float w = Clamp01((kmh - windFromSpeed) / std::max(windFullSpeed - windFromSpeed, 1.0f));
    Follow(wind_.get(), 0.6f * std::pow(w, 1.5f), 0.8f + 0.6f * w);
    Place(vc->engineSource());
    for (Source* s : {low_.get(), high_.get(), squeal_.get(), wind_.get(), events_.get()}) Place(s);
}

// Each voice sits where its object is, left or right of whoever the active camera looks through;
// never fully on one side, as a bus is never a point.
void VehicleSounds::Place(Source* src) {
    if (!src) return;
    float pan = 0.0f;
    if (Camera* cam = Camera::Main()) {
        const glm::vec3 to = src->transform().position() - cam->transform().position();
        const float d = glm::length(to);
        if (d > 0.5f) pan = 0.8f * glm::dot(to / d, cam->transform().right());
    }
    if (pan != src->pan()) src->SetPan(pan);
}

}  // namespace sky
