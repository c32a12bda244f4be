#include "engine/audio/AudioMixer.h"

namespace sky {
AudioMixer::AudioMixer() = default;
AudioMixer::~AudioMixer() = default;
}  // namespace sky
