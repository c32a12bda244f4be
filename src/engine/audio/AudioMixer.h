#pragma once
// How scenes name audio
// ---------------------
// Clips are synthesised at run time and named by a string: an "AudioSource" component's "clip"
// field (and any other clip field, such as the sound manager's) holds one of the names
// SynthClips lists ("click", "horn", "engine", "rain", "music" and the rest); null means no clip.
// An unknown name fails the scene load with the list of known ones.
// Mixer groups are named by their group name: "output": "GameSound" routes a source into the
// GameSound group; "" or null routes it straight into "Master". A group field elsewhere (the
// sound manager's GameSound) takes the same names. The mixer starts with "Master" and
// "GameSound" (child of Master, volume exposed as the parameter "gameSound"); a name that is no
// existing group fails the load, so a typo cannot quietly bypass the sound setting.
//
// Threads: sources, groups and parameters are changed on the main thread; the device callback
// mixes on the device's thread; OpenDeviceAsync opens the device on a short-lived thread. Everything
// the two share sits behind the mixer's own mutex, taken inside these calls; callers never lock.
//
// Device output: stereo interleaved 32-bit float at 48 kHz in blocks of 512 frames, handed to the
// AudioDevice the platform set (the desktop's can capture exactly that to a file for tests).

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/Clip.h"
#include "engine/audio/MixerGroup.h"
#include "engine/core/Ref.h"

namespace sky {

// The software mixer: voices of the sources play through mixer groups into the output device or
// an offline buffer.
class AudioMixer : public Trackable {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr int kChannels = 2;
    static constexpr int kDeviceFrames = 512;
    // Volume changes and stops glide over this many frames instead of clicking.
    static constexpr int kRampFrames = 256;
    // Past this many voices the oldest one-shot gives way to the new one, so a runaway caller
    // cannot make mixing outgrow the audio thread's budget.
    static constexpr int kMaxVoices = 512;

    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // Once per frame on the main thread. With neither a device nor offline rendering, playback
    // still advances with the frame's real time, so sounds end and isPlaying() stays truthful.
    void Update();

    // ---- groups ---------------------------------------------------------------------------
    // The group of that name, created on demand as a child of Master.
    MixerGroup* Group(const std::string& name);
    MixerGroup* FindGroup(const std::string& name) const;
    MixerGroup* master() const { return master_; }
    std::vector<std::string> GroupNames() const;

    // The volume (dB) of the group exposing `parameter`; false when no group exposes it.
    bool SetFloat(const std::string& parameter, float db);
    bool GetFloat(const std::string& parameter, float& db) const;

    // ---- output ---------------------------------------------------------------------------
    // The platform's output; without one, OpenDevice logs a line and the game plays silently.
    void SetDevice(std::unique_ptr<AudioDevice> device);
    // Opens the platform's output. When none opens, logs one line and returns false; the game
    // then plays silently.
    bool OpenDevice();
    // The same on a thread of its own, returning at once: probing the drivers takes a tenth of a
    // second, which the game's start should not wait for. Playback is silent (but advancing)
    // until the device is open. OpenDevice and CloseDevice wait for a pending opening first.
    void OpenDeviceAsync();
    void CloseDevice();
    bool deviceOpen() const { return device_.load(); }

    // Mixes the next `frames` stereo frames into out (2 * frames floats). From the first call
    // on, Update no longer advances playback: only these calls (and a device) do. For tests and
    // tools.
    void RenderOffline(float* out, int frames);

    int voiceCount() const;

    // ---- voices, for Source ---------------------------------------------------------------
    // A channel is one source's set of voices: they share its volume, pitch and output group.
    using ChannelId = uint64_t;
    using VoiceId = uint64_t;  // 0 is no voice
    struct ChannelSettings {
        float volume = 1.0f;           // [0, 1]
        float pitch = 1.0f;            // playback rate, [0, 3]
        MixerGroup* group = nullptr;   // nullptr: Master
        float pan = 0.0f;              // -1 left only .. 0 both sides at full level .. +1 right only
    };
    ChannelId NewChannel();
    VoiceId Start(ChannelId channel, ClipRef clip, const ChannelSettings& settings, float volumeScale, bool loop);
    void SetChannel(ChannelId channel, const ChannelSettings& settings);
    void SetLoop(VoiceId voice, bool loop);
    // Fades the voice out over kRampFrames; it stops counting as playing at once.
    void Stop(VoiceId voice);
    void StopChannel(ChannelId channel);
    bool IsPlaying(VoiceId voice) const;
    bool IsChannelPlaying(ChannelId channel) const;

private:
    friend class MixerGroup;
    enum class Mode { Silent, Device, Offline };
    struct Voice {
        VoiceId id = 0;
        ChannelId channel = 0;
        ClipRef clip;
        double position = 0.0;  // in clip frames
        float volume = 1.0f;
        float scale = 1.0f;
        float pitch = 1.0f;
        float pan = 0.0f;
        MixerGroup* group = nullptr;
        bool loop = false;
        bool stopping = false;
        bool fresh = true;      // not mixed yet: starts at its level without a ramp
        float gain = 0.0f;
        float rampTarget = 0.0f;
        float rampStep = 0.0f;
        int rampLeft = 0;
    };
    static void DeviceCallback(void* self, float* out, int frames);
    bool OpenDeviceNow();
    void JoinOpener();
    void MixLocked(float* out, int frames);
    void AdvanceLocked(double frames);
    void Apply(Voice& v, const ChannelSettings& s) const;
    void RemoveGroupExposure(const std::string& parameter);

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<MixerGroup>> groups_;
    MixerGroup* master_ = nullptr;
    std::vector<Voice> voices_;
    VoiceId nextVoice_ = 1;
    ChannelId nextChannel_ = 1;
    Mode mode_ = Mode::Silent;
    double silentCarry_ = 0.0;  // fractional frames Update could not advance yet
    std::unique_ptr<AudioDevice> backend_;
    std::atomic<bool> device_{false};
    std::thread opener_;
};

}  // namespace sky
