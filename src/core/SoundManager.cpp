/*
 * Plays the interface clips and keeps the sound setting in step between the mixer and the
 * preference store. Start, on the registered instance alone, reads the stored volume and passes it
 * through SetSoundVolume, the same path later changes take. The three Play methods share PlayOnce.
 */
#include "core/SoundManager.h"

#include "core/GameUtils.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/platform/PreferenceStore.h"

namespace sky {

void SoundManager::Reflect(TypeBuilder<SoundManager>& t) {
    t.Field("isTesting", &SoundManager::isTesting)
        .Field("BackgroundLoop", &SoundManager::BackgroundLoop)
        .Field("Failure", &SoundManager::Failure)
        .Field("Success", &SoundManager::Success)
        .Field("ButtonClick", &SoundManager::ButtonClick)
        .Field("GameSound", &SoundManager::GameSound)
        .Field("showDebugLogs", &SoundManager::showDebugLogs);
    // Registered by name, so the strings must stay in step with whatever refers to these handlers.
    t.Handler("PlayButtonClickSound", &SoundManager::PlayButtonClickSound)
        .Handler("PlaySuccess", &SoundManager::PlaySuccess)
        .Handler("PlayFailure", &SoundManager::PlayFailure);
}

SoundManager* SoundManager::Instance() {
    if (SoundManager* sm = _instance.get()) return sm;
    Engine* engine = Engine::TryGet();
    if (!engine) return nullptr;
    SoundManager* found = engine->FindObjectOfType<SoundManager>(true);
    if (found) {
        _instance = found;
        found->gameObject().DontDestroyOnLoad();
    }
    return found;
}

// Instance() may already have registered this object, so only a different one is destroyed.
void SoundManager::Awake() {
    if (!_instance) {
        _instance = this;
        gameObject().DontDestroyOnLoad();
    } else if (_instance.get() != this) {
        engine().Destroy(&gameObject());
    }
}

void SoundManager::Start() {
    if (_instance.get() != this) return;
    SetDefaults();
}

// With nothing stored the volume is 0 dB, full level, and that value is then written to the store.
void SoundManager::SetDefaults() { SetSoundVolume(engine().prefs().GetFloat(GameUtils::SOUND_VOLUME, SOUND_ON)); }

void SoundManager::SetSoundVolume(float value) {
    // The assigned group decides which mixer is addressed; without one the engine's own mixer is
    // used.
    AudioMixer& mixer = GameSound ? GameSound->mixer() : engine().audio();
    if (!mixer.SetFloat(VOLUME_PARAMETER, value)) Log("sound: no mixer group exposes \"gameSound\"");
    // Stored even when no group took the value, so the setting survives for a later start.
    engine().prefs().SetFloat(GameUtils::SOUND_VOLUME, value);
}

void SoundManager::PlayOnce(const ClipRef& clip) {
    // An unassigned clip or an object without a Source means silence, not an error.
    if (!clip) return;
    if (Source* oneShot = gameObject().GetComponent<Source>()) oneShot->PlayOneShot(clip, 1.0f);
}

void SoundManager::PlayButtonClickSound() { PlayOnce(ButtonClick); }
void SoundManager::PlaySuccess() { PlayOnce(Success); }
void SoundManager::PlayFailure() { PlayOnce(Failure); }

}  // namespace sky
