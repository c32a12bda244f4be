/*
 * Turns a tween's progress into the fraction of the way travelled, using either a fixed formula or
 * a cubic spline through keys. EvaluateEase handles both ends itself, so the formulas only see
 * progress strictly between 0 and 1. Drawn curves pass through FromKeys, whose checks are what
 * EvaluateKeys relies on to find a segment and divide by its length. The JSON loader builds its
 * curves through the same factories and reports their refusals as field errors.
 */
#include "engine/tween/EaseCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sky {
namespace {

constexpr double kPi = std::numbers::pi;

struct NamedKind {
    const char* name;
    EaseKind kind;
};

// The single list behind name lookup, StandardKinds and the loader's error text. Keys is absent on
// purpose of lookup: FromName cannot return a curve without key data. A new shape needs a row here
// and a case in Standard.
constexpr NamedKind kNames[] = {
    {"Linear", EaseKind::Linear},
    {"InQuad", EaseKind::InQuad},       {"OutQuad", EaseKind::OutQuad},       {"InOutQuad", EaseKind::InOutQuad},
    {"InCubic", EaseKind::InCubic},     {"OutCubic", EaseKind::OutCubic},     {"InOutCubic", EaseKind::InOutCubic},
    {"InQuart", EaseKind::InQuart},     {"OutQuart", EaseKind::OutQuart},     {"InOutQuart", EaseKind::InOutQuart},
    {"InQuint", EaseKind::InQuint},     {"OutQuint", EaseKind::OutQuint},     {"InOutQuint", EaseKind::InOutQuint},
    {"InSine", EaseKind::InSine},       {"OutSine", EaseKind::OutSine},       {"InOutSine", EaseKind::InOutSine},
    {"InExpo", EaseKind::InExpo},       {"OutExpo", EaseKind::OutExpo},       {"InOutExpo", EaseKind::InOutExpo},
    {"InCirc", EaseKind::InCirc},       {"OutCirc", EaseKind::OutCirc},       {"InOutCirc", EaseKind::InOutCirc},
    {"InBack", EaseKind::InBack},       {"OutBack", EaseKind::OutBack},       {"InOutBack", EaseKind::InOutBack},
    {"InElastic", EaseKind::InElastic}, {"OutElastic", EaseKind::OutElastic}, {"InOutElastic", EaseKind::InOutElastic},
    {"InBounce", EaseKind::InBounce},   {"OutBounce", EaseKind::OutBounce},   {"InOutBounce", EaseKind::InOutBounce},
};

double BounceOut(double t) {
    constexpr double n = 7.5625, d = 2.75;
    if (t < 1.0 / d) return n * t * t;
    if (t < 2.0 / d) {
        t -= 1.5 / d;
        return n * t * t + 0.75;
    }
    if (t < 2.5 / d) {
        t -= 2.25 / d;
        return n * t * t + 0.9375;
    }
    t -= 2.625 / d;
    return n * t * t + 0.984375;
}

// In-shape of a power family; Out and InOut are mirrored from it so the three always agree.
double PowerIn(double t, int power) { return std::pow(t, power); }
// Runs the in-shape backwards and upside down: for power 2, t = 0.25 gives 1 - 0.75 * 0.75 =
// 0.4375.
double Out(double (*in)(double, int), double t, int p) { return 1.0 - in(1.0 - t, p); }
double InOut(double (*in)(double, int), double t, int p) {
    return t < 0.5 ? in(2.0 * t, p) / 2.0 : 1.0 - in(2.0 - 2.0 * t, p) / 2.0;
}

double Standard(EaseKind kind, double t) {
    // Sets how far the back shapes overshoot: InBack dips to about -0.1 near t = 0.42. InOutBack
    // halves its output, so its larger constant keeps the dip at about the same depth.
    constexpr double back = 1.70158;
    constexpr double backInOut = back * 1.525;
    // Converts 10t into an angle, so one oscillation takes 0.3 of the duration. The InOut constant
    // is used with 20t, which makes its oscillation 4.5 / 20 = 0.225 of the duration.
    constexpr double elastic = 2.0 * kPi / 3.0;
    constexpr double elasticInOut = 2.0 * kPi / 4.5;
    switch (kind) {
        case EaseKind::Linear: return t;
        case EaseKind::InQuad: return PowerIn(t, 2);
        case EaseKind::OutQuad: return Out(PowerIn, t, 2);
        case EaseKind::InOutQuad: return InOut(PowerIn, t, 2);
        case EaseKind::InCubic: return PowerIn(t, 3);
        case EaseKind::OutCubic: return Out(PowerIn, t, 3);
        case EaseKind::InOutCubic: return InOut(PowerIn, t, 3);
        case EaseKind::InQuart: return PowerIn(t, 4);
        case EaseKind::OutQuart: return Out(PowerIn, t, 4);
        case EaseKind::InOutQuart: return InOut(PowerIn, t, 4);
        case EaseKind::InQuint: return PowerIn(t, 5);
        case EaseKind::OutQuint: return Out(PowerIn, t, 5);
        case EaseKind::InOutQuint: return InOut(PowerIn, t, 5);
        case EaseKind::InSine: return 1.0 - std::cos(t * kPi / 2.0);
        case EaseKind::OutSine: return std::sin(t * kPi / 2.0);
        case EaseKind::InOutSine: return (1.0 - std::cos(kPi * t)) / 2.0;
        case EaseKind::InExpo: return std::pow(2.0, 10.0 * t - 10.0);
        case EaseKind::OutExpo: return 1.0 - std::pow(2.0, -10.0 * t);
        case EaseKind::InOutExpo:
            return t < 0.5 ? std::pow(2.0, 20.0 * t - 10.0) / 2.0 : (2.0 - std::pow(2.0, 10.0 - 20.0 * t)) / 2.0;
        case EaseKind::InCirc: return 1.0 - std::sqrt(std::max(0.0, 1.0 - t * t));
        case EaseKind::OutCirc: return std::sqrt(std::max(0.0, 1.0 - (t - 1.0) * (t - 1.0)));
        case EaseKind::InOutCirc:
            return t < 0.5 ? (1.0 - std::sqrt(std::max(0.0, 1.0 - 4.0 * t * t))) / 2.0
                           : (1.0 + std::sqrt(std::max(0.0, 1.0 - (2.0 - 2.0 * t) * (2.0 - 2.0 * t)))) / 2.0;
        case EaseKind::InBack: return (back + 1.0) * t * t * t - back * t * t;
        case EaseKind::OutBack: {
            double u = t - 1.0;
            return 1.0 + (back + 1.0) * u * u * u + back * u * u;
        }
        // u runs from 0 to 1 in the first half and, after the shift by 2, from -1 to 0 in the
        // second. Both formulas give 0.5 at the middle.
        case EaseKind::InOutBack: {
            double u = 2.0 * t;
            if (t < 0.5) return u * u * ((backInOut + 1.0) * u - backInOut) / 2.0;
            u -= 2.0;
            return (u * u * ((backInOut + 1.0) * u + backInOut) + 2.0) / 2.0;
        }
        case EaseKind::InElastic:
            return -std::pow(2.0, 10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * elastic);
        case EaseKind::OutElastic:
            return std::pow(2.0, -10.0 * t) * std::sin((10.0 * t - 0.75) * elastic) + 1.0;
        case EaseKind::InOutElastic:
            return t < 0.5 ? -(std::pow(2.0, 20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * elasticInOut)) / 2.0
                           : std::pow(2.0, 10.0 - 20.0 * t) * std::sin((20.0 * t - 11.125) * elasticInOut) / 2.0 + 1.0;
        case EaseKind::InBounce: return 1.0 - BounceOut(1.0 - t);
        case EaseKind::OutBounce: return BounceOut(t);
        case EaseKind::InOutBounce:
            return t < 0.5 ? (1.0 - BounceOut(1.0 - 2.0 * t)) / 2.0 : (1.0 + BounceOut(2.0 * t - 1.0)) / 2.0;
        // A kind alone carries no keys, so EvaluateEase falls back to a straight line here.
        case EaseKind::Keys: return t;
    }
    return t;
}

float EvaluateKeys(const std::vector<EaseKey>& keys, float t) {
    if (keys.empty()) return t;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // Finds the first key later than t. The two returns above leave t strictly between the first
    // and last times, so hi is neither begin nor end and hi - 1 exists. A t exactly on an inner
    // key makes that key the start of the segment.
    auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const EaseKey& k) { return x < k.time; });
    const EaseKey& b = *hi;
    const EaseKey& a = *(hi - 1);
    // Cubic Hermite between the two keys; slopes are per unit time, so scale by the span.
    double span = static_cast<double>(b.time) - a.time;
    double s = (t - a.time) / span;
    double s2 = s * s, s3 = s2 * s;
    // h00 and h01 weigh the two values and add up to 1; h10 and h11 weigh the slopes and vanish at
    // both ends, so the curve passes through its keys. Halfway, the weights are 0.5, 0.125, 0.5
    // and -0.125, so equal slopes cancel out.
    double h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
    return static_cast<float>(h00 * a.value + h10 * span * a.outSlope + h01 * b.value + h11 * span * b.inSlope);
}

}  // namespace

