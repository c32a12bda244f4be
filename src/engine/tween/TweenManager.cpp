/*
 * Animates an object's local position or scale over time, or shakes it around a rest point. Each
 * start method checks its input, records the current transform and hands a Tween to Add; Update
 * then advances the elapsed time and writes the transform. A start method returns 0 when it leaves
 * nothing running. Finished or stopped tweens are only marked done, and the end of Update removes
 * them.
 */
#include "engine/tween/TweenManager.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/GameObject.h"
#include "engine/platform/Log.h"
#include "engine/time/Time.h"

namespace sky {

// One running animation. A local X or Y move uses just that component of from and to, a scale uses
// all three, and a shake works from base and waypoints instead.
struct TweenManager::Tween {
    enum class Kind { LocalX, LocalY, Scale, Shake };
    TweenId id = 0;
    Kind kind = Kind::LocalX;
    Ref<GameObject> target;
    double duration = 0.0;
    double elapsed = 0.0;
    EaseCurve ease;
    glm::vec3 from{0.0f}, to{0.0f};
    bool done = false;

    // Shake only.
    ShakeSettings shake;
    // Offsets are added to this fixed point, not to the current position, so they never
    // accumulate.
    glm::vec3 base{0.0f};
    std::vector<glm::vec3> waypoints;  // offsets from base, the last one always zero
    int64_t loopsDone = 0;
};

namespace {

// Caps the waypoint list, and with it the work of redrawing it for each repetition.
constexpr int kMaxShakeSegments = 4096;

void WriteShakeAxes(GameObject& obj, const glm::vec3& strength, const glm::vec3& base, const glm::vec3& offset) {
    glm::vec3& p = obj.transform().localPosition;
    // Axes with no strength are left to whatever else moves them (a page slide, a banner drop).
    for (int a = 0; a < 3; ++a)
        if (strength[a] != 0.0f) p[a] = base[a] + offset[a];
}

// Splits progress into n equal segments, segment i running from waypoint i - 1 (or zero) to
// waypoint i. With n = 4 and progress 0.625, s is 2.5, so the result is halfway between waypoints
// 1 and 2. The clamp matters because back and elastic curves leave the 0..1 range.
glm::vec3 SampleShake(const std::vector<glm::vec3>& waypoints, float progress) {
    const int n = static_cast<int>(waypoints.size());
    if (n == 0) return glm::vec3(0.0f);
    float s = std::clamp(progress, 0.0f, 1.0f) * static_cast<float>(n);
    // At progress 1, s equals n; capping i gives f = 1 on the last segment, which lands on its
    // final zero offset.
    int i = std::min(static_cast<int>(s), n - 1);
    float f = s - static_cast<float>(i);
    glm::vec3 a = i == 0 ? glm::vec3(0.0f) : waypoints[static_cast<size_t>(i - 1)];
    glm::vec3 b = waypoints[static_cast<size_t>(i)];
    // A cosine blend between kicks: a wobble without corners, still landing on each kick exactly.
    float w = (1.0f - std::cos(f * std::numbers::pi_v<float>)) * 0.5f;
    return a + (b - a) * w;
}

}  // namespace

TweenManager::TweenManager(Engine& engine) : engine_(engine) { (void)engine_; }
TweenManager::~TweenManager() = default;

TweenId TweenManager::Add(std::unique_ptr<Tween> t) {
    t->id = nextId_++;
    TweenId id = t->id;
    tweens_.push_back(std::move(t));
    return id;
}

TweenId TweenManager::MoveLocalX(GameObject& obj, float target, float duration, EaseCurve ease) {
    if (!std::isfinite(target)) {
        Log("Tween: local X target of \"" + obj.name + "\" is not a number; not moved");
        return 0;
    }
    // The negated test also catches NaN. The object jumps to its target at once and, with nothing
    // left to stop, the result is 0.
    if (!(duration > 0.0f)) {
        obj.transform().localPosition.x = target;
        return 0;
    }
    auto t = std::make_unique<Tween>();
    t->kind = Tween::Kind::LocalX;
    t->target = Ref<GameObject>(&obj);
    t->duration = duration;
    t->ease = std::move(ease);
    // The start is read now, not at the first Update. Earlier tweens on this axis keep running;
    // Update goes through them in order of creation, so the newest one's write stands.
    t->from.x = obj.transform().localPosition.x;
    t->to.x = target;
    return Add(std::move(t));
}

TweenId TweenManager::MoveLocalY(GameObject& obj, float target, float duration, EaseCurve ease) {
    if (!std::isfinite(target)) {
        Log("Tween: local Y target of \"" + obj.name + "\" is not a number; not moved");
        return 0;
    }
    if (!(duration > 0.0f)) {
        obj.transform().localPosition.y = target;
        return 0;
    }
    auto t = std::make_unique<Tween>();
    t->kind = Tween::Kind::LocalY;
    t->target = Ref<GameObject>(&obj);
    t->duration = duration;
    t->ease = std::move(ease);
    t->from.y = obj.transform().localPosition.y;
    t->to.y = target;
    return Add(std::move(t));
}

TweenId TweenManager::ScaleTo(GameObject& obj, glm::vec3 target, float duration, EaseCurve ease) {
    if (!std::isfinite(target.x) || !std::isfinite(target.y) || !std::isfinite(target.z)) {
        Log("Tween: scale target of \"" + obj.name + "\" is not a number; not scaled");
        return 0;
    }
    // As with the moves, a zero, negative or NaN duration applies the target immediately.
    if (!(duration > 0.0f)) {
        obj.transform().localScale = target;
        return 0;
    }
    auto t = std::make_unique<Tween>();
    t->kind = Tween::Kind::Scale;
    t->target = Ref<GameObject>(&obj);
    t->duration = duration;
    t->ease = std::move(ease);
    t->from = obj.transform().localScale;
    t->to = target;
    return Add(std::move(t));
}

TweenId TweenManager::Shake(GameObject& obj, const ShakeSettings& settings) {
    const glm::vec3& s = settings.strength;
    // A loop count of 0 means no shake, while a negative one passes and repeats until stopped,
    // since Update only tests positive counts.
    if (!(settings.duration > 0.0f) || !std::isfinite(settings.duration) || !std::isfinite(s.x) ||
        !std::isfinite(s.y) || !std::isfinite(s.z) || settings.loops == 0)
        return 0;
    if (s == glm::vec3(0.0f)) return 0;
    auto t = std::make_unique<Tween>();
    t->kind = Tween::Kind::Shake;
    t->target = Ref<GameObject>(&obj);
    t->duration = settings.duration;
    t->ease = settings.ease;
    t->shake = settings;
    t->shake.randomness = std::isfinite(settings.randomness) ? std::clamp(settings.randomness, 0.0f, 180.0f) : 0.0f;
    // The position at this moment is the rest point that Finish restores.
    t->base = obj.transform().localPosition;
    // Vibrato counts segments per second: 10 over 0.5 s gives 5, which is four kicks and the
    // return to rest. The minimum of 2 leaves room for at least one kick.
    float segmentsF = static_cast<float>(settings.vibrato) * settings.duration;
    int segments = std::isfinite(segmentsF)
                       ? static_cast<int>(std::clamp(std::round(segmentsF), 2.0f, static_cast<float>(kMaxShakeSegments)))
                       : 2;
    t->waypoints.assign(static_cast<size_t>(segments), glm::vec3(0.0f));
    // DrawKicks takes the number of kicks from the size of waypoints, so the list must be sized
    // first.
    DrawKicks(*t);
    TweenId id = Add(std::move(t));
    return id;
}

// Kicks alternate in sign along the strength, each turned by up to the randomness, and shrink
// linearly to nothing when fading out. Drawn again for every repetition so that a random shake
// does not repeat itself exactly.
void TweenManager::DrawKicks(Tween& t) {
    const int kicks = static_cast<int>(t.waypoints.size()) - 1;
    const glm::vec3 diagonal = glm::normalize(glm::vec3(1.0f));
    std::uniform_real_distribution<float> angle(-t.shake.randomness, t.shake.randomness);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int k = 0; k < kicks; ++k) {
        glm::vec3 dir = diagonal;
        if (t.shake.randomness > 0.0f) {
            // The cross product gives an axis perpendicular to the diagonal, so the drawn angle is
            // the full angle by which the kick turns. A random vector almost parallel to the
            // diagonal gives nearly zero length, which cannot be normalized reliably; the kick
            // then stays unturned.
            glm::vec3 axis = glm::cross(diagonal, glm::vec3(unit(random_), unit(random_), unit(random_)));
            if (glm::length(axis) > 1e-4f)
                dir = glm::angleAxis(glm::radians(angle(random_)), glm::normalize(axis)) * diagonal;
        }
        // Scaled so that an unturned kick is exactly the strength on every axis.
        glm::vec3 perAxis = glm::clamp(dir * std::sqrt(3.0f), glm::vec3(-1.0f), glm::vec3(1.0f));
        // With four kicks the amplitudes are 1, 0.75, 0.5 and 0.25. An unturned shake of strength
        // 8 thus goes to 8, -6, 4, -2 and then back to 0.
        float amplitude = t.shake.fadeOut ? static_cast<float>(kicks - k) / static_cast<float>(kicks) : 1.0f;
        float sign = (k % 2 == 0) ? 1.0f : -1.0f;
        t.waypoints[static_cast<size_t>(k)] = sign * amplitude * t.shake.strength * perAxis;
    }
    t.waypoints.back() = glm::vec3(0.0f);
}

