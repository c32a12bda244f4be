#pragma once
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Clip.h"
#include "engine/audio/MixerGroup.h"
#include "engine/core/Component.h"
#include "engine/core/Registry.h"

namespace sky {

// Plays clips on its object through a mixer group. Play() is the source's one main voice;
// PlayOneShot adds fire-and-forget voices that overlap freely. Every voice of the source follows
// its volume, pitch and output group while it plays, and all of them stop when the object is
// deactivated or destroyed.
class Source : public Component {
public:
    ClipRef clip;

    static void Reflect(TypeBuilder<Source>& t);

    bool loop() const { return loop_; }
    void SetLoop(bool loop);               // also changes the main voice while it plays
    float volume() const { return volume_; }
    void SetVolume(float volume);          // [0, 1]
    float pitch() const { return pitch_; }
    void SetPitch(float pitch);            // playback rate, [0, 3]; 1 is the clip as made
    float pan() const { return pan_; }
    void SetPan(float pan);                // [-1 left, 1 right]; 0 is centred
    bool playOnAwake() const { return playOnAwake_; }
    void SetPlayOnAwake(bool v) { playOnAwake_ = v; }
    // nullptr routes into Master.
    MixerGroup* outputGroup() const { return output_.get(); }
    void SetOutputGroup(MixerGroup* group);

    // Plays `clip` from its start, replacing the main voice. Does nothing while the source is
    // disabled or its object inactive, or without a clip.
    void Play();
    // Stops the main voice and every one-shot.
    void Stop();
    void PlayOneShot(const ClipRef& oneShot, float volumeScale = 1.0f);
    // True while any voice of this source sounds.
    bool isPlaying() const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~Source() override;

private:
    AudioMixer* Mixer();
    AudioMixer::ChannelSettings Settings() const;
    void Push();
    void Close();

    bool loop_ = false;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    float pan_ = 0.0f;
    bool playOnAwake_ = false;
    Ref<MixerGroup> output_;

    Ref<AudioMixer> mixer_;
    AudioMixer::ChannelId channel_ = 0;
    AudioMixer::VoiceId main_ = 0;
};

}  // namespace sky
