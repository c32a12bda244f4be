/*
 * Runs the mixer against real SDL audio drivers chosen through environment variables, and the
 * share intent against SDL's clipboard. The audio tests set the variables first, then hand the
 * mixer a device and open it, because the driver is picked at that point. One captures the output
 * in a file, one changes voices while the device is mixing, and one asks for a driver that does
 * not exist. The clipboard test needs only a video subsystem and skips itself if none starts.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "backends/desktop/DesktopPlatform.h"
#include "backends/desktop/SdlAudioDevice.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Engine.h"
#include "engine/platform/JavaBridge.h"
#include "engine/platform/Log.h"

using namespace sky;

namespace {

// With every sample equal, the expected output is just the value times the gains, wherever in the
// clip or buffer it is read.
ClipRef Constant(float value, int frames) {
    auto c = std::make_shared<Clip>();
    c->name = "constant";
    c->SetSamples(std::vector<float>(static_cast<size_t>(frames), value));
    return c;
}

// SDL reads the driver from the environment when its audio subsystem starts.
struct ScopedEnv {
    std::vector<std::string> names;
    void Set(const char* name, const std::string& value) {
        setenv(name, value.c_str(), 1);
        names.push_back(name);
    }
    // Removes the variables instead of restoring earlier values. Declared before the mixer in each
    // test, this object outlives it.
    ~ScopedEnv() {
        for (auto& n : names) unsetenv(n.c_str());
    }
};

TEST(AudioDeviceTest, DiskDriverCapturesTheMixAsStereoFloat) {
    // The process id keeps test runs going on at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("skybus-audio-" + std::to_string(getpid()) + ".raw");
    std::filesystem::remove(file);
    {
        ScopedEnv env;
        env.Set("SDL_AUDIODRIVER", "disk");
        env.Set("SDL_DISKAUDIOFILE", file.string());
        AudioMixer mixer;
    mixer.SetDevice(std::make_unique<SdlAudioDevice>());
        mixer.SetDevice(std::make_unique<SdlAudioDevice>());
        // -6.0206 dB is a gain of 10^(-6.0206/20), about 0.5, so the 0.5 clip should come out as
        // 0.25.
        mixer.Group("GameSound")->SetVolumeDb(-6.0206f);
        // Looped, so the 4800 frames cannot run out while the device is being captured.
        mixer.Start(mixer.NewChannel(), Constant(0.5f, 4800), {1.0f, 1.0f, mixer.Group("GameSound")}, 1.0f, true);
        ASSERT_TRUE(mixer.OpenDevice());
        EXPECT_TRUE(mixer.deviceOpen());
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        mixer.CloseDevice();
        EXPECT_FALSE(mixer.deviceOpen());
    }
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    float v;
    while (in.read(reinterpret_cast<char*>(&v), sizeof v)) samples.push_back(v);
    std::filesystem::remove(file);
    // Two floats per frame: the file must hold whole device buffers.
    EXPECT_EQ(samples.size() % (AudioMixer::kDeviceFrames * 2), 0u);
    // SDL may write silence while the device starts; from the first sound on, it is our mix.
    auto first = std::find_if(samples.begin(), samples.end(), [](float s) { return s != 0.0f; });
    // At least one full buffer of sound is required, or the loop below could pass on next to
    // nothing.
    ASSERT_GE(samples.end() - first, AudioMixer::kDeviceFrames * 2);
    for (auto it = first; it != samples.end(); ++it) ASSERT_NEAR(*it, 0.25f, 1e-4);
}

TEST(AudioDeviceTest, MainThreadChangesWhileTheDeviceMixes) {
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", "disk");
    env.Set("SDL_DISKAUDIOFILE", "/dev/null");
    // A short delay between writes makes the device ask for buffers often, giving more overlap
    // with the calls below.
    env.Set("SDL_DISKAUDIODELAY", "1");
    AudioMixer mixer;
    mixer.SetDevice(std::make_unique<SdlAudioDevice>());
    ASSERT_TRUE(mixer.OpenDevice());
    // Short enough that unlooped voices can run out by themselves while the loop is changing
    // others.
    ClipRef tick = Constant(0.1f, 300);
    std::vector<AudioMixer::ChannelId> channels;
    for (int c = 0; c < 4; ++c) channels.push_back(mixer.NewChannel());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    // The different divisors vary the mix of calls from pass to pass. At i = 21 the voice goes to
    // channel 1, is looped, gets 1.1 as its second setting, has the group at -80 dB and is stopped
    // at once; at i = 7 a looped voice is left running.
    for (int i = 0; std::chrono::steady_clock::now() < until; ++i) {
        auto ch = channels[static_cast<size_t>(i % 4)];
        auto id = mixer.Start(ch, tick, {0.5f, 1.0f + 0.1f * (i % 5), mixer.Group("GameSound")}, 1.0f, i % 7 == 0);
        mixer.SetFloat("gameSound", (i % 2) ? -80.0f : 0.0f);
        mixer.SetChannel(ch, {0.8f, 1.5f, nullptr});
        if (i % 3 == 0) mixer.Stop(id);
        if (i % 11 == 0) mixer.StopChannel(ch);
        (void)mixer.IsChannelPlaying(ch);
        ASSERT_LE(mixer.voiceCount(), AudioMixer::kMaxVoices);
    }
    mixer.CloseDevice();
    // Looped voices never end on their own, so each channel is stopped. With the device closed,
    // the offline render then runs the mixer once more before the count is checked.
    for (auto ch : channels) mixer.StopChannel(ch);
    std::vector<float> out(2 * 1024);
    mixer.RenderOffline(out.data(), 1024);
    EXPECT_EQ(mixer.voiceCount(), 0);
}

TEST(AudioDeviceTest, NoDeviceLogsOneLineAndPlaysSilently) {
    ScopedEnv env;
    env.Set("SDL_AUDIODRIVER", "no-such-driver");
    // In place before the device is opened, so that the failure message is caught.
    LogCapture log;
    AudioMixer mixer;
    mixer.SetDevice(std::make_unique<SdlAudioDevice>());
    EXPECT_FALSE(mixer.OpenDevice());
    EXPECT_FALSE(mixer.deviceOpen());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains("playing silently"));
    // Everything else keeps working.
    auto id = mixer.Start(mixer.NewChannel(), Constant(0.5f, 100), {}, 1.0f, false);
    EXPECT_TRUE(mixer.IsPlaying(id));
    EXPECT_TRUE(mixer.SetFloat("gameSound", -80.0f));
}

TEST(DesktopPlatformTest, ShareWithAWindowFillsTheClipboard) {
    const char* old = std::getenv("SDL_VIDEODRIVER");
    // Copied because the pointer from getenv may not survive the setenv below.
    std::string saved = old ? old : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    bool up = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    // SDL has read the driver by now, so the earlier value can go back at once, before the skip
    // below can leave the test.
    if (old) setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    if (!up) GTEST_SKIP() << "no SDL video driver: " << SDL_GetError();

    LogCapture log;
    Engine engine{EngineOptions{}};
    InstallDesktopPlatform(engine);
    java::DesktopBridge bridge{engine};
    java::Object intent = bridge.NewObject("android.content.Intent");
    intent.Call("setAction", {"android.intent.action.SEND"}).Call("setType", {"text/plain"});
    intent.Call("putExtra", {"android.intent.extra.TEXT", "Drive the sky bus! https://example.org/skybus"});
    bridge.CurrentActivity().CallVoid("startActivity", {java::Arg(intent)});
    // The text has to be fetched while the video subsystem is up. SDL allocates it for the caller,
    // so it is copied and then released with SDL_free.
    char* clip = SDL_GetClipboardText();
    std::string copied = clip ? clip : "";
    SDL_free(clip);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    EXPECT_EQ(copied, "Drive the sky bus! https://example.org/skybus");
    EXPECT_TRUE(log.Contains("text copied to the clipboard"));
}

}  // namespace