float EvaluateEase(EaseKind kind, float t) {
    // NaN progress counts as not started, so a broken duration never flings an object away.
    if (!(t > 0.0f)) return 0.0f;
    // Some formulas miss their end slightly: OutExpo would give 1 - 2^-10, about 0.999, at t = 1.
    if (t >= 1.0f) return 1.0f;
    return static_cast<float>(Standard(kind, t));
}

const char* EaseKindName(EaseKind kind) {
    for (auto& n : kNames)
        if (n.kind == kind) return n.name;
    return "Keys";
}

std::optional<EaseCurve> EaseCurve::FromKeys(std::vector<EaseKey> keys) {
    if (keys.empty()) return std::nullopt;
    for (size_t i = 0; i < keys.size(); ++i) {
        const EaseKey& k = keys[i];
        if (!std::isfinite(k.time) || !std::isfinite(k.value) || !std::isfinite(k.inSlope) ||
            !std::isfinite(k.outSlope))
            return std::nullopt;
        // Written as a negated comparison so that equal times are refused as well as decreasing
        // ones; equal times would make a zero span in EvaluateKeys.
        if (i > 0 && !(k.time > keys[i - 1].time)) return std::nullopt;
    }
    EaseCurve c;
    // Set directly because the public constructor turns Keys into Linear; this keeps a Keys curve
    // from existing without keys.
    c.kind_ = EaseKind::Keys;
    c.keys_ = std::move(keys);
    return c;
}

