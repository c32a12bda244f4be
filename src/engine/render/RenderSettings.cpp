#include "engine/render/RenderSettings.h"

#include <algorithm>
#include <vector>

namespace sky {

namespace {
// Enabled settings in enabling order; the last one is current. Refs so a destroyed scene can never
// leave a dangling entry behind.
std::vector<Ref<RenderSettings>>& Live() {
    static std::vector<Ref<RenderSettings>> live;
    return live;
}
}  // namespace

void RenderSettings::Reflect(TypeBuilder<RenderSettings>& t) {
    t.Field("skybox", &RenderSettings::skybox).Field("ambientIntensity", &RenderSettings::ambientIntensity);
}

void RenderSettings::OnEnable() {
    auto& live = Live();
    std::erase_if(live, [this](const Ref<RenderSettings>& r) { return !r || r.get() == this; });
    live.emplace_back(this);
}

void RenderSettings::OnDisable() {
    std::erase_if(Live(), [this](const Ref<RenderSettings>& r) { return !r || r.get() == this; });
}

RenderSettings* RenderSettings::Current() {
    auto& live = Live();
    while (!live.empty()) {
        if (RenderSettings* s = live.back().get()) return s;
        live.pop_back();
    }
    return nullptr;
}

}  // namespace sky
