#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/Registry.h"

namespace sky {

// A sound: mono PCM, stored as 16-bit integers as on a CD (half the memory of floats) and read
// back as floats in [-1, 1). Clips are immutable once built and shared, so a voice on the mixing
// thread keeps its clip alive even if every source that named it is gone.
struct Clip {
    std::string name;
    int sampleRate = 48000;
    std::vector<int16_t> samples;

    // A float sample as stored: rounded to the nearest step of 1/32768, clamped to [-1, 1 - 1/32768];
    // NaN is stored as silence.
    static int16_t ToPcm16(float v);
    static float ToFloat(int16_t s) { return static_cast<float>(s) * (1.0f / 32768.0f); }

    // Replaces the samples with these float ones.
    void SetSamples(std::span<const float> pcm);
    float sample(size_t i) const { return ToFloat(samples[i]); }

    int frames() const { return static_cast<int>(samples.size()); }
    double length() const { return sampleRate > 0 ? static_cast<double>(samples.size()) / sampleRate : 0.0; }
};

using ClipRef = std::shared_ptr<const Clip>;

// Scene files name clips by their synthesised name ("click", "horn"); null leaves the field empty.
template <>
struct FieldCodec<ClipRef> {
    static const char* Name() { return "audio clip"; }
    static void Load(ClipRef& v, const Json& j, LoadContext& ctx);
    static void Copy(ClipRef& d, const ClipRef& s, const CloneMap&) { d = s; }
};

}  // namespace sky
