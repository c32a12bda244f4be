/*
 * Mixes playing clips into stereo output and keeps their positions moving even when nothing can be
 * heard. Start adds a voice to voices_; MixLocked renders the voices for the device callback or
 * RenderOffline, while Update moves them by frame time through AdvanceLocked in silent mode. mode_
 * decides whether Update does this, so a voice is not advanced twice. mutex_ guards the voices,
 * since the device may call from its own thread, and the methods ending in Locked expect it to be
 * held.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/platform/Log.h"
#include "engine/platform/Threads.h"

namespace sky {

AudioMixer::AudioMixer() {
    // Master comes first because Group() hangs new groups under master_. The pointer stays valid
    // as groups_ grows, since the vector moves the unique_ptrs and not the groups.
    groups_.push_back(std::unique_ptr<MixerGroup>(new MixerGroup(*this, "Master")));
    master_ = groups_.back().get();
    MixerGroup* game = Group("GameSound");
    game->Expose("gameSound");
}

// The device must stop before the members go, or a callback could still read voices_.
AudioMixer::~AudioMixer() { CloseDevice(); }

// ---- groups ------------------------------------------------------------------------------------

MixerGroup* AudioMixer::Group(const std::string& name) {
    if (MixerGroup* g = FindGroup(name)) return g;
    auto group = std::unique_ptr<MixerGroup>(new MixerGroup(*this, name));
    // The parent is set before the group joins the list, so the mixing thread never sees it half
    // built. The lock covers the push because growing the vector would pull it from under
    // MixLocked.
    group->parent_ = master_;
    std::lock_guard<std::mutex> lock(mutex_);
    groups_.push_back(std::move(group));
    return groups_.back().get();
}

// Groups are only added on the main thread, which is the only caller of these lookups.
MixerGroup* AudioMixer::FindGroup(const std::string& name) const {
    for (auto& g : groups_)
        if (g->name_ == name) return g.get();
    return nullptr;
}

std::vector<std::string> AudioMixer::GroupNames() const {
    std::vector<std::string> names;
    for (auto& g : groups_) names.push_back(g->name_);
    return names;
}

void AudioMixer::RemoveGroupExposure(const std::string& parameter) {
    for (auto& g : groups_)
        if (g->exposed_ == parameter) g->exposed_.clear();
}

// The first group exposing the parameter takes the value. Groups that expose nothing hold an empty
// name, so an empty parameter is refused rather than matched to one of them.
bool AudioMixer::SetFloat(const std::string& parameter, float db) {
    for (auto& g : groups_)
        if (!parameter.empty() && g->exposed_ == parameter) {
            g->SetVolumeDb(db);
            return true;
        }
    return false;
}

// On false, db is left untouched.
bool AudioMixer::GetFloat(const std::string& parameter, float& db) const {
    for (auto& g : groups_)
        if (!parameter.empty() && g->exposed_ == parameter) {
            db = g->volumeDb();
            return true;
        }
    return false;
}

// ---- output ------------------------------------------------------------------------------------

void AudioMixer::DeviceCallback(void* self, float* out, int frames) {
    auto* mixer = static_cast<AudioMixer*>(self);
    std::lock_guard<std::mutex> lock(mixer->mutex_);
    mixer->MixLocked(out, frames);
}

void AudioMixer::SetDevice(std::unique_ptr<AudioDevice> device) {
    // Closed first, while backend_ still points to the device that was opened. The new one is not
    // opened here.
    CloseDevice();
    backend_ = std::move(device);
}

void AudioMixer::JoinOpener() {
    // Joining a thread that is not joinable throws, hence the test.
    if (opener_.joinable()) opener_.join();
}

bool AudioMixer::OpenDevice() {
    // A background attempt has to finish first, or two threads could open the same backend. If it
    // succeeded, OpenDeviceNow returns true at once.
    JoinOpener();
    return OpenDeviceNow();
}

void AudioMixer::OpenDeviceAsync() {
    // A finished opener thread stays joinable until it is joined, so after a failed attempt this
    // does nothing until OpenDevice or CloseDevice has collected the thread.
    if (device_ || opener_.joinable() || !backend_) return;
    if constexpr (!kHaveThreads) {
        OpenDeviceNow();
        return;
    }
    opener_ = std::thread([this] {
        OpenDeviceNow();
        // Runs on the opener thread itself, because the cleanup concerns what the platform keeps
        // for that thread.
        backend_->EndOpenerThread();
    });
}

bool AudioMixer::OpenDeviceNow() {
    if (device_) return true;
    if (!backend_) {
        Log("audio: no output device (none on this platform), playing silently");
        return false;
    }
    std::string error;
    // Called without mutex_, so a callback that starts before Open returns can take it.
    if (!backend_->Open(kSampleRate, kChannels, kDeviceFrames, &AudioMixer::DeviceCallback, this, error)) {
        Log("audio: no output device (" + error + "), playing silently");
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        device_ = true;
        mode_ = Mode::Device;
    }
    Log("audio: output through " + backend_->Describe() + " at 48000 Hz");
    return true;
}

void AudioMixer::CloseDevice() {
    // An opener still at work could set device_ after the test below and leave the output running.
    JoinOpener();
    if (device_) {
        // Not under our mutex: closing waits for a running callback, which takes it.
        backend_->Close();
        std::lock_guard<std::mutex> lock(mutex_);
        device_ = false;
        // Voices go on silently from here through Update. Offline mode is kept.
        if (mode_ == Mode::Device) mode_ = Mode::Silent;
    }
}

void AudioMixer::RenderOffline(float* out, int frames) {
    if (!out || frames <= 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    // Once offline, Update no longer moves the voices; their time then passes only as frames are
    // rendered.
    if (mode_ == Mode::Silent) mode_ = Mode::Offline;
    MixLocked(out, frames);
}

void AudioMixer::Update() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (mode_ != Mode::Silent) return;
    Engine* engine = Engine::TryGet();
    if (!engine) return;
    // Unscaled time, so sounds keep their real length when game time is slowed or paused.
    const double dt = engine->time().unscaledDeltaTime();
    // Written as a negation so that a NaN step is turned away too.
    if (!(dt > 0.0)) return;
    // The fraction is carried over: a step of 10.01 ms at 48000 Hz makes 480.48 frames, of which
    // 480 are advanced now and 0.48 joins the next step.
    const double frames = dt * kSampleRate + silentCarry_;
    const double whole = std::floor(frames);
    silentCarry_ = frames - whole;
    AdvanceLocked(whole);
}

int AudioMixer::voiceCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(voices_.size());
}

// ---- voices ------------------------------------------------------------------------------------

AudioMixer::ChannelId AudioMixer::NewChannel() {
    std::lock_guard<std::mutex> lock(mutex_);
    // A channel is just a number that voices carry; nothing is stored for it here.
    return nextChannel_++;
}

void AudioMixer::Apply(Voice& v, const ChannelSettings& s) const {
    // NaN passes through std::clamp unchanged, so it is replaced first. Keeping the pitch at 0 or
    // above means a position never runs backwards past the clip's start; at 0 it stands still.
    v.volume = std::isnan(s.volume) ? 0.0f : std::clamp(s.volume, 0.0f, 1.0f);
    v.pitch = std::isnan(s.pitch) ? 1.0f : std::clamp(s.pitch, 0.0f, 3.0f);
    v.pan = std::isnan(s.pan) ? 0.0f : std::clamp(s.pan, -1.0f, 1.0f);
    // A group of another mixer could die with its engine while our thread still reads it.
    v.group = (s.group && &s.group->mixer() == this) ? s.group : master_;
}

AudioMixer::VoiceId AudioMixer::Start(ChannelId channel, ClipRef clip, const ChannelSettings& settings,
                                      float volumeScale, bool loop) {
    // 0 means no voice was started. An empty clip must not get in, because the mixing loop reads a
    // sample before it checks for the end.
    if (!clip || clip->samples.empty() || clip->sampleRate <= 0) return 0;
    if (std::isnan(volumeScale)) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (static_cast<int>(voices_.size()) >= kMaxVoices) {
        // voices_ is in starting order, so the oldest one-shot gives way. Only when all of them
        // loop does the oldest loop go.
        auto victim = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) { return !v.loop; });
        voices_.erase(victim != voices_.end() ? victim : voices_.begin());
    }
    Voice v;
    v.id = nextVoice_++;
    v.channel = channel;
    v.clip = std::move(clip);
    v.scale = std::max(0.0f, volumeScale);
    v.loop = loop;
    Apply(v, settings);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

// Reaches the voices already playing on the channel. A changed volume is ramped in by MixLocked,
// while pitch and pan apply from the next block.
void AudioMixer::SetChannel(ChannelId channel, const ChannelSettings& settings) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_)
        if (v.channel == channel) Apply(v, settings);
}

void AudioMixer::SetLoop(VoiceId voice, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_)
        if (v.id == voice) v.loop = loop;
}

void AudioMixer::Stop(VoiceId voice) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only marks the voice; MixLocked fades it out and removes it, or AdvanceLocked drops it.
    // IsPlaying reports false from this moment, even during the fade.
    for (Voice& v : voices_)
        if (v.id == voice) v.stopping = true;
}

void AudioMixer::StopChannel(ChannelId channel) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Voice& v : voices_)
        if (v.channel == channel) v.stopping = true;
}

bool AudioMixer::IsPlaying(VoiceId voice) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Voice& v : voices_)
        if (v.id == voice) return !v.stopping;
    return false;
}

bool AudioMixer::IsChannelPlaying(ChannelId channel) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Voice& v : voices_)
        if (v.channel == channel && !v.stopping) return true;
    return false;
}

// ---- mixing ------------------------------------------------------------------------------------

void AudioMixer::MixLocked(float* out, int frames) {
    std::fill(out, out + static_cast<size_t>(frames) * kChannels, 0.0f);
    // Taken once per block, so the voices share one group gain and the parent chain is not walked
    // for every frame.
    for (auto& g : groups_) g->blockGain_ = g->EffectiveGainLocked();

    for (Voice& v : voices_) {
        const float target = v.stopping ? 0.0f : v.volume * v.scale * v.group->blockGain_;
        if (v.fresh) {
            v.fresh = false;
            if (v.stopping) {
                v.clip.reset();  // stopped before a single frame was heard
                continue;
            }
            // A new voice starts at its full gain, since a ramp would soften the attack of a short
            // click.
            v.gain = v.rampTarget = target;
            v.rampLeft = 0;
        } else if (target != v.rampTarget) {
            v.rampTarget = target;
            v.rampLeft = kRampFrames;
            // The ramp starts from the current gain, so a change in the middle of another ramp
            // makes no jump: from 0.2 to 1.0 each frame adds 0.8 / kRampFrames.
            v.rampStep = (target - v.gain) / kRampFrames;
        }

        const Clip& x = *v.clip;
        const int64_t n = static_cast<int64_t>(x.samples.size());
        // Clip samples per output frame: a 24000 Hz clip at pitch 1 gives 0.5, so each sample
        // spans two frames.
        const double step = static_cast<double>(v.pitch) * v.clip->sampleRate / kSampleRate;
        bool finished = false;
        // A balance rather than a constant-power law: a centred voice keeps its level on both sides.
        const float left = std::min(1.0f, 1.0f - v.pan), right = std::min(1.0f, 1.0f + v.pan);
        for (int i = 0; i < frames; ++i) {
            if (v.rampLeft > 0) {
                v.gain += v.rampStep;
                // Sets the exact target, dropping the rounding errors of the added steps.
                if (--v.rampLeft == 0) v.gain = v.rampTarget;
            }
            // The fade to zero is over, or the voice was already at zero when it was stopped and
            // no ramp was needed.
            if (v.stopping && v.rampLeft == 0) {
                finished = true;
                break;
            }
            const int64_t idx = static_cast<int64_t>(v.position);
            const float frac = static_cast<float>(v.position - static_cast<double>(idx));
            const float a = x.sample(static_cast<size_t>(idx));
            // Past the last sample a loop blends into its first one, which avoids a click at the
            // seam; a one-shot blends into silence.
            const float b = idx + 1 < n ? x.sample(static_cast<size_t>(idx) + 1) : (v.loop ? x.sample(0) : 0.0f);
            const float s = (a + (b - a) * frac) * v.gain;
            // Added to what earlier voices left in the buffer. A pan of 0.5 gives left 0.5 and
            // right 1.
            out[2 * i] += s * left;
            out[2 * i + 1] += s * right;
            v.position += step;
            if (v.position >= static_cast<double>(n)) {
                if (!v.loop) {
                    finished = true;
                    break;
                }
                // The remainder keeps the fraction at the seam and also copes with a step longer
                // than the clip.
                v.position = std::fmod(v.position, static_cast<double>(n));
            }
        }
        // An empty clip marks the voice for removal after the loop, so voices_ does not change
        // while it is being walked.
        if (finished) v.clip.reset();
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.clip; });

    // Several loud voices can add up to more than full scale, so the sum is cut off here.
    for (size_t i = 0; i < static_cast<size_t>(frames) * kChannels; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Does in one jump what MixLocked does frame by frame, without output. Stopped voices go at once,
// as there is no fade to hear.
void AudioMixer::AdvanceLocked(double frames) {
    for (Voice& v : voices_) {
        if (v.stopping) {
            v.clip.reset();
            continue;
        }
        // Leaves the voice as if it had been heard, so a device that opens later carries on at the
        // right gain from the current position.
        v.fresh = false;
        v.gain = v.rampTarget = v.volume * v.scale * v.group->EffectiveGainLocked();
        v.rampLeft = 0;
        const double n = static_cast<double>(v.clip->samples.size());
        // 480 frames of a 24000 Hz clip at pitch 1 move the position by 240 samples.
        v.position += frames * v.pitch * v.clip->sampleRate / kSampleRate;
        if (v.position >= n) {
            if (v.loop)
                v.position = std::fmod(v.position, n);
            else
                v.clip.reset();
        }
    }
    std::erase_if(voices_, [](const Voice& v) { return !v.clip; });
}

}  // namespace sky