// Stopping a move or scale leaves the object where it is, short of its target; a shake goes back
// to its base on the axes it drives. The tween stays in the list, so callers may be looping over
// it.
void TweenManager::Finish(Tween& t) {
    t.done = true;
    if (t.kind == Tween::Kind::Shake)
        if (GameObject* obj = t.target.get()) WriteShakeAxes(*obj, t.shake.strength, t.base, glm::vec3(0.0f));
}

void TweenManager::Stop(TweenId id) {
    for (auto& t : tweens_)
        if (t->id == id && !t->done) Finish(*t);
}

int TweenManager::StopAll(GameObject& obj) {
    int n = 0;
    for (auto& t : tweens_)
        if (!t->done && t->target.get() == &obj) {
            Finish(*t);
            ++n;
        }
    return n;
}

int TweenManager::CountOn(const GameObject& obj) const {
    int n = 0;
    // Stopped tweens stay listed until the next Update, hence the test for done.
    for (auto& t : tweens_)
        if (!t->done && t->target.get() == &obj && !obj.destroying()) ++n;
    return n;
}

int TweenManager::activeCount() const {
    int n = 0;
    for (auto& t : tweens_)
        if (!t->done && t->target && !t->target->destroying()) ++n;
    return n;
}

void TweenManager::Update(float scaledDt) {
    // Negative, NaN and infinite steps count as no time. Update then still drops tweens whose
    // target is gone but writes no transform, so other code can move objects while time stands
    // still.
    const double dt = scaledDt > 0.0f && std::isfinite(scaledDt) ? scaledDt : 0.0;
    // The loop holds iterators into tweens_, so nothing called inside it may add a tween.
    for (auto& tp : tweens_) {
        Tween& t = *tp;
        if (t.done) continue;
        GameObject* obj = t.target.get();
        if (!obj || obj->destroying()) {
            t.done = true;
            continue;
        }
        if (dt == 0.0) continue;
        t.elapsed += dt;
        Transform& tr = obj->transform();

        if (t.kind == Tween::Kind::Shake) {
            if (t.elapsed + Time::kEpsilon >= t.duration) {
                // A long frame can complete several repetitions: with a duration of 0.5 and 1.2
                // elapsed, two are counted and 0.2 carries over into the next.
                double passed = std::floor((t.elapsed + Time::kEpsilon) / t.duration);
                t.loopsDone += static_cast<int64_t>(passed);
                if (t.shake.loops > 0 && t.loopsDone >= t.shake.loops) {
                    Finish(t);
                    continue;
                }
                // The tolerance can count a repetition just before its end, which would leave a
                // tiny negative remainder without the max.
                t.elapsed = std::max(0.0, t.elapsed - passed * t.duration);
                DrawKicks(t);
            }
            float progress = t.ease.Evaluate(static_cast<float>(t.elapsed / t.duration));
            WriteShakeAxes(*obj, t.shake.strength, t.base, SampleShake(t.waypoints, progress));
            continue;
        }

        // On arrival the target is written directly, without interpolation, so rounding cannot
        // miss it and a drawn curve that ends at 0.8 still finishes on the target.
        const bool arrived = t.elapsed + Time::kEpsilon >= t.duration;
        const float p = arrived ? 1.0f : t.ease.Evaluate(static_cast<float>(t.elapsed / t.duration));
        switch (t.kind) {
            case Tween::Kind::LocalX:
                tr.localPosition.x = arrived ? t.to.x : t.from.x + (t.to.x - t.from.x) * p;
                break;
            case Tween::Kind::LocalY:
                tr.localPosition.y = arrived ? t.to.y : t.from.y + (t.to.y - t.from.y) * p;
                break;
            case Tween::Kind::Scale:
                tr.localScale = arrived ? t.to : t.from + (t.to - t.from) * p;
                break;
            case Tween::Kind::Shake: break;
        }
        if (arrived) t.done = true;
    }
    std::erase_if(tweens_, [](const std::unique_ptr<Tween>& t) { return t->done; });
}

}  // namespace sky
