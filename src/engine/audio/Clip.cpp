#include "engine/audio/Clip.h"

#include "engine/audio/SynthClips.h"

namespace sky {

void FieldCodec<ClipRef>::Load(ClipRef& v, const Json& j, LoadContext&) {
    if (j.is_null()) {
        v.reset();
        return;
    }
    if (!j.is_string()) detail::WrongType("clip name", j);
    const std::string name = j.get<std::string>();
    ClipRef clip = SynthClips::Get(name);
    if (!clip) {
        std::string known;
        for (const auto& n : SynthClips::Names()) known += (known.empty() ? "" : ", ") + n;
        throw FieldError("unknown audio clip \"" + name + "\" (known clips: " + known + ")");
    }
    v = std::move(clip);
}

}  // namespace sky