std::optional<EaseCurve> EaseCurve::FromPoints(const std::vector<glm::vec2>& points) {
    std::vector<EaseKey> keys;
    keys.reserve(points.size());
    for (auto& p : points) keys.push_back({p.x, p.y, 0.0f, 0.0f});
    const size_t n = keys.size();
    // A single point skips the loop and keeps zero slopes, which makes a constant curve. For (0,
    // 0), (0.5, 0.8), (1, 1) the slopes come out as 1.6, 1 and 0.4.
    for (size_t i = 0; i < n && n > 1; ++i) {
        // Interior keys take the slope through their neighbours; end keys the slope to their one
        // neighbour, so two keys make a straight line.
        size_t lo = i == 0 ? 0 : i - 1;
        size_t hi = i + 1 == n ? i : i + 1;
        float dt = keys[hi].time - keys[lo].time;
        // Points out of order or at equal times get a slope of 0 here rather than a division by
        // zero, and FromKeys then refuses them.
        float slope = dt > 0.0f ? (keys[hi].value - keys[lo].value) / dt : 0.0f;
        keys[i].inSlope = keys[i].outSlope = slope;
    }
    return FromKeys(std::move(keys));
}

std::optional<EaseCurve> EaseCurve::FromName(std::string_view name) {
    for (auto& n : kNames)
        if (name == n.name) return EaseCurve(n.kind);
    return std::nullopt;
}

