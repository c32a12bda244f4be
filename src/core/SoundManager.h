#pragma once
#include "engine/audio/Clip.h"
#include "engine/audio/MixerGroup.h"
#include "engine/audio/Source.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// The persistent sound service: the music source, the three interface clips and the mixer group
// whose exposed "gameSound" volume is the player's sound setting. The clips play on the Source
// of this component's own object, so quick presses overlap instead of cutting each other off.
class SoundManager : public Component {
public:
    static constexpr const char* VOLUME_PARAMETER = "gameSound";
    static constexpr float SOUND_ON = 0.0f;
    static constexpr float SOUND_OFF = -80.0f;

    bool isTesting = false;
    Ref<Source> BackgroundLoop;
    ClipRef Failure;
    ClipRef Success;
    ClipRef ButtonClick;
    Ref<MixerGroup> GameSound;
    bool showDebugLogs = false;

    static void Reflect(TypeBuilder<SoundManager>& t);

    // The registered instance; when none is registered yet, the one among the loaded objects
    // (registered and kept across loads from then on). Null when there is none at all.
    static SoundManager* Instance();

    void Awake() override;
    void Start() override;

    void SetDefaults();
    // Decibels on the "gameSound" parameter (0 on, -80 off); stored, flushed with the next save.
    void SetSoundVolume(float value);
    void PlayButtonClickSound();
    void PlaySuccess();
    void PlayFailure();

private:
    void PlayOnce(const ClipRef& clip);

    static inline Ref<SoundManager> _instance;
};

}  // namespace sky
