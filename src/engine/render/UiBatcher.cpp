#include "engine/render/UiBatcher.h"

#include <algorithm>
#include <cmath>

namespace sky {

namespace {

// How many earlier quads a new one is compared with; beyond them it only joins later batches.
constexpr size_t kLookBack = 512;

bool Empty(const UiRect& r) { return r.max.x <= r.min.x || r.max.y <= r.min.y; }

bool Inside(const UiRect& inner, const UiRect& outer) {
    return outer.min.x <= inner.min.x && outer.min.y <= inner.min.y && outer.max.x >= inner.max.x &&
           outer.max.y >= inner.max.y;
}

}  // namespace

void UiBatcher::Clear(glm::vec2 windowSize) {
    entries_.clear();
    maxRunUpTo_.clear();
    runs_.clear();
    clips_.assign(1, std::nullopt);
    window_ = {{0.0f, 0.0f}, windowSize};
    clip_ = 0;
    live_ = 0;
}

void UiBatcher::SetClip(const std::optional<UiRect>& clip) {
    auto it = std::find(clips_.begin(), clips_.end(), clip);
    clip_ = static_cast<int>(it - clips_.begin());
    if (it == clips_.end()) clips_.push_back(clip);
}

void UiBatcher::Add(const UiVertex (&v)[4], int shaderClass, bool opaque) {
    // The scissor covers whole pixels, so a clip reaches out to the pixel borders around it.
    UiRect area = window_;
    if (const auto& c = clips_[static_cast<size_t>(clip_)])
        area = area.Intersect({glm::floor(c->min), glm::ceil(c->max)});
    const UiRect drawn = UiRect{v[0].pos, v[2].pos}.Intersect(area);
    if (Empty(drawn)) return;
    if (opaque) Hide(drawn);

    // The earliest batch this quad may join: the latest one holding a quad beneath it, or the one
    // after it when that batch draws differently.
    const size_t n = entries_.size();
    const size_t from = n > kLookBack ? n - kLookBack : 0;
    int lowest = from > 0 ? maxRunUpTo_[from - 1] + 1 : 0;
    auto matches = [&](const Run& r) { return r.shaderClass == shaderClass && r.clip == clip_ && r.opaque == opaque; };
    for (size_t i = n; i-- > from;) {
        const Entry& e = entries_[i];
        if (e.dead || e.run < lowest || !e.drawn.Overlaps(drawn)) continue;
        lowest = e.run + (matches(runs_[static_cast<size_t>(e.run)]) ? 0 : 1);
    }
    int run = -1;
    for (int r = static_cast<int>(runs_.size()) - 1; r >= lowest; --r)
        if (matches(runs_[static_cast<size_t>(r)])) {
            run = r;
            break;
        }
    if (run < 0) {
        runs_.push_back({shaderClass, clip_, opaque});
        run = static_cast<int>(runs_.size()) - 1;
    }
    Entry& e = entries_.emplace_back();
    std::copy(std::begin(v), std::end(v), e.v);
    e.drawn = drawn;
    e.run = run;
    e.dead = false;
    maxRunUpTo_.push_back(std::max(run, maxRunUpTo_.empty() ? 0 : maxRunUpTo_.back()));
    ++live_;
}

// Everything under `cover` is painted over by an opaque quad that follows.
void UiBatcher::Hide(const UiRect& cover) {
    for (Entry& e : entries_) {
        if (e.dead || !cover.Overlaps(e.drawn)) continue;
        const UiRect& d = e.drawn;
        if (Inside(d, cover)) {
            e.dead = true;
            --live_;
            continue;
        }
        UiRect keep = d;
        if (cover.min.x <= d.min.x && cover.max.x >= d.max.x) {
            if (cover.min.y <= d.min.y) keep.min.y = cover.max.y;
            else if (cover.max.y >= d.max.y) keep.max.y = cover.min.y;
            else continue;  // a band through the middle would leave two pieces
        } else if (cover.min.y <= d.min.y && cover.max.y >= d.max.y) {
            if (cover.min.x <= d.min.x) keep.min.x = cover.max.x;
            else if (cover.max.x >= d.max.x) keep.max.x = cover.min.x;
            else continue;
        } else {
            continue;
        }
        Trim(e, keep);
    }
}

// Shrinks a quad to `keep` (inside its drawn rect); texture and shape coordinates are linear in
// the position, so each pixel left keeps its value.
void UiBatcher::Trim(Entry& e, const UiRect& keep) {
    const glm::vec2 p0 = e.v[0].pos, p2 = e.v[2].pos;
    const glm::vec2 uv0 = e.v[0].uv, uv2 = e.v[2].uv;
    auto uvAt = [&](glm::vec2 p) { return uv0 + (p - p0) / (p2 - p0) * (uv2 - uv0); };
    const glm::vec2 corner[4] = {keep.min, {keep.max.x, keep.min.y}, keep.max, {keep.min.x, keep.max.y}};
    for (int k = 0; k < 4; ++k) {
        e.v[k].pos = corner[k];
        e.v[k].uv = uvAt(corner[k]);
    }
    e.drawn = keep;
}

void UiBatcher::Finish(std::vector<UiVertex>& vertices, std::vector<Batch>& batches) {
    vertices.clear();
    batches.clear();
    counts_.assign(runs_.size() + 1, 0);
    for (const Entry& e : entries_)
        if (!e.dead) ++counts_[static_cast<size_t>(e.run) + 1];
    for (size_t r = 1; r < counts_.size(); ++r) counts_[r] += counts_[r - 1];  // first quad of each run
    vertices.resize(live_ * 4);
    for (size_t r = 0; r < runs_.size(); ++r) {
        const size_t count = counts_[r + 1] - counts_[r];
        if (count == 0) continue;
        const Run& run = runs_[r];
        const auto& clip = clips_[static_cast<size_t>(run.clip)];
        if (!batches.empty()) {
            Batch& last = batches.back();
            if (last.shaderClass == run.shaderClass && last.opaque == run.opaque && last.clip == clip) {
                last.quadCount += count;
                continue;
            }
        }
        batches.push_back({counts_[r], count, run.shaderClass, clip, run.opaque});
    }
    std::vector<size_t>& next = counts_;  // reused as the write position of each run
    for (const Entry& e : entries_) {
        if (e.dead) continue;
        std::copy(std::begin(e.v), std::end(e.v), vertices.begin() + static_cast<long>(next[static_cast<size_t>(e.run)]++ * 4));
    }
}

}  // namespace sky
