#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Registry.h"

namespace sky {

// A sound: mono float PCM. Clips are immutable once built and shared, so a voice on the mixing
// thread keeps its clip alive even if every source that named it is gone.
struct Clip {
    std::string name;
    int sampleRate = 48000;
    std::vector<float> samples;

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
