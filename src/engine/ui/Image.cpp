#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>

namespace sky {

void Image::Reflect(TypeBuilder<Image>& t) {
    t.Field("color", &Image::color)
        .Field("sprite", &Image::sprite)
        .Custom(
            "fillAmount", "float",
            [](Image& img, const Json& j, LoadContext& ctx) {
                float v = 1.0f;
                FieldCodec<float>::Load(v, j, ctx);
                img.SetFillAmount(v);
            },
            [](Image& d, const Image& s, const CloneMap&) { d.fillAmount_ = s.fillAmount_; })
        .Enum("fillMethod", &Image::fillMethod, {{"none", 0}, {"horizontal", 1}})
        .Field("raycastTarget", &Image::raycastTarget);
}

void Image::SetFillAmount(float v) {
    // NaN from a division by a zero maximum must not leave the bar in an undrawable state.
    fillAmount_ = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

}  // namespace sky
