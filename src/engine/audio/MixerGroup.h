#pragma once
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

class AudioMixer;

// A bus of the mixer: everything routed into it is scaled by its volume and then by its parents'.
// Groups belong to their mixer and live as long as it does; hold them through Ref<MixerGroup>.
class MixerGroup : public Trackable {
public:
    // At or below this the group is silent rather than merely quiet.
    static constexpr float kSilentDb = -80.0f;
    static constexpr float kMaxDb = 20.0f;

    const std::string& name() const { return name_; }
    AudioMixer& mixer() const { return mixer_; }

    float volumeDb() const;
    // Clamped to [-80, +20] dB; NaN is ignored.
    void SetVolumeDb(float db);

    MixerGroup* parent() const;
    // Refuses (returns false) a parent from another mixer or one that would make a cycle.
    bool SetParent(MixerGroup* parent);

    const std::string& exposedParameter() const;
    // Makes the volume reachable as mixer.SetFloat(parameter, dB); a name moves away from any
    // group that exposed it before. Empty hides it.
    void Expose(const std::string& parameter);

    // Linear gain of this group including its parents.
    float EffectiveGain() const;

    static float DbToGain(float db);

private:
    friend class AudioMixer;
    MixerGroup(AudioMixer& mixer, std::string name) : mixer_(mixer), name_(std::move(name)) {}
    float EffectiveGainLocked() const;

    AudioMixer& mixer_;
    const std::string name_;
    // Guarded by the mixer's mutex: the mixing thread reads them.
    float volumeDb_ = 0.0f;
    MixerGroup* parent_ = nullptr;
    std::string exposed_;
    float blockGain_ = 1.0f;  // EffectiveGain, refreshed by the mixing thread once per block
};

// Scene files name a mixer group by its name ("GameSound"); the group must exist in the running
// engine's mixer. null leaves the field empty.
template <>
struct FieldCodec<Ref<MixerGroup>> {
    static const char* Name() { return "mixer group"; }
    static void Load(Ref<MixerGroup>& v, const Json& j, LoadContext& ctx);
    static void Copy(Ref<MixerGroup>& d, const Ref<MixerGroup>& s, const CloneMap&) { d = s; }
};

}  // namespace sky
