#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Registry.h"

namespace sky {

// The standard shapes. Each family comes as In (slow start), Out (slow end) and InOut.
enum class EaseKind {
    Linear,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InSine, OutSine, InOutSine,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    Keys,  // drawn by a level designer as keys in the scene
};

// One key of a drawn curve. Tangents are slopes (value per unit of time); a key written without
// them gets a smooth slope from its neighbours.
struct EaseKey {
    float time = 0.0f;
    float value = 0.0f;
    float inSlope = 0.0f;
    float outSlope = 0.0f;
};

// Maps a tween's progress (0..1 of its duration) to how far it has travelled (0 = start, 1 = target).
// Back and elastic shapes overshoot past 1 or below 0 on the way, which is the point of them.
class EaseCurve {
public:
    EaseCurve() = default;  // linear
    EaseCurve(EaseKind kind) : kind_(kind == EaseKind::Keys ? EaseKind::Linear : kind) {}

    // Keys must be finite, at least one, with strictly increasing times; nullopt otherwise.
    static std::optional<EaseCurve> FromKeys(std::vector<EaseKey> keys);
    // The same with slopes worked out from neighbouring keys.
    static std::optional<EaseCurve> FromPoints(const std::vector<glm::vec2>& timeValuePairs);
    // "Linear", "InQuad", ..., "InOutBounce"; exact spelling.
    static std::optional<EaseCurve> FromName(std::string_view name);

    // Standard shapes are exactly 0 at t <= 0 and exactly 1 at t >= 1. A drawn curve holds its end
    // values outside its keys.
    float Evaluate(float t) const;

    EaseKind kind() const { return kind_; }
    const std::vector<EaseKey>& keys() const { return keys_; }
    std::string Name() const;  // "OutBack"; "Keys" for a drawn curve

    // Every standard shape, for menus and tests that want to go through them all.
    static const std::vector<EaseKind>& StandardKinds();

    bool operator==(const EaseCurve&) const;

private:
    EaseKind kind_ = EaseKind::Linear;
    std::vector<EaseKey> keys_;
};

float EvaluateEase(EaseKind kind, float t);
const char* EaseKindName(EaseKind kind);

// Scene files write a curve as its name ("OutBack") or as drawn keys:
// {"keys": [[t, v], ...]} or {"keys": [[t, v, inSlope, outSlope], ...]}.
template <>
struct FieldCodec<EaseCurve> {
    static const char* Name() { return "easing curve"; }
    static void Load(EaseCurve& v, const Json& j, LoadContext&);
    static void Copy(EaseCurve& d, const EaseCurve& s, const CloneMap&) { d = s; }
};

}  // namespace sky
