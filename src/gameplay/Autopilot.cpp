#include "gameplay/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "gameplay/AutopilotPath.h"
#include "vehicle/VehicleController.h"

namespace sky {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSearchAhead = 40.0f;  // m of path looked through for the bus each step
constexpr float kStandstill = 0.8f;    // m/s; below it the brake pedal would select reverse
constexpr float kStopShort = 8.0f;     // m before the path's end where the middle of the bus stops
constexpr float kLost = 8.0f;          // m off the nearby path: the bus was moved (a respawn)

}  // namespace

void Autopilot::SetPath(std::vector<glm::vec4> points) {
    Load(std::move(points));
    given_ = true;
}

void Autopilot::SetPath(const AutopilotPath& from) { SetPath(PointsOf(from)); }

std::vector<glm::vec4> Autopilot::PointsOf(const AutopilotPath& from) {
    std::vector<glm::vec4> pts;
    pts.reserve(from.points.size());
    for (const AutopilotPath::Point& p : from.points) pts.emplace_back(p.position, p.speed);
    return pts;
}

void Autopilot::Load(std::vector<glm::vec4> points) {
    points_ = std::move(points);
    length_.assign(points_.size(), 0.0f);
    for (size_t i = 1; i < points_.size(); ++i)
        length_[i] = length_[i - 1] + glm::length(glm::vec3(points_[i]) - glm::vec3(points_[i - 1]));
    segment_ = 0;
    s_ = 0.0f;
    located_ = false;
}

VehicleController* Autopilot::Vehicle() {
    if (!vehicle_) {
        vehicle_ = Ref<VehicleController>(gameObject().GetComponent<VehicleController>());
        if (VehicleController* vc = vehicle_.get()) MeasureBus(*vc);
    }
    return vehicle_.get();
}

// Pure pursuit pivots on the rear axle and needs the distance to the steered one.
void Autopilot::MeasureBus(const VehicleController& vc) {
    float front = 0.0f, rear = 0.0f;
    int nf = 0, nr = 0;
    for (const VehicleWheel& w : vc.wheels) {
        if (w.steer) {
            front += w.position.z;
            ++nf;
        } else {
            rear += w.position.z;
            ++nr;
        }
    }
    if (nf == 0 || nr == 0) return;
    front /= static_cast<float>(nf);
    rear /= static_cast<float>(nr);
    if (front - rear > 1.0f) {
        wheelbase_ = front - rear;
        rearAxle_ = rear;
    }
}

void Autopilot::OnEnable() {
    located_ = false;
    if (!given_)
        if (AutopilotPath* p = path.get()) Load(PointsOf(*p));
}

void Autopilot::OnDisable() {
    // Whoever takes over starts from released pedals.
    if (VehicleController* vc = vehicle_.get()) vc->SetInput({});
}

// Finds where along the path the bus is: the nearest point of the segments just behind and
// ahead of the last one, so a hairpin's other leg or a track crossing below never captures it.
// Only a bus far from there (put back on a respawn marker, or just switched on) searches it all.
void Autopilot::Locate(const glm::vec3& at) {
    if (points_.size() < 2) return;
    size_t lastSegment = points_.size() - 2;
    if (located_) {
        size_t first = segment_ > 2 ? segment_ - 2 : 0, last = segment_;
        while (last < lastSegment && length_[last + 1] - length_[segment_] < kSearchAhead) ++last;
        if (NearestOn(first, last, at) < kLost) return;
    }
    NearestOn(0, lastSegment, at);
    located_ = true;
}

