#pragma once
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Color.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Registry.h"

namespace sky {

// Rain on the windscreen as the driver sees it: while the rain object is active, drops land on
// the glass, cling for a moment, then run down; the wipers sweep to and fro and clear the drops
// their blades pass. The component's object lies in the glass: local X across it, local Y up it,
// centred, unscaled, so sizes are in metres. Each wiper is a pivot in that plane whose blade runs
// along its local +Y; they sweep together, at an angle clockwise (as the driver sees it) from
// straight up, parked at -90 (lying to the left). Drops are pooled children made once, shown
// only while it rains.
class WindscreenRain : public Component {
public:
    Ref<GameObject> rain;        // drops fall while this is active in the scene
    std::vector<Ref<GameObject>> wipers;  // the blades' pivots
    glm::vec2 size{2.0f, 1.0f};  // the wet area, metres
    int maxDrops = 48;
    float dropsPerSecond = 22.0f;
    float dropSize = 0.022f;     // metres across
    float clingSeconds = 0.8f;   // mean time a drop waits before it runs
    float runSpeed = 0.12f;      // metres per second down the glass, the mean of the drops
    float wiperLength = 0.95f;
    float wiperSweep = 150.0f;   // degrees from the parked position
    float wipeSeconds = 1.4f;    // one sweep there and back
    Color dropColor{0.78f, 0.85f, 0.92f, 0.55f};

    static void Reflect(TypeBuilder<WindscreenRain>& t);

    // The drops now on the glass, in this object's local X/Y.
    std::vector<glm::vec2> DropPositions() const;
    float wiperAngle() const { return wiperAngle_; }

    void Awake() override;
    void Update() override;

private:
    struct Drop {
        GameObject* object = nullptr;  // a child of this object, owned by the scene tree
        glm::vec2 at{0.0f};
        float cling = 0.0f;            // seconds left before it runs
        float speed = 0.0f;
        bool live = false;
    };
    bool Raining() const;
    void Spawn();
    void Wipe(float from, float to);
    void MoveWiper(float dt);
    void PoseWiper();
    void Show(Drop& d, bool live);

    std::vector<Drop> drops_;
    std::minstd_rand rng_{20261226u};
    float spawnDebt_ = 0.0f;
    float wipeClock_ = 0.0f;
    float wiperAngle_ = -90.0f;
    std::vector<glm::vec2> pivots_;
};

}  // namespace sky
