/*
 * Drives the bus's looping voices and one-shots from the controller and the rigid body. Awake
 * makes the sources. FixedUpdate feeds the event detector and plays landings and hits, as these
 * are judged per physics step. LateUpdate sets the volume and pitch of the loops, plays gear
 * changes and pans each voice. The two share started_ and lastGear_, which keep gear sounds quiet
 * until the detector has taken its first reading.
 */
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
#include "vehicle/VehicleParts.h"

namespace sky {
namespace {

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Loops fade in and out over a few frames instead of clicking on and off.
constexpr float kFadeRate = 6.0f;  // share of full volume per second
// At or below this volume a loop is stopped instead of being left to play unheard.
constexpr float kSilent = 0.005f;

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

Source* VehicleSounds::MakeSource(const char* object, const char* clip, bool loop) {
    Source* src = &VehicleParts::Part<Source>(engine(), gameObject(), VehicleParts::kAudio, object);
    src->clip = SynthClips::Get(clip);
    src->SetLoop(loop);
    // Silent at first; Follow and UpdateEngine raise the loops when there is something to hear.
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
    // Nothing later sets this source's volume, so the zero from MakeSource has to be undone here
    // or the one-shots would stay mute.
    events_->SetVolume(1.0f);
}

void VehicleSounds::Start() {
    // Mutes gear changes until FixedUpdate sees the fresh detector report a restart.
    started_ = false;
    detect_ = DrivingEvents{};
}

void VehicleSounds::Follow(Source* src, float volume, float pitch) {
    if (!src) return;
    const float dt = std::max(engine().time().deltaTime(), 0.0f);
    float v = src->volume();
    // Moves towards the target by at most kFadeRate * dt and stops exactly on it. With 0.02 s
    // frames the step is 0.12, so a rise from 0 to 0.7 takes six frames.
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
    // Keeps the peak off 0 and 1, since both r / peak and 1 - peak are used in divisions below.
    const float peak = std::clamp(lowLayerPeak, 0.05f, 0.95f);
    const float idle = Clamp01(1.0f - r / peak);
    const float high = Clamp01((r - peak) / (1.0f - peak));
    weights_[0] = idle;
    // Idle is zero above the peak and high is zero below it, so the remainder never goes negative
    // and the three add up to 1. With a peak of 0.4, r = 0.2 gives 0.5, 0.5, 0 and r = 0.7 gives
    // 0, 0.5, 0.5.
    weights_[1] = 1.0f - idle - high;
    weights_[2] = high;
    // The idle layer plays on the controller's own source, so its share is handed over instead of
    // being set in the loop below.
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

DrivingEvents::Rules VehicleSounds::Rules() const {
    // Filled by position, so the order here must follow the fields of DrivingEvents::Rules.
    return {squealSideSpeed, squealBrakeSpeed, landingAirTime, impactSpeedLoss};
}

void VehicleSounds::FixedUpdate() {
    VehicleController* vc = VehicleParts::Controller(controller, gameObject());
    RigidBody* rb = gameObject().GetComponent<RigidBody>();
    if (!vc || !rb) return;
    const DrivingEvents::Step step = detect_.FixedStep(*vc, *rb, Rules(), static_cast<float>(Engine::kFixedStep));
    // A restart has no earlier step to compare with: take the current gear as known and skip
    // landings and hits for this step.
    if (detect_.restarted()) {
        started_ = true;
        lastGear_ = vc->gear();
        return;
    }
    if (step.landed && events_) {
        // A fall at 2 m/s plays at 0.65; from 4.8 m/s on it is at full volume.
        events_->PlayOneShot(SynthClips::Get("thump"), std::clamp(0.4f + step.fallSpeed / 8.0f, 0.4f, 1.0f));
        ++landings_;
    }
    if (step.impact && events_) {
        // A loss of 2.5 m/s plays at 0.55, and 7 m/s or more at full volume.
        events_->PlayOneShot(SynthClips::Get("impact"), Clamp01(0.3f + step.speedLoss / 10.0f));
        ++impacts_;
    }
}

void VehicleSounds::LateUpdate() {
    VehicleController* vc = VehicleParts::Controller(controller, gameObject());
    if (!vc) return;
    UpdateEngine(*vc);
    if (vc->gear() != lastGear_) {
        if (started_ && events_) {
            events_->PlayOneShot(SynthClips::Get("gear"), 0.9f);
            ++gearChanges_;
        }
        // Updated even when no sound was played, so a change made before the first step is not
        // announced late.
        lastGear_ = vc->gear();
    }
    const float kmh = std::fabs(vc->speedKmh());
    const RigidBody* rb = gameObject().GetComponent<RigidBody>();
    const float slide = rb ? DrivingEvents::Slide(*vc, *rb, transform().right(), Rules()) : 0.0f;
    Follow(squeal_.get(), 0.7f * slide, 0.9f + 0.2f * slide);
    // The floor of 1 km/h avoids dividing by zero when both speeds are set alike. With the
    // defaults, 72.5 km/h gives w = 0.5, a volume of about 0.21 and a pitch of 1.1.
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
        // Very close to the camera the direction is unstable, and at zero distance undefined, so
        // the voice stays centred. A source 45 degrees to the right gets about 0.57.
        if (d > 0.5f) pan = 0.8f * glm::dot(to / d, cam->transform().right());
    }
    if (pan != src->pan()) src->SetPan(pan);
}

}  // namespace sky
