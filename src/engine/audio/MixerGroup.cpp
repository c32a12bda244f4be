/*
 * Turns decibel settings into the linear gain of a group and its parents, and resolves group names
 * in scene data. Volumes and parents are read under the mixer's one mutex, which is not recursive,
 * so code already holding it must call EffectiveGainLocked; EffectiveGain would deadlock.
 */
#include "engine/audio/MixerGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"

namespace sky {

float MixerGroup::DbToGain(float db) {
    // The negated comparison makes NaN silent too.
    if (!(db > kSilentDb)) return 0.0f;
    return std::pow(10.0f, std::min(db, kMaxDb) / 20.0f);
}

float MixerGroup::volumeDb() const {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return volumeDb_;
}

void MixerGroup::SetVolumeDb(float db) {
    if (std::isnan(db)) return;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    volumeDb_ = std::clamp(db, kSilentDb, kMaxDb);
}

MixerGroup* MixerGroup::parent() const {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return parent_;
}

bool MixerGroup::SetParent(MixerGroup* parent) {
    if (parent && &parent->mixer_ != &mixer_) return false;
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    // Meeting this group on the way up means a cycle, in which EffectiveGainLocked might never
    // end. A null parent skips the walk and detaches the group.
    for (MixerGroup* p = parent; p; p = p->parent_)
        if (p == this) return false;
    parent_ = parent;
    return true;
}

// The mixing thread never reads the exposed name, so the main thread needs no lock to read it.
const std::string& MixerGroup::exposedParameter() const { return exposed_; }

void MixerGroup::Expose(const std::string& parameter) {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    // Comes before the assignment, so exposing the same name again on this group leaves it
    // exposed.
    if (!parameter.empty()) mixer_.RemoveGroupExposure(parameter);
    exposed_ = parameter;
}

float MixerGroup::EffectiveGain() const {
    std::lock_guard<std::mutex> lock(mixer_.mutex_);
    return EffectiveGainLocked();
}

float MixerGroup::EffectiveGainLocked() const {
    float g = 1.0f;
    // Two nested groups at -20 dB give 0.1 * 0.1 = 0.01; the walk ends early once a group is
    // silent.
    for (const MixerGroup* p = this; p && g > 0.0f; p = p->parent_) g *= DbToGain(p->volumeDb_);
    return g;
}

void FieldCodec<Ref<MixerGroup>>::Load(Ref<MixerGroup>& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) detail::WrongType("mixer group name", j);
    const std::string name = j.get<std::string>();
    Engine* engine = Engine::TryGet();
    if (!engine) throw FieldError("no audio mixer is running to find group \"" + name + "\"");
    MixerGroup* g = engine->audio().FindGroup(name);
    if (!g) {
        std::string known;
        for (const auto& n : engine->audio().GroupNames()) known += (known.empty() ? "" : ", ") + n;
        throw FieldError("unknown mixer group \"" + name + "\" (groups: " + known + ")");
    }
    v = Ref<MixerGroup>(g);
}

}  // namespace sky
