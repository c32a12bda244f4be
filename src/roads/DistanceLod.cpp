/*
 * Picks a mesh for each entry from its distance to the eye and manages the meshes that entries
 * make themselves. LateUpdate calls Refresh, which passes the main camera's position to Apply;
 * Apply switches levels, then MakeAheadAndDrop prepares nearby levels and frees distant ones. The
 * bits in each entry's `made` tie these steps together, recording which meshes this component put
 * in the library.
 */
#include "roads/DistanceLod.h"

#include <algorithm>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshLibrary.h"
#include "engine/render/MeshRenderer.h"

namespace sky {

namespace {
// A thing right at a switching distance would flip between two meshes as the camera sways; it
// keeps the one it shows until the distance is this share past the line.
constexpr float kHysteresis = 0.04f;
constexpr float kFar = std::numeric_limits<float>::infinity();
}  // namespace

void DistanceLod::Add(MeshRenderer& renderer, glm::vec3 centre, float radius, std::vector<std::string> meshes,
                      std::vector<float> from, MeshMaker make) {
    if (meshes.empty()) return;
    // Makes one switching distance per gap between meshes: surplus ones are cut, and missing ones
    // become so large that their level is not reached.
    from.resize(meshes.size() - 1, 1e30f);
    renderer.mesh = meshes.front();
    entries_.push_back({&renderer, centre, radius, std::move(meshes), std::move(from), 0, std::move(make), 0});
}

void DistanceLod::Make(Entry& e, size_t level) {
    if (!e.make || (e.made >> level & 1u)) return;
    // The bit is set only when the library accepts the mesh, so a failed level is tried again on a
    // later frame. With 32 bits, an entry with a maker can have at most 32 levels.
    if (gameObject().engine().meshes().Add(e.meshes[level], e.make(level))) e.made |= 1u << level;
}

void DistanceLod::Drop(Entry& e, size_t level) {
    if (!e.make || !(e.made >> level & 1u)) return;
    gameObject().engine().meshes().Remove(e.meshes[level]);
    e.made &= ~(1u << level);
}

void DistanceLod::Show(Entry& e, size_t level) {
    Make(e, level);
    e.shown = level;
    e.renderer->mesh = e.meshes[level];
}

void DistanceLod::Forget() {
    std::erase_if(entries_, [this](Entry& e) {
        if (e.renderer) return false;
        for (size_t k = 0; k < e.meshes.size(); ++k) Drop(e, k);
        return true;
    });
}

void DistanceLod::Apply(glm::vec3 eye) {
    // Must come before the distances are sized, since distances[i] belongs to entries_[i].
    Forget();
    std::vector<float> distances(entries_.size());
    bool makers = false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        // Measured to the sphere's surface, and 0 for an eye inside it.
        const float d = std::max(glm::length(e.centre - eye) - e.radius, 0.0f);
        distances[i] = d;
        makers |= static_cast<bool>(e.make);
        size_t want = 0;
        while (want < e.from.size() && d >= e.from[want]) ++want;
        // With a switch at 100 m, a thing showing level 0 keeps it at 103 m and changes at 105 m.
        if (want > e.shown && d < e.from[want - 1] * (1.0f + kHysteresis)) want = e.shown;
        // Coming back, level 1 stays at 97 m and gives way at 95 m. Only a single step is held; a
        // jump over several levels happens at once.
        if (want < e.shown && d > e.from[want] * (1.0f - kHysteresis) && want + 1 == e.shown) want = e.shown;
        if (want == e.shown && (!e.make || (e.made >> want & 1u))) continue;
        Show(e, want);
    }
    if (makers) MakeAheadAndDrop(distances);
}

void DistanceLod::MakeAheadAndDrop(const std::vector<float>& distances) {
    struct Need {
        float margin;  // metres the eye still has to go before the mesh is drawn
        size_t entry, level;
    };
    std::vector<Need> needs;
    for (size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = entries_[i];
        if (!e.make) continue;
        const float d = distances[i];
        for (size_t k = 0; k < e.meshes.size(); ++k) {
            // Level k is drawn from `lo` to `hi` metres.
            const float lo = k == 0 ? 0.0f : e.from[k - 1];
            const float hi = k < e.from.size() ? e.from[k] : kFar;
            // For a level drawn from 100 to 200 m, an eye at 70 m has margin 30 and the mesh is
            // made; at 260 m the margin is 60 and it is dropped. The gap between the two limits
            // stops a mesh being made and dropped repeatedly.
            const float margin = d < lo ? lo - d : d >= hi ? d - hi : 0.0f;
            const bool made = e.made >> k & 1u;
            if (!made && margin < kMakeAhead) needs.push_back({margin, i, k});
            if (made && k != e.shown && margin > kDropBeyond) Drop(e, k);
        }
    }
    // Only the nearest few needs are sorted and made; the rest are gathered afresh next frame.
    const size_t take = std::min(needs.size(), static_cast<size_t>(kMakesPerFrame));
    std::partial_sort(needs.begin(), needs.begin() + static_cast<long>(take), needs.end(),
                      [](const Need& a, const Need& b) { return a.margin < b.margin; });
    for (size_t n = 0; n < take; ++n) Make(entries_[needs[n].entry], needs[n].level);
}

void DistanceLod::Refresh() {
    if (Camera* cam = Camera::Main()) {
        Apply(cam->transform().position());
        return;
    }
    Forget();
    // Without an eye each keeps what it shows: at first the full mesh.
    for (Entry& e : entries_)
        if (e.make && !(e.made >> e.shown & 1u)) Show(e, e.shown);
}

size_t DistanceLod::madeCount() const {
    size_t n = 0;
    // Each pass clears the lowest set bit, so binary 101 counts as two.
    for (const Entry& e : entries_)
        for (uint32_t m = e.made; m; m &= m - 1) ++n;
    return n;
}

void DistanceLod::LateUpdate() { Refresh(); }

void DistanceLod::OnDestroy() {
    for (Entry& e : entries_)
        for (size_t k = 0; k < e.meshes.size(); ++k) Drop(e, k);
}

}  // namespace sky
