#pragma once
#include <string>

namespace sky {

// The sound output the mixer plays through. The platform provides it (the desktop's audio device,
// the browser's audio); the engine itself knows none.
class AudioDevice {
public:
    // Called on whatever thread the platform mixes on, with room for `frames` interleaved stereo
    // float frames.
    using Fill = void (*)(void* user, float* out, int frames);

    virtual ~AudioDevice() = default;
    // Starts output in exactly this format (the platform converts if the hardware wants another);
    // false with the reason in `error`.
    virtual bool Open(int sampleRate, int channels, int frames, Fill fill, void* user, std::string& error) = 0;
    // Stops output; returns only once no Fill call is running any more.
    virtual void Close() = 0;
    // What plays, for the log line.
    virtual std::string Describe() const = 0;
    // Tidies what the platform keeps per thread, at the end of a thread that opened the device.
    virtual void EndOpenerThread() {}
};

}  // namespace sky
