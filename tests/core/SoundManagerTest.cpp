/*
 * Steps a real engine to check SoundManager: what its first frame does with the stored volume, how
 * a volume change reaches mixer and preferences, how clips play, and what becomes of a second
 * instance. The manager's start-up work happens inside a frame, so the tests assign its fields,
 * step one frame and only then check. The volume cases each build a new engine, so no stored value
 * carries over.
 */
#include <gtest/gtest.h>

#include "core/SoundManager.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/Source.h"
#include "engine/audio/SynthClips.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/PreferenceStore.h"

namespace sky {
void RegisterCoreComponents();
}

using namespace sky;

namespace {

struct SoundManagerTest : ::testing::Test {
    Engine engine{EngineOptions{}};
    // Refers into the engine above, so it has to stay declared after it.
    PreferenceStore& prefs = engine.prefs();

    void SetUp() override { RegisterCoreComponents(); }

    // The fields are set before the frame is stepped, so the manager has them when it starts. No
    // failure clip is given, which the test of missing clips relies on.
    SoundManager* Launch(GameObject** objOut = nullptr) {
        GameObject* obj = engine.CreateObject("SoundManager");
        obj->AddComponent<Source>();
        auto* sm = obj->AddComponent<SoundManager>();
        sm->GameSound = engine.audio().FindGroup("GameSound");
        sm->ButtonClick = SynthClips::Get("click");
        sm->Success = SynthClips::Get("success");
        if (objOut) *objOut = obj;
        engine.Frame(1 / 60.0);
        return sm;
    }
    float Parameter() {
        // An implausible start value, so a read that leaves db untouched cannot pass for a real
        // volume.
        float db = 1234.0f;
        EXPECT_TRUE(engine.audio().GetFloat("gameSound", db));
        return db;
    }
};

TEST_F(SoundManagerTest, StartAppliesAndStoresBackTheSoundSetting) {
    struct Case {
        bool stored;
        float value;
        float expected;
    };
    for (Case c : {Case{false, 0, 0.0f}, Case{true, -80.0f, -80.0f}, Case{true, -20.0f, -20.0f}}) {
        Engine e{EngineOptions{}};
        if (c.stored) e.prefs().SetFloat("SoundVolume", c.value);
        // 7 dB matches no expected result, so the manager itself must have written the final
        // value: with nothing stored, 7 has to become 0.
        e.audio().SetFloat("gameSound", 7.0f);
        auto* sm = e.CreateObject("SM")->AddComponent<SoundManager>();
        sm->GameSound = e.audio().FindGroup("GameSound");
        e.Frame(1 / 60.0);
        float db = 1234.0f;
        ASSERT_TRUE(e.audio().GetFloat("gameSound", db));
        EXPECT_FLOAT_EQ(db, c.expected);
        EXPECT_TRUE(e.prefs().HasKey("SoundVolume"));
        EXPECT_FLOAT_EQ(e.prefs().GetFloat("SoundVolume", 99.0f), c.expected);
        EXPECT_FLOAT_EQ(e.audio().FindGroup("GameSound")->volumeDb(), c.expected);
    }
}

TEST_F(SoundManagerTest, ToggleSetsTheParameterWithoutFlushing) {
    SoundManager* sm = Launch();
    // Starting up already stored the volume; saving clears that change, so the unsaved state below
    // comes from SetSoundVolume.
    prefs.Save();
    sm->SetSoundVolume(SoundManager::SOUND_OFF);
    EXPECT_FLOAT_EQ(Parameter(), -80.0f);
    EXPECT_FLOAT_EQ(prefs.GetFloat("SoundVolume", 1.0f), -80.0f);
    EXPECT_TRUE(prefs.HasUnsavedChanges());
    sm->SetSoundVolume(SoundManager::SOUND_ON);
    EXPECT_FLOAT_EQ(Parameter(), 0.0f);
}

TEST_F(SoundManagerTest, ClicksOverlapOnTheOwnSourceAndMissingClipsAreSilent) {
    GameObject* obj = nullptr;
    SoundManager* sm = Launch(&obj);
    int before = engine.audio().voiceCount();
    sm->PlayButtonClickSound();
    sm->PlayButtonClickSound();
    EXPECT_EQ(engine.audio().voiceCount(), before + 2);
    EXPECT_TRUE(obj->GetComponent<Source>()->isPlaying());
    sm->PlayFailure();  // no clip assigned
    EXPECT_EQ(engine.audio().voiceCount(), before + 2);
    sm->PlaySuccess();
    EXPECT_EQ(engine.audio().voiceCount(), before + 3);
}

TEST_F(SoundManagerTest, LaterCopyDestroysItsObjectAndTheMusicPlaysOn) {
    GameObject* obj = engine.CreateObject("SoundManager");
    auto* music = engine.CreateObject("Music")->AddComponent<Source>();
    music->clip = SynthClips::Get("music");
    music->SetLoop(true);
    music->gameObject().DontDestroyOnLoad();
    auto* first = obj->AddComponent<SoundManager>();
    first->BackgroundLoop = music;
    engine.Frame(1 / 60.0);
    music->Play();

    // A Ref can still be tested once its component is destroyed. The first manager has had its
    // frame, so it already holds the instance.
    Ref<SoundManager> copy = engine.CreateObject("SoundManager copy")->AddComponent<SoundManager>();
    engine.Frame(1 / 60.0);
    EXPECT_FALSE(copy);
    EXPECT_EQ(SoundManager::Instance(), first);
    EXPECT_TRUE(obj->persistent());
    EXPECT_TRUE(first->BackgroundLoop->isPlaying());
}

}  // namespace
