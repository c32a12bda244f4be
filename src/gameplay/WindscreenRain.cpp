/*
 * Simulates drops and wipers on a flat pane from a fixed pool. Awake makes the pool and notes the
 * pivots; Update then lets drops run, spawns new ones, places the live ones and lastly turns the
 * wipers, which hide what they pass. Positions live in each Drop, and the scene objects merely
 * follow them. When the rain stops, drops, spawn debt and wiper all return to their starting
 * state.
 */
#include "gameplay/WindscreenRain.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/MeshRenderer.h"

namespace sky {

void WindscreenRain::Reflect(TypeBuilder<WindscreenRain>& t) {
    t.Field("rain", &WindscreenRain::rain)
        .Field("wipers", &WindscreenRain::wipers)
        .Field("size", &WindscreenRain::size)
        .Field("maxDrops", &WindscreenRain::maxDrops)
        .Field("dropsPerSecond", &WindscreenRain::dropsPerSecond)
        .Field("dropSize", &WindscreenRain::dropSize)
        .Field("clingSeconds", &WindscreenRain::clingSeconds)
        .Field("runSpeed", &WindscreenRain::runSpeed)
        .Field("wiperLength", &WindscreenRain::wiperLength)
        .Field("wiperSweep", &WindscreenRain::wiperSweep)
        .Field("wipeSeconds", &WindscreenRain::wipeSeconds)
        .Field("dropColor", &WindscreenRain::dropColor);
}

void WindscreenRain::Awake() {
    // A negative maxDrops gives an empty pool, so Spawn finds nothing free and no drop appears.
    drops_.assign(static_cast<size_t>(std::max(maxDrops, 0)), Drop{});
    for (size_t i = 0; i < drops_.size(); ++i) {
        GameObject* g = engine().CreateObject("Drop", &gameObject());
        auto* mr = g->AddComponent<MeshRenderer>();
        mr->mesh = "sphere";
        mr->color = dropColor;
        mr->castShadows = false;
        // A drop is a flattened lens, a little taller than wide as it starts to run.
        g->transform().localScale = glm::vec3(dropSize, dropSize * 1.3f, dropSize * 0.25f);
        g->SetActive(false);
        drops_[i].object = g;
    }
    // Read once, in the same local plane as the drops, so a pivot moved later would still wipe
    // around its old place.
    pivots_.clear();
    for (const Ref<GameObject>& w : wipers)
        if (w) pivots_.emplace_back(w->transform().localPosition);
    PoseWiper();
}

bool WindscreenRain::Raining() const { return rain && rain->activeInHierarchy(); }

void WindscreenRain::Show(Drop& d, bool live) {
    d.live = live;
    if (d.object) d.object->SetActive(live);
}

std::vector<glm::vec2> WindscreenRain::DropPositions() const {
    std::vector<glm::vec2> out;
    for (const Drop& d : drops_)
        if (d.live) out.push_back(d.at);
    return out;
}

// With every drop in use the new one is simply skipped. At the default settings x falls within -1
// to 1 and y within -0.5 to 0.5, the wait is 0 to 1.6 s and the speed 0.048 to 0.192 m/s, so the
// means match the configured values.
void WindscreenRain::Spawn() {
    auto free = std::find_if(drops_.begin(), drops_.end(), [](const Drop& d) { return !d.live; });
    if (free == drops_.end()) return;
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    free->at = glm::vec2((u(rng_) - 0.5f) * size.x, (u(rng_) - 0.5f) * size.y);
    free->cling = clingSeconds * 2.0f * u(rng_);
    free->speed = runSpeed * (0.4f + 1.2f * u(rng_));
    Show(*free, true);
}

// Clears the whole arc between two frames' angles, not just the blade's line, so a fast blade
// skips no drop. Sorting the ends makes it work in both directions. A drop straight left of a
// pivot is at -90, above it at 0, right of it at 90.
void WindscreenRain::Wipe(float from, float to) {
    const float lo = std::min(from, to), hi = std::max(from, to);
    for (Drop& d : drops_)
        for (const glm::vec2& pivot : pivots_) {
            // An earlier pivot may already have cleared this drop.
            if (!d.live) break;
            const glm::vec2 rel = d.at - pivot;
            if (glm::length(rel) > wiperLength) continue;
            const float angle = glm::degrees(std::atan2(rel.x, rel.y));  // clockwise from up
            if (angle >= lo && angle <= hi) Show(d, false);
        }
}

void WindscreenRain::PoseWiper() {
    // The blade's axis points away from the driver: clockwise as seen from the seat is negative.
    const glm::quat pose = glm::angleAxis(glm::radians(-wiperAngle_), glm::vec3(0, 0, 1));
    for (const Ref<GameObject>& w : wipers)
        if (w) w->transform().localRotation = pose;
}

void WindscreenRain::MoveWiper(float dt) {
    const float before = wiperAngle_;
    wipeClock_ = std::fmod(wipeClock_ + dt, std::max(wipeSeconds, 0.1f));
    const float phase = wipeClock_ / std::max(wipeSeconds, 0.1f);
    // The cosine eases the blade at both ends. With the defaults it stands at -90 at phase 0, -15
    // at a quarter, 60 at half, and is back at -90 as the clock wraps, so there is no jump.
    wiperAngle_ = -90.0f + wiperSweep * 0.5f * (1.0f - std::cos(phase * 6.2831853f));
    Wipe(before, wiperAngle_);
    PoseWiper();
}

void WindscreenRain::Update() {
    const float dt = engine().time().deltaTime();
    if (!Raining()) {
        for (Drop& d : drops_)
            if (d.live) Show(d, false);
        spawnDebt_ = 0.0f;
        // In the dry the wiper lies parked, ready to start its sweep from the left.
        wipeClock_ = 0.0f;
        wiperAngle_ = -90.0f;
        PoseWiper();
        return;
    }
    for (Drop& d : drops_) {
        if (!d.live) continue;
        if (d.cling > 0.0f) {
            d.cling -= dt;
            continue;
        }
        d.at.y -= d.speed * dt;
        if (d.at.y < -0.5f * size.y) Show(d, false);
    }
    // Carries fractions of a drop between frames: at 22 a second and 60 frames a second each frame
    // adds about 0.37, so the third reaches 1.1, spawns one and keeps 0.1.
    for (spawnDebt_ += dropsPerSecond * dt; spawnDebt_ >= 1.0f; spawnDebt_ -= 1.0f) Spawn();
    // After spawning, so a reused drop does not show for a frame where it last lay.
    for (Drop& d : drops_)
        if (d.live) d.object->transform().localPosition = glm::vec3(d.at, 0.0f);
    MoveWiper(dt);
}

}  // namespace sky
