#include "backends/desktop/SdlAudioDevice.h"

#include <SDL.h>

namespace sky {

SdlAudioDevice::~SdlAudioDevice() {
    Close();
    QuitSubsystem();
}

void SdlAudioDevice::Callback(void* self, uint8_t* stream, int len) {
    auto* d = static_cast<SdlAudioDevice*>(self);
    const int frames = len / static_cast<int>(sizeof(float) * d->channels_);
    d->fill_(d->user_, reinterpret_cast<float*>(stream), frames);
}

bool SdlAudioDevice::Open(int sampleRate, int channels, int frames, Fill fill, void* user, std::string& error) {
    if (device_) return true;
    if (!subsystem_) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        subsystem_ = true;
    }
    fill_ = fill;
    user_ = user;
    channels_ = channels;
    SDL_AudioSpec want{};
    want.freq = sampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = static_cast<Uint8>(channels);
    want.samples = static_cast<Uint16>(frames);
    want.callback = &SdlAudioDevice::Callback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No changes allowed: SDL converts to whatever the hardware wants, so the callback always
    // sees the format it mixes and a disk capture has the documented layout.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        error = SDL_GetError();
        QuitSubsystem();
        return false;
    }
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudioDevice::Close() {
    if (device_) SDL_CloseAudioDevice(device_);
    device_ = 0;
    QuitSubsystem();
}

void SdlAudioDevice::QuitSubsystem() {
    if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
}

std::string SdlAudioDevice::Describe() const {
    const char* driver = SDL_GetCurrentAudioDriver();
    return driver ? driver : "SDL";
}

// SDL keeps its error text per thread and frees it only for threads of its own.
void SdlAudioDevice::EndOpenerThread() { SDL_TLSCleanup(); }

}  // namespace sky
