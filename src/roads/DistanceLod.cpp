#include "roads/DistanceLod.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

namespace sky {

namespace {
// A thing right at a switching distance would flip between two meshes as the camera sways; it
// keeps the one it shows until the distance is this share past the line.
constexpr float kHysteresis = 0.04f;
}  // namespace

void DistanceLod::Add(MeshRenderer& renderer, glm::vec3 centre, float radius, std::vector<std::string> meshes,
                      std::vector<float> from) {
    if (meshes.empty()) return;
    from.resize(meshes.size() - 1, 1e30f);
    renderer.mesh = meshes.front();
    entries_.push_back({&renderer, centre, radius, std::move(meshes), std::move(from), 0});
}

void DistanceLod::Apply(glm::vec3 eye) {
    std::erase_if(entries_, [](const Entry& e) { return !e.renderer; });
    for (Entry& e : entries_) {
        const float d = std::max(glm::length(e.centre - eye) - e.radius, 0.0f);
        size_t want = 0;
        while (want < e.from.size() && d >= e.from[want]) ++want;
        if (want > e.shown && d < e.from[want - 1] * (1.0f + kHysteresis)) want = e.shown;
        if (want < e.shown && d > e.from[want] * (1.0f - kHysteresis) && want + 1 == e.shown) want = e.shown;
        if (want == e.shown) continue;
        e.shown = want;
        e.renderer->mesh = e.meshes[want];
    }
}

void DistanceLod::LateUpdate() {
    if (Camera* cam = Camera::Main()) Apply(cam->transform().position());
}

}  // namespace sky