float EaseCurve::Evaluate(float t) const {
    // NaN is replaced before the key search: it would fail both range checks in EvaluateKeys, and
    // upper_bound would then return end().
    if (kind_ == EaseKind::Keys) return std::isnan(t) ? EvaluateKeys(keys_, 0.0f) : EvaluateKeys(keys_, t);
    return EvaluateEase(kind_, t);
}

std::string EaseCurve::Name() const { return EaseKindName(kind_); }

const std::vector<EaseKind>& EaseCurve::StandardKinds() {
    // Built once, on the first call, in table order.
    static const std::vector<EaseKind> all = [] {
        std::vector<EaseKind> v;
        for (auto& n : kNames) v.push_back(n.kind);
        return v;
    }();
    return all;
}

// Compares floats exactly, without tolerance. Slopes count too, so a curve from points equals one
// from keys only if the computed slopes match.
bool EaseCurve::operator==(const EaseCurve& o) const {
    if (kind_ != o.kind_ || keys_.size() != o.keys_.size()) return false;
    for (size_t i = 0; i < keys_.size(); ++i) {
        const EaseKey &a = keys_[i], &b = o.keys_[i];
        if (a.time != b.time || a.value != b.value || a.inSlope != b.inSlope || a.outSlope != b.outSlope)
            return false;
    }
    return true;
}

// v is assigned only as the last step of each form, so a FieldError thrown on the way leaves the
// old curve in place.
void FieldCodec<EaseCurve>::Load(EaseCurve& v, const Json& j, LoadContext&) {
    if (j.is_string()) {
        auto c = EaseCurve::FromName(j.get<std::string>());
        if (!c) {
            std::string names;
            for (auto& n : kNames) names += (names.empty() ? "" : ", ") + std::string(n.name);
            throw FieldError("unknown easing curve " + j.dump() + "; expected one of " + names +
                             " or {\"keys\": [[t, v], ...]}");
        }
        v = *c;
        return;
    }
    // Requiring exactly one member means that a stray or misspelled extra one is reported instead
    // of ignored.
    if (!j.is_object() || !j.contains("keys") || j.size() != 1)
        detail::WrongType("easing curve name or {\"keys\": [[t, v], ...]}", j);
    const Json& keys = j["keys"];
    if (!keys.is_array() || keys.empty()) throw FieldError("easing curve keys must be a non-empty list of [t, v]");
    // Both flags are needed to detect a mixture: slopes are either all taken as written or all
    // computed by FromPoints.
    bool withSlopes = false, withoutSlopes = false;
    std::vector<EaseKey> parsed;
    for (const Json& k : keys) {
        if (!k.is_array() || (k.size() != 2 && k.size() != 4))
            throw FieldError("easing curve key must be [t, v] or [t, v, inSlope, outSlope], got " + k.dump());
        for (const Json& x : k)
            if (!x.is_number()) throw FieldError("easing curve key must hold numbers, got " + k.dump());
        EaseKey key{k[0].get<float>(), k[1].get<float>(), 0.0f, 0.0f};
        if (k.size() == 4) {
            key.inSlope = k[2].get<float>();
            key.outSlope = k[3].get<float>();
            withSlopes = true;
        } else {
            withoutSlopes = true;
        }
        parsed.push_back(key);
    }
    if (withSlopes && withoutSlopes)
        throw FieldError("easing curve keys must all give slopes or none of them");
    std::optional<EaseCurve> c;
    if (withSlopes) {
        c = EaseCurve::FromKeys(std::move(parsed));
    } else {
        std::vector<glm::vec2> points;
        for (auto& k : parsed) points.push_back({k.time, k.value});
        c = EaseCurve::FromPoints(points);
    }
    // The list is known to be non-empty here, so only non-finite numbers or bad times remain.
    // Times are compared as floats: 0.1 and 0.1000000001 become equal and are refused.
    if (!c) throw FieldError("easing curve keys must be finite with strictly increasing times, got " + keys.dump());
    v = *c;
}

}  // namespace sky
