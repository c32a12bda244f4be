/*
 * Keeps a source's settings and plays its voices through one mixer channel. The channel is
 * requested at the first play; until then the setters only store values, which Settings() hands
 * over when a voice starts. Later changes to volume, pitch, pan and output reach the channel
 * through Push. main_ remembers the voice that Play replaces and SetLoop changes.
 */
#include "engine/audio/Source.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace sky {

void Source::Reflect(TypeBuilder<Source>& t) {
    t.Field("clip", &Source::clip)
        .Field("loop", &Source::loop_)
        .Custom(
            "volume", "float",
            [](Source& s, const Json& j, LoadContext& ctx) {
                float v = 1.0f;
                FieldCodec<float>::Load(v, j, ctx);
                // The setter clamps scene values just as it does those set from code.
                s.SetVolume(v);
            },
            [](Source& d, const Source& s, const CloneMap&) { d.volume_ = s.volume_; })
        .Custom(
            "pitch", "float",
            [](Source& s, const Json& j, LoadContext& ctx) {
                float v = 1.0f;
                FieldCodec<float>::Load(v, j, ctx);
                s.SetPitch(v);
            },
            [](Source& d, const Source& s, const CloneMap&) { d.pitch_ = s.pitch_; })
        .Field("playOnAwake", &Source::playOnAwake_)
        .Custom(
            "output", "mixer group",
            [](Source& s, const Json& j, LoadContext& ctx) {
                // "" is the documented way to say Master, as is leaving the field out.
                if (j.is_string() && j.get<std::string>().empty()) {
                    s.output_.reset();
                    return;
                }
                FieldCodec<Ref<MixerGroup>>::Load(s.output_, j, ctx);
            },
            [](Source& d, const Source& s, const CloneMap&) { d.output_ = s.output_; })
        .Handler("Play", &Source::Play)
        .Handler("Stop", &Source::Stop);
}

// Covers a source that goes away without OnDestroy; after OnDestroy it merely repeats the stop.
Source::~Source() { Close(); }

AudioMixer* Source::Mixer() {
    if (!mixer_) {
        if (!isActiveAndEnabled()) return nullptr;
        mixer_ = Ref<AudioMixer>(&engine().audio());
        channel_ = mixer_->NewChannel();
        // Voice and channel ids belong to the mixer that issued them, so an id kept from before
        // must not be used with this one.
        main_ = 0;
    }
    return mixer_.get();
}

AudioMixer::ChannelSettings Source::Settings() const { return {volume_, pitch_, output_.get(), pan_}; }

void Source::Push() {
    if (AudioMixer* m = mixer_.get()) m->SetChannel(channel_, Settings());
}

void Source::Close() {
    if (AudioMixer* m = mixer_.get()) m->StopChannel(channel_);
    main_ = 0;
}

void Source::SetLoop(bool loop) {
    loop_ = loop;
    // Only the main voice is changed, since one-shots are started without looping; 0 means there
    // is none.
    if (AudioMixer* m = mixer_.get(); m && main_) m->SetLoop(main_, loop);
}

void Source::SetVolume(float volume) {
    if (std::isnan(volume)) return;
    volume_ = std::clamp(volume, 0.0f, 1.0f);
    Push();
}

void Source::SetPitch(float pitch) {
    if (std::isnan(pitch)) return;
    // 0 is allowed and 5 becomes 3. NaN has to be rejected first because clamp would store it.
    pitch_ = std::clamp(pitch, 0.0f, 3.0f);
    Push();
}

void Source::SetPan(float pan) {
    if (std::isnan(pan)) return;
    pan_ = std::clamp(pan, -1.0f, 1.0f);
    Push();
}

void Source::SetOutputGroup(MixerGroup* group) {
    output_ = Ref<MixerGroup>(group);
    Push();
}

void Source::Play() {
    if (!clip || !isActiveAndEnabled() || gameObject().destroying()) return;
    AudioMixer* m = Mixer();
    if (!m) return;
    // One-shots play on. The old voice fades over 256 frames, about 5 ms at 48 kHz, while the new
    // one starts.
    if (main_) m->Stop(main_);
    main_ = m->Start(channel_, clip, Settings(), 1.0f, loop_);
}

void Source::Stop() {
    if (AudioMixer* m = mixer_.get()) m->StopChannel(channel_);
    main_ = 0;
}

void Source::PlayOneShot(const ClipRef& oneShot, float volumeScale) {
    if (!oneShot || !isActiveAndEnabled() || gameObject().destroying()) return;
    // The voice id is dropped, so a one-shot can only be stopped along with the whole channel, and
    // a later Play leaves it alone.
    if (AudioMixer* m = Mixer()) m->Start(channel_, oneShot, Settings(), volumeScale, false);
}

bool Source::isPlaying() const {
    const AudioMixer* m = mixer_.get();
    return m && m->IsChannelPlaying(channel_);
}

void Source::OnEnable() {
    // Runs at each enabling, so a source switched off and on again restarts its clip from the
    // beginning.
    if (playOnAwake_) Play();
}

void Source::OnDisable() { Stop(); }

void Source::OnDestroy() { Close(); }

}  // namespace sky
