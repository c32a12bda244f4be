#pragma once
#include <cstdint>

#include "engine/audio/AudioDevice.h"

namespace sky {

// The mixer's output through SDL: the system's sound server on the desktop, the page's Web Audio
// in the browser. SDL_AUDIODRIVER=disk writes the mixed stream raw to SDL_DISKAUDIOFILE.
class SdlAudioDevice : public AudioDevice {
public:
    ~SdlAudioDevice() override;
    bool Open(int sampleRate, int channels, int frames, Fill fill, void* user, std::string& error) override;
    void Close() override;
    std::string Describe() const override;
    void EndOpenerThread() override;

private:
    static void Callback(void* self, uint8_t* stream, int len);
    void QuitSubsystem();

    uint32_t device_ = 0;
    bool subsystem_ = false;  // only touched by whoever opens or closes, never both at once
    int channels_ = 2;
    Fill fill_ = nullptr;
    void* user_ = nullptr;
};

}  // namespace sky
