#pragma once
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Ref.h"
#include "engine/tween/EaseCurve.h"

namespace sky {

class Engine;
class GameObject;

// A shake of an object's local position around where it stood when the shake began.
struct ShakeSettings {
    float duration = 1.0f;              // seconds of one repetition
    glm::vec3 strength{1.0f};           // largest offset along each axis; 0 leaves that axis alone
    int vibrato = 10;                   // kicks per second
    float randomness = 90.0f;           // degrees a kick may turn away from the strength direction
    bool fadeOut = true;                // kicks shrink to nothing over the repetition
    EaseCurve ease;                     // applied to the progress through one repetition
    int loops = -1;                     // repetitions; -1 runs until the object is gone
};

// Identifies a running tween so that it can be stopped early.
using TweenId = uint64_t;

// Runs every tween in scaled game time; a tween ends with its object.
//
// Values are written as computed, never rounded to whole units. Tweens started in a frame before
// the tween step advance in that same step, so a 1 s move started from Update is at its target
// after exactly 1 s of frames. Tweens on the same object and axis all run; the later-started one
// writes last and so wins.
class TweenManager {
public:
    explicit TweenManager(Engine& engine);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    void Update(float scaledDt);

    // The start value is read now. A duration of 0 (or less) puts the object at its target at once
    // and starts nothing (returns 0). A target that is not a finite number starts nothing either.
    TweenId MoveLocalX(GameObject& obj, float target, float duration, EaseCurve ease = {});
    TweenId MoveLocalY(GameObject& obj, float target, float duration, EaseCurve ease = {});
    TweenId ScaleTo(GameObject& obj, glm::vec3 target, float duration, EaseCurve ease = {});
    TweenId Shake(GameObject& obj, const ShakeSettings& settings);

    // Stops a tween where it is (a shake first puts its object back at its base).
    void Stop(TweenId id);
    // Stops every tween of an object the same way; returns how many there were.
    int StopAll(GameObject& obj);

    int CountOn(const GameObject& obj) const;
    int activeCount() const;

private:
    struct Tween;
    TweenId Add(std::unique_ptr<Tween> t);
    void Finish(Tween& t);
    void DrawKicks(Tween& t);

    Engine& engine_;
    std::vector<std::unique_ptr<Tween>> tweens_;  // in start order: later ones write last
    TweenId nextId_ = 1;
    // Fixed seed: scripted and --fixed-dt runs shake the same way every time.
    std::mt19937 random_{0x5eb05u};
};

}  // namespace sky
