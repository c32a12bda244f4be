/*
 * Checks the mixer, its sources, groups and clips by rendering blocks of samples offline and
 * comparing them with the level and clip position expected. The fixture owns an engine and borrows
 * its mixer; a test makes sources on new objects, plays them and calls Render, which moves the
 * voices forward and lets stopped ones finish fading. Voices left over from one step would add to
 * the next, so several tests render a block just to clear them. The later tests cover scene text,
 * 16-bit conversion, the synthesized clips and a mixer without a device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/Source.h"
#include "engine/audio/SynthClips.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/scene/SceneLoader.h"

using namespace sky;

namespace {

// SetSamples rounds to 16-bit steps, so 0.2 is kept as 6554 / 32768, about 0.200012. Tests with
// tight tolerances therefore compare with sample() and not with the number they passed in.
ClipRef MakeClip(const char* name, const std::vector<float>& pcm) {
    auto c = std::make_shared<Clip>();
    c->name = name;
    c->SetSamples(pcm);
    return c;
}

// A flat level lets a test read the gain from any one frame without knowing where in the clip the
// voice is.
ClipRef Constant(float value, int frames) { return MakeClip("constant", std::vector<float>(static_cast<size_t>(frames), value)); }

// Sample i holds i / frames, so the output shows exactly where in the clip a voice is.
ClipRef Ramp(int frames) {
    std::vector<float> pcm;
    for (int i = 0; i < frames; ++i) pcm.push_back(static_cast<float>(i) / frames);
    return MakeClip("ramp", pcm);
}

// The phase assumes 48000 frames per second, so 1000 Hz takes exactly 48 frames per cycle.
ClipRef Sine(float amplitude, double hz, int frames) {
    std::vector<float> pcm;
    for (int i = 0; i < frames; ++i)
        pcm.push_back(static_cast<float>(amplitude * std::sin(2.0 * 3.14159265358979 * hz * i / 48000.0)));
    return MakeClip("sine", pcm);
}

// Interleaved output: frame i has its left sample at 2 * i and its right one at 2 * i + 1, so 512
// frames take 1024 floats.
struct Stereo {
    std::vector<float> data;
    int frames() const { return static_cast<int>(data.size() / 2); }
    float L(int i) const { return data[static_cast<size_t>(2 * i)]; }
    float R(int i) const { return data[static_cast<size_t>(2 * i + 1)]; }
    // Covers frames from up to but not including to, over both channels together, hence the 2 in
    // the divisor. The range must not be empty, or the division is 0 / 0.
    float Rms(int from, int to) const {
        double sum = 0;
        for (int i = from; i < to; ++i) sum += double(L(i)) * L(i) + double(R(i)) * R(i);
        return static_cast<float>(std::sqrt(sum / (2.0 * (to - from))));
    }
    // The louder channel counts, so a result of 0 means silence on both sides. The range leaves
    // out to, as in Rms.
    float Peak(int from, int to) const {
        float m = 0;
        for (int i = from; i < to; ++i) m = std::max({m, std::fabs(L(i)), std::fabs(R(i))});
        return m;
    }
};

// Each call carries on where the last one stopped, so two calls of 512 frames hear the clip's
// first 1024.
Stereo Render(AudioMixer& mixer, int frames) {
    Stereo s;
    s.data.resize(static_cast<size_t>(frames) * 2);
    mixer.RenderOffline(s.data.data(), frames);
    return s;
}

struct AudioTest : ::testing::Test {
    Engine engine{EngineOptions{}};
    // Declared after engine because members are initialized in that order and the reference is
    // taken from it.
    AudioMixer& mixer = engine.audio();

    // A null group sends the source straight to the master. The engine makes the object and the
    // component, and the tests never delete the pointer.
    Source* MakeSource(ClipRef clip, MixerGroup* group = nullptr, bool loop = false) {
        GameObject* o = engine.CreateObject("Speaker" + std::to_string(++count));
        auto* s = o->AddComponent<Source>();
        s->clip = std::move(clip);
        s->SetLoop(loop);
        s->SetOutputGroup(group);
        return s;
    }
    int count = 0;
};

TEST_F(AudioTest, LevelFollowsTheGroupChainInDecibels) {
    struct Case {
        float groupDb, masterDb, expected;
    };
    // Gains multiply along the chain: -6.0206 dB is a factor of 0.5, so a 0.5 clip through two
    // such groups gives 0.5 * 0.5 * 0.5 = 0.125, and +6.0206 dB doubles it to 1.0. At -80 dB or
    // less, on either group, the expected level is zero.
    const Case cases[] = {
        {0.0f, 0.0f, 0.5f},    {-6.0206f, 0.0f, 0.25f}, {-6.0206f, -6.0206f, 0.125f}, {6.0206f, 0.0f, 1.0f},
        {-80.0f, 0.0f, 0.0f},  {-120.0f, 0.0f, 0.0f},   {0.0f, -80.0f, 0.0f},
    };
    MixerGroup* group = mixer.Group("Effects");
    EXPECT_EQ(group->parent(), mixer.master());
    // Asking for a name a second time returns the same group, so a pointer already held stays the
    // one in use.
    EXPECT_EQ(mixer.Group("Effects"), group);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "group " << c.groupDb << " dB, master " << c.masterDb << " dB");
        group->SetVolumeDb(c.groupDb);
        mixer.master()->SetVolumeDb(c.masterDb);
        Source* s = MakeSource(Constant(0.5f, 4800), group);
        s->Play();
        Stereo out = Render(mixer, 1024);
        // A new voice starts at its full level with no ramp, so even frame 0 must match.
        EXPECT_NEAR(out.L(0), c.expected, 1e-4);
        EXPECT_NEAR(out.Peak(0, 1024), c.expected, 1e-4);
        EXPECT_NEAR(out.Rms(0, 1024), c.expected, 1e-4);
        s->Stop();
        // Lets the stopped voice finish its fade; otherwise its tail would add to the first frames
        // of the next case.
        Render(mixer, 1024);
    }
    EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(AudioTest, SineThroughZeroDecibelGroupHasItsRmsOnBothChannels) {
    Source* s = MakeSource(Sine(0.8f, 1000.0, 48000), mixer.Group("GameSound"));
    s->Play();
    Stereo out = Render(mixer, 4800);  // a whole number of 1 kHz cycles
    // A sine's RMS is its amplitude over the square root of 2, here about 0.566. That holds over
    // whole cycles, and 4800 frames are 100 of them.
    EXPECT_NEAR(out.Rms(0, 4800), 0.8f / std::sqrt(2.0f), 1e-3);
    // A step of 97 is two cycles plus one frame, so each check lands one frame further along the
    // cycle and the 50 checks meet all 48 phases.
    for (int i = 0; i < 4800; i += 97) EXPECT_EQ(out.L(i), out.R(i));
}

TEST_F(AudioTest, GameSoundParameterSilencesOnlyWhatIsRoutedThroughIt) {
    Source* game = MakeSource(Constant(0.25f, 48000), mixer.Group("GameSound"), true);
    Source* direct = MakeSource(Constant(0.125f, 48000), nullptr, true);

    ASSERT_TRUE(mixer.SetFloat("gameSound", -80.0f));
    // Starts at a value that is not expected, so the check fails if GetFloat returns true without
    // writing it.
    float db = 1.0f;
    ASSERT_TRUE(mixer.GetFloat("gameSound", db));
    EXPECT_EQ(db, -80.0f);
    // No group exposes this name, so both setting and reading are refused.
    EXPECT_FALSE(mixer.SetFloat("musicVolume", 0.0f));
    EXPECT_FALSE(mixer.GetFloat("musicVolume", db));

    game->Play();
    direct->Play();
    Stereo off = Render(mixer, 512);
    EXPECT_NEAR(off.Peak(0, 512), 0.125f, 1e-6);  // only the Master source is heard

    ASSERT_TRUE(mixer.SetFloat("gameSound", 0.0f));
    Stereo on = Render(mixer, 512);
    // Read past the ramp, where both sources are at full level: 0.25 + 0.125 = 0.375.
    EXPECT_NEAR(on.L(AudioMixer::kRampFrames + 10), 0.375f, 1e-5);
    // Coming back the level glides instead of jumping.
    for (int i = 1; i < AudioMixer::kRampFrames; ++i) EXPECT_GE(on.L(i), on.L(i - 1));
}

TEST_F(AudioTest, OverlappingOneShotsAddUpAndEndWithTheirClip) {
    // The source needs no clip of its own: each one-shot brings one, and isPlaying counts
    // one-shots as well.
    Source* s = MakeSource(nullptr);
    ClipRef tick = Constant(0.2f, 1000);
    s->PlayOneShot(tick);
    s->PlayOneShot(tick);
    s->PlayOneShot(tick, 0.5f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(mixer.voiceCount(), 3);
    Stereo out = Render(mixer, 2000);
    // 2.5 times the tick as stored (0.2 to the nearest 16-bit step).
    EXPECT_NEAR(out.L(0), 2.5f * tick->sample(0), 1e-6);
    // A clip that runs out is not faded: frame 999, its last, is at full level and frame 1000 is
    // silent.
    EXPECT_NEAR(out.L(999), 2.5f * tick->sample(0), 1e-6);
    EXPECT_EQ(out.Peak(1000, 2000), 0.0f);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(AudioTest, LoopingSourceKeepsPlayingAndANonLoopingOneEnds) {
    Source* looping = MakeSource(Ramp(300), nullptr, true);
    looping->Play();
    Stereo a;
    for (int block = 0; block < 20; ++block) a = Render(mixer, 512);
    EXPECT_TRUE(looping->isPlaying());
    // After 19 * 512 frames the voice is at frame 9728 % 300 = 128 of the clip.
    EXPECT_NEAR(a.L(0), 128.0f / 300.0f, 1e-5);
    // 128 + 172 = 300, the length of the clip.
    EXPECT_NEAR(a.L(172), 0.0f, 1e-6);  // wrapped back to the clip's first sample
    looping->Stop();
    // Clears the looping voice's fade, so that the next block holds the other source alone.
    Render(mixer, 512);

    Source* once = MakeSource(Constant(0.5f, 700));
    once->Play();
    Stereo b = Render(mixer, 1024);
    EXPECT_EQ(b.L(699), 0.5f);
    EXPECT_EQ(b.Peak(700, 1024), 0.0f);
    EXPECT_FALSE(once->isPlaying());
}

TEST_F(AudioTest, StopFadesOutQuicklyAndPlayStartsAgainFromTheTop) {
    Source* s = MakeSource(Ramp(48000), nullptr, true);
    s->Play();
    // Moves the voice off the ramp's zero start, so that the fade has something to be heard.
    Render(mixer, 512);
    s->Stop();
    // isPlaying turns false at once, while the voice itself lives on until its fade has been
    // rendered.
    EXPECT_FALSE(s->isPlaying());
    Stereo out = Render(mixer, 1024);
    EXPECT_GT(out.L(0), 0.0f);
    EXPECT_EQ(out.Peak(AudioMixer::kRampFrames, 1024), 0.0f);
    EXPECT_EQ(mixer.voiceCount(), 0);

    s->Play();
    Stereo again = Render(mixer, 16);
    EXPECT_EQ(again.L(0), 0.0f);
    EXPECT_NEAR(again.L(10), s->clip->sample(10), 1e-7);
    // 10 / 48000 is about 6.83 steps of 1 / 32768 and is stored as 7, hence a tolerance of half a
    // step.
    EXPECT_NEAR(again.L(10), 10.0f / 48000.0f, 0.5f / 32768.0f);

    // Play while playing restarts: the old voice fades, a new one starts at frame 0.
    s->Play();
    Stereo restart = Render(mixer, 512);
    EXPECT_TRUE(s->isPlaying());
    // Past the fade just the new voice is left, so the output equals the clip at that same frame.
    EXPECT_NEAR(restart.L(AudioMixer::kRampFrames + 4), s->clip->sample(AudioMixer::kRampFrames + 4), 1e-6);
}

// The pan only turns down the side the voice is away from; a centred voice stays at full level.
TEST_F(AudioTest, PanPlacesAVoiceBetweenTheSpeakers) {
    struct Case {
        float pan, left, right;
    };
    // At -0.5 the right side keeps half its level, 0.5 * 0.5 = 0.25. A pan of -3 is held at -1 and
    // silences the right side.
    const Case cases[] = {{0.0f, 0.5f, 0.5f}, {1.0f, 0.0f, 0.5f}, {-0.5f, 0.5f, 0.25f}, {-3.0f, 0.5f, 0.0f}};
    Source* s = MakeSource(Constant(0.5f, 48000), nullptr, true);
    s->Play();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pan);
        s->SetPan(c.pan);
        // This block is thrown away: it takes up the change from the previous pan, and the next
        // one shows the settled levels.
        Render(mixer, 64);
        Stereo out = Render(mixer, 64);
        EXPECT_NEAR(out.L(10), c.left, 1e-4);
        EXPECT_NEAR(out.R(10), c.right, 1e-4);
    }
    s->SetPan(std::nanf(""));
    // NaN is ignored, so the pan stays at the -1 left by the last case.
    EXPECT_EQ(s->pan(), -1.0f);
}

TEST_F(AudioTest, VolumeAndPitchChangesReachPlayingVoices) {
    Source* s = MakeSource(Ramp(4800), nullptr, true);
    s->Play();
    s->PlayOneShot(Constant(0.5f, 48000));
    // Brings the loop to clip frame 100 at normal pitch before anything changes.
    Render(mixer, 100);
    s->SetVolume(0.5f);
    s->SetPitch(2.0f);
    Stereo out = Render(mixer, 1000);
    // From frame 100 on the loop advances two clip frames per output frame, both voices at half.
    const int i = AudioMixer::kRampFrames + 50;
    // The loop has reached clip frame 100 + 2 * i and is halved; the one-shot adds 0.5 * 0.5 =
    // 0.25. Its clip is flat, so the doubled pitch does not show in it.
    EXPECT_NEAR(out.L(i), 0.5f * ((100 + 2 * i) / 4800.0f) + 0.25f, 1e-4);

    s->SetVolume(7.0f);
    // Too large a volume is limited to 1, while a NaN pitch is dropped and the old value kept.
    EXPECT_EQ(s->volume(), 1.0f);
    s->SetPitch(std::nanf(""));
    EXPECT_EQ(s->pitch(), 2.0f);
}

TEST_F(AudioTest, VoicesFollowTheObjectsLifeAndPlayOnAwakeRestarts) {
    GameObject* o = engine.CreateObject("Bus");
    o->SetActive(false);
    auto* s = o->AddComponent<Source>();
    s->clip = Constant(0.5f, 48000);
    s->SetLoop(true);
    s->SetPlayOnAwake(true);
    s->Play();
    EXPECT_FALSE(s->isPlaying()) << "an inactive object does not play";

    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying()) << "playOnAwake plays when enabled";
    ClipRef quiet = Constant(0.1f, 48000);
    s->PlayOneShot(quiet);
    EXPECT_NEAR(Render(mixer, 64).L(10), 0.5f + quiet->sample(0), 1e-6);

    // Deactivating the object stops the one-shot along with the looping clip, so no voice is left
    // once the fade has been rendered.
    o->SetActive(false);
    EXPECT_FALSE(s->isPlaying());
    Render(mixer, 512);
    EXPECT_EQ(mixer.voiceCount(), 0);

    o->SetActive(true);
    EXPECT_TRUE(s->isPlaying());
    // Switching off the component alone acts like deactivating its object, and switching it on
    // starts playOnAwake again.
    s->SetEnabled(false);
    EXPECT_FALSE(s->isPlaying());
    s->SetEnabled(true);
    EXPECT_TRUE(s->isPlaying());

    engine.Destroy(o);
    engine.Frame(1.0 / 60.0);
    // The count is checked after a frame and a whole block, so a voice may still fade out after
    // Destroy.
    Render(mixer, 512);
    EXPECT_EQ(mixer.voiceCount(), 0);
    EXPECT_EQ(Render(mixer, 64).Peak(0, 64), 0.0f);
}

TEST_F(AudioTest, WithoutOutputPlaybackStillAdvancesWithRealTime) {
    Source* s = MakeSource(Constant(0.5f, 4800));  // 0.1 s
    s->Play();
    // Nothing is rendered here: Frame alone moves the voice on. 0.05 s is inside the 0.1 s clip,
    // and 0.05 + 0.06 = 0.11 s is past its end.
    engine.Frame(0.05);
    EXPECT_TRUE(s->isPlaying());
    engine.Frame(0.06);
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST_F(AudioTest, GroupsRefuseCyclesAndExposureMoves) {
    MixerGroup* music = mixer.Group("Music");
    MixerGroup* game = mixer.FindGroup("GameSound");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->parent(), mixer.master());
    // Each gain depends on the parent's, so a group may be neither its own parent nor placed below
    // its own child. A refused call returns false.
    EXPECT_FALSE(mixer.master()->SetParent(game));
    EXPECT_FALSE(game->SetParent(game));
    EXPECT_TRUE(music->SetParent(game));

    // A parameter name belongs to one group at a time: exposing it here takes it from GameSound,
    // whose volume then stays at 0 dB.
    music->Expose("gameSound");
    EXPECT_TRUE(mixer.SetFloat("gameSound", -12.0f));
    EXPECT_EQ(music->volumeDb(), -12.0f);
    EXPECT_EQ(game->volumeDb(), 0.0f);
    EXPECT_EQ(game->exposedParameter(), "");

    music->SetVolumeDb(std::nanf(""));
    EXPECT_EQ(music->volumeDb(), -12.0f);
    music->SetVolumeDb(-500.0f);
    // -500 dB is raised to the silent limit, where the gain is exactly 0 and not merely small.
    EXPECT_EQ(music->volumeDb(), MixerGroup::kSilentDb);
    EXPECT_EQ(music->EffectiveGain(), 0.0f);
}

TEST_F(AudioTest, SceneNamesClipsAndGroups) {
    SceneLoader loader(engine);
    std::string error;
    auto roots = loader.LoadSceneText(R"({"objects": [{"name": "Horn", "components": [
        {"type": "AudioSource", "clip": "horn", "loop": true, "volume": 0.5, "pitch": 1.25,
         "playOnAwake": false, "output": "GameSound"}]},
        {"name": "Quiet", "components": [{"type": "AudioSource", "clip": null, "output": ""}]}]})",
                                      "inline", &error);
    ASSERT_TRUE(roots) << error;
    auto* horn = (*roots)[0]->GetComponent<Source>();
    ASSERT_NE(horn, nullptr);
    // The same pointer, not an equal copy: the scene takes the shared clip.
    EXPECT_EQ(horn->clip, SynthClips::Get("horn"));
    EXPECT_TRUE(horn->loop());
    EXPECT_EQ(horn->volume(), 0.5f);
    EXPECT_EQ(horn->pitch(), 1.25f);
    EXPECT_EQ(horn->outputGroup(), mixer.FindGroup("GameSound"));
    auto* quiet = (*roots)[1]->GetComponent<Source>();
    // A null clip and an empty output are valid and leave both pointers null. An unknown name, as
    // in the cases below, fails the whole load.
    EXPECT_EQ(quiet->clip, nullptr);
    EXPECT_EQ(quiet->outputGroup(), nullptr);

    struct Bad {
        const char* component;
        const char* mentions;
    };
    const Bad bad[] = {
        {R"({"type": "AudioSource", "clip": "trumpet"})", "trumpet"},
        {R"({"type": "AudioSource", "clip": 3})", "clip"},
        {R"({"type": "AudioSource", "output": "GameSuond"})", "GameSuond"},
    };
    for (const Bad& b : bad) {
        std::string text = std::string(R"({"objects": [{"name": "X", "components": [)") + b.component + "]}]}";
        EXPECT_FALSE(loader.LoadSceneText(text, "bad", &error)) << b.component;
        // The message must quote the wrong name or field, so that a typing error in a scene can be
        // found.
        EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
    }
}

TEST(ClipTest, FloatSamplesAreStoredToTheNearestSixteenBitStepAndClamped) {
    // Full scale is 32768 steps, one more than int16_t can hold, which is why 1.0 is stored as
    // 32767 while -1.0 fits.
    constexpr float kStep = 1.0f / 32768.0f;
    struct Case {
        const char* name;
        float in;
        int16_t stored;
    } cases[] = {
        {"silence", 0.0f, 0},
        {"half", 0.5f, 16384},
        {"full scale down", -1.0f, -32768},
        {"full scale up is one step short", 1.0f, 32767},
        {"below half a step", 0.4f * kStep, 0},
        {"above half a step", 0.6f * kStep, 1},
        {"negative above half a step", -0.6f * kStep, -1},
        {"rounds down", 1.4f * kStep, 1},
        {"rounds up", 1.6f * kStep, 2},
        {"just under the top", 32766.6f * kStep, 32767},
        {"too loud", 2.0f, 32767},
        {"too loud negative", -3.0f, -32768},
        {"infinite", std::numeric_limits<float>::infinity(), 32767},
        {"infinite negative", -std::numeric_limits<float>::infinity(), -32768},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Clip::ToPcm16(c.in), c.stored) << c.name;

    // Read back, every sample in range is within half a step of what was stored.
    std::vector<float> pcm;
    // The values run from about -0.999 to 0.999, inside the range that is not clamped. One
    // increment is about 32.7 steps, so they fall at many different distances from a step.
    for (int i = -1000; i <= 1000; ++i) pcm.push_back(0.000999f * static_cast<float>(i) + 0.00001234f);
    Clip clip;
    clip.SetSamples(pcm);
    ASSERT_EQ(clip.frames(), static_cast<int>(pcm.size()));
    for (size_t i = 0; i < pcm.size(); ++i) ASSERT_NEAR(clip.sample(i), pcm[i], 0.5f * kStep) << "sample " << i;
    EXPECT_EQ(Clip::ToFloat(-32768), -1.0f);
    EXPECT_EQ(Clip::ToFloat(16384), 0.5f);
}

TEST(SynthClipsTest, EveryNamedClipIsAudibleBoundedAndLoopsWithoutASeam) {
    struct Expect {
        const char* name;
        double minSeconds, maxSeconds;
        bool loops;
    };
    const Expect expected[] = {
        {"click", 0.01, 0.1, false}, {"success", 1.0, 1.4, false}, {"failure", 0.8, 1.2, false},
        {"horn", 1.4, 1.6, true},    {"engine", 0.5, 2.0, true},   {"rain", 1.0, 8.0, true},
        {"music", 15.0, 17.0, true}, {"engine low", 0.5, 2.0, true}, {"engine high", 0.5, 2.0, true},
        {"squeal", 0.5, 2.0, true},  {"wind", 1.0, 8.0, true},     {"thump", 0.1, 0.6, false},
        {"impact", 0.1, 0.8, false}, {"gear", 0.05, 0.3, false},
    };
    // The sizes must agree, so a clip added to SynthClips also needs a row here.
    ASSERT_EQ(SynthClips::Names().size(), std::size(expected));
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        ClipRef c = SynthClips::Get(e.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c, SynthClips::Get(e.name)) << "clips are shared, not rebuilt";
        EXPECT_EQ(c->sampleRate, 48000);
        EXPECT_GE(c->length(), e.minSeconds);
        EXPECT_LE(c->length(), e.maxSeconds);
        double sum = 0, peak = 0, maxStep = 0;
        const size_t n = c->samples.size();
        for (size_t i = 0; i < n; ++i) {
            float v = c->sample(i);
            sum += double(v) * v;
            peak = std::max(peak, double(std::fabs(v)));
            // Keeps the largest jump between neighbours, the yardstick for the loop seam below.
            // The first sample has no neighbour before it.
            if (i) maxStep = std::max(maxStep, double(std::fabs(v - c->sample(i - 1))));
        }
        const double rms = std::sqrt(sum / n);
        EXPECT_LE(peak, 0.5) << "not ear-splitting";
        EXPECT_GT(rms, 0.02) << "audible";
        EXPECT_LT(std::fabs(c->sample(0)), 0.05) << "starts without a pop";
        if (e.loops) {
            // The jump from the last sample back to the first is no bigger than one inside the clip.
            EXPECT_LE(std::fabs(c->sample(0) - c->sample(n - 1)), maxStep + 1e-6);
        } else {
            EXPECT_LT(std::fabs(c->sample(n - 1)), 0.02) << "ends at rest";
        }
    }
    EXPECT_EQ(SynthClips::Get("trumpet"), nullptr);
}

// The engine has no output of its own: until the platform gives it one, sound advances silently.
TEST(AudioDeviceTest, WithoutAPlatformDeviceOneLineAndSilentPlay) {
    LogCapture log;
    AudioMixer mixer;
    EXPECT_FALSE(mixer.OpenDevice());
    mixer.OpenDeviceAsync();  // nothing to open: no thread either
    mixer.CloseDevice();
    EXPECT_FALSE(mixer.deviceOpen());
    // A single line for all three calls: the asynchronous open and the close add none.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains("playing silently"));
    auto id = mixer.Start(mixer.NewChannel(), Constant(0.5f, 100), {}, 1.0f, false);
    EXPECT_TRUE(mixer.IsPlaying(id));
}

}  // namespace
