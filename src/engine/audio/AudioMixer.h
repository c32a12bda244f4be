#pragma once

namespace sky {

// The software mixer: sources play through mixer groups into an output device or an offline buffer.
class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    // Once per frame on the main thread: hands source changes to the mixing thread.
    void Update() {}
};

}  // namespace sky
