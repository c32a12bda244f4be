/*
 * Converts float samples to the 16-bit form clips store, and turns a clip name in scene data into
 * the shared clip from SynthClips.
 */
#include "engine/audio/Clip.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/SynthClips.h"

namespace sky {

int16_t Clip::ToPcm16(float v) {
    // std::clamp passes NaN through and lrint has no defined result for it.
    if (std::isnan(v)) return 0;
    // Clamped before rounding, so the conversion to an integer never overflows.
    return static_cast<int16_t>(std::lrint(std::clamp(v * 32768.0f, -32768.0f, 32767.0f)));
}

void Clip::SetSamples(std::span<const float> pcm) {
    samples.resize(pcm.size());
    std::transform(pcm.begin(), pcm.end(), samples.begin(), ToPcm16);
}

void FieldCodec<ClipRef>::Load(ClipRef& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) detail::WrongType("clip name", j);
    const std::string name = j.get<std::string>();
    // The first request for a name may synthesise the clip here, or wait for a thread already
    // building it.
    ClipRef clip = SynthClips::Get(name);
    if (!clip) {
        std::string known;
        for (const auto& n : SynthClips::Names()) known += (known.empty() ? "" : ", ") + n;
        throw FieldError("unknown audio clip \"" + name + "\" (known clips: " + known + ")");
    }
    v = std::move(clip);
}

}  // namespace sky