float Autopilot::NearestOn(size_t first, size_t last, const glm::vec3& at) {
    float best = std::numeric_limits<float>::max();
    size_t bestSegment = segment_;
    float bestS = s_;
    for (size_t i = first; i <= last; ++i) {
        glm::vec3 a(points_[i]), b(points_[i + 1]);
        glm::vec3 ab = b - a;
        float len2 = glm::dot(ab, ab);
        float t = len2 > 1e-6f ? std::clamp(glm::dot(at - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
        float d = glm::length(a + ab * t - at);
        if (d < best) {
            best = d;
            bestSegment = i;
            bestS = length_[i] + t * (length_[i + 1] - length_[i]);
        }
    }
    segment_ = bestSegment;
    s_ = bestS;
    return best;
}

glm::vec3 Autopilot::PointAt(float s) const {
    if (points_.empty()) return glm::vec3(0.0f);
    if (s <= 0.0f) return glm::vec3(points_.front());
    auto it = std::upper_bound(length_.begin(), length_.end(), s);
    if (it == length_.end()) {
        // Beyond the end: straight on along the last segment.
        size_t n = points_.size();
        if (n < 2) return glm::vec3(points_.back());
        glm::vec3 a(points_[n - 2]), b(points_[n - 1]);
        float seg = glm::length(b - a);
        return b + (seg > 1e-4f ? (b - a) / seg : glm::vec3(0.0f)) * (s - length_.back());
    }
    size_t j = static_cast<size_t>(it - length_.begin());
    size_t i = j - 1;
    float span = length_[j] - length_[i];
    float t = span > 1e-6f ? (s - length_[i]) / span : 0.0f;
    return glm::mix(glm::vec3(points_[i]), glm::vec3(points_[j]), t);
}

float Autopilot::SpeedAt(float s) const {
    if (points_.empty() || s >= length_.back()) return 0.0f;
    auto it = std::upper_bound(length_.begin(), length_.end(), s);
    if (it == length_.begin()) return points_.front().w;
    // A point's speed holds from it to the next one.
    return points_[static_cast<size_t>(it - length_.begin()) - 1].w;
}

// The stretch's speed, lowered so that braking at `deceleration` reaches every slower stretch
// ahead (and the end of the path) in time.
float Autopilot::PlannedSpeed(float v) const {
    float target = SpeedAt(s_);
    float horizon = v * v / (2.0f * deceleration) + 15.0f;
    // The bus's nose is well ahead of its middle: plan to be slow by then.
    constexpr float kNose = 4.0f;
    auto limit = [&](float at, float speed) {
        float d = std::max(0.0f, at - s_ - kNose);
        target = std::min(target, std::sqrt(speed * speed + 2.0f * deceleration * d));
    };
    for (size_t j = segment_ + 1; j < points_.size() && length_[j] - s_ < horizon; ++j) limit(length_[j], points_[j].w);
    // The path ends where the road does: stop with the nose still on it.
    float toStop = length_.back() - kStopShort - s_;
    if (toStop <= 0.0f) return 0.0f;
    target = std::min(target, std::sqrt(2.0f * deceleration * toStop));
    return target * speedScale;
}

void Autopilot::FixedUpdate() {
    VehicleController* vc = Vehicle();
    if (!vc || points_.size() < 2) return;
    Transform& tr = transform();
    glm::vec3 pos = tr.position();
    Locate(pos);

    float kmh = vc->speedKmh();
    float v = kmh / 3.6f;
    target_ = PlannedSpeed(std::max(v, 0.0f));

    VehicleInput in;
    // Steering: the arc through the rear axle that meets the aim point. The aim is measured along
    // the path from the rear axle too, so a bus on the path gets exactly the path's own curve.
    float ahead = std::clamp(lookAheadMin + lookAheadTime * std::max(v, 0.0f), lookAheadMin, lookAheadMax);
    glm::vec3 aim = PointAt(s_ + rearAxle_ + ahead);
    glm::vec3 local = tr.InverseTransformPoint(aim) - glm::vec3(0.0f, 0.0f, rearAxle_);
    float dist = std::max(std::hypot(local.x, local.z), 1.0f);
    float alpha = std::atan2(local.x, local.z);
    float wheelAngle = std::atan(2.0f * wheelbase_ * std::sin(alpha) / dist) * 180.0f / kPi;
    float t = vc->highSpeedSteerAngleAtSpeed > 0.0f ? std::clamp(std::abs(kmh) / vc->highSpeedSteerAngleAtSpeed, 0.0f, 1.0f) : 1.0f;
    float limit = vc->maxSteerAngle + (vc->highSpeedSteerAngle - vc->maxSteerAngle) * t;
    in.steer = limit > 0.0f ? std::clamp(wheelAngle / limit, -1.0f, 1.0f) : 0.0f;

    float err = target_ - v;
    if (target_ <= 0.0f && v < kStandstill) {
        in.handbrake = true;  // stopped at the end; the foot brake would engage reverse
    } else if (err > 0.0f) {
        in.throttle = std::clamp(0.2f + throttleGain * err, 0.0f, 1.0f);
    } else if (err < -0.8f && v > kStandstill) {
        in.brake = std::clamp(brakeGain * (-err), 0.0f, 1.0f);
    }
    vc->SetInput(in);
}

void Autopilot::Reflect(TypeBuilder<Autopilot>& t) {
    t.Field("lookAheadMin", &Autopilot::lookAheadMin)
        .Field("lookAheadTime", &Autopilot::lookAheadTime)
        .Field("lookAheadMax", &Autopilot::lookAheadMax)
        .Field("deceleration", &Autopilot::deceleration)
        .Field("throttleGain", &Autopilot::throttleGain)
        .Field("brakeGain", &Autopilot::brakeGain)
        .Field("speedScale", &Autopilot::speedScale)
        .Field("path", &Autopilot::path);
}

}  // namespace sky
