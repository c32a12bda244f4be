/*
 * Keeps speed and lane marks sorted along a path and works out what holds at a given distance.
 * Distances are brought onto the route first; the speed then comes from one mark, while the lane
 * is replayed from the first mark on, because each move starts from where the one before had got
 * to. FrameAt shifts the path's frame by that lane, and Sample pairs the shifted points with
 * speeds. LimitToBends rewrites the speed marks from those already set, so marks added after it
 * are not limited.
 */
#include "roads/Route.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sky {

namespace {

template <typename Mark>
void Insert(std::vector<Mark>& marks, Mark mark) {
    // Inserting in place keeps the marks sorted, which MarkAt's binary search and LaneAt's early
    // break depend on.
    auto at = std::lower_bound(marks.begin(), marks.end(), mark.distance,
                               [](const Mark& m, float d) { return m.distance < d; });
    if (at != marks.end() && std::abs(at->distance - mark.distance) < 1e-4f) *at = mark;
    else marks.insert(at, mark);
}

// The last mark at or before the distance; the first one before them all.
template <typename Mark>
const Mark* MarkAt(const std::vector<Mark>& marks, float distance) {
    if (marks.empty()) return nullptr;
    auto after = std::upper_bound(marks.begin(), marks.end(), distance,
                                  [](float d, const Mark& m) { return d < m.distance; });
    return after == marks.begin() ? &marks.front() : &*(after - 1);
}

}  // namespace

Route::Route(Spline path, bool looped) : path_(std::move(path)), looped_(looped) {}

void Route::SetSpeed(float fromDistance, float speed) { Insert(speeds_, SpeedMark{fromDistance, speed}); }

void Route::SetLane(float fromDistance, float offset, float blend) {
    Insert(lanes_, LaneMark{fromDistance, offset, std::max(blend, 0.0f)});
}

float Route::Wrap(float distance) const {
    float total = length();
    if (total <= 0.0f) return 0.0f;
    if (!looped_) return std::clamp(distance, 0.0f, total);
    float d = std::fmod(distance, total);
    // fmod keeps the sign of its input: -10 on a 100 m loop stays -10 and becomes 90 here.
    return d < 0.0f ? d + total : d;
}

float Route::SpeedAt(float distance) const {
    const SpeedMark* m = MarkAt(speeds_, Wrap(distance));
    return m ? m->speed : 0.0f;
}

float Route::LaneAt(float distance) const {
    distance = Wrap(distance);
    auto blended = [](float from, const LaneMark& m, float d) {
        float u = m.blend > 0.0f ? std::clamp((d - m.distance) / m.blend, 0.0f, 1.0f) : 1.0f;
        return from + (m.offset - from) * u * u * (3.0f - 2.0f * u);
    };
    // A move that begins before the last one finished starts from wherever that one had got to.
    const LaneMark* active = nullptr;
    float from = 0.0f;
    for (const LaneMark& m : lanes_) {
        if (m.distance > distance) break;
        // Settles where the interrupted move had got to: a 16 m blend from 0 to 4 m, cut off after
        // 8 m, hands 2 m on to the next.
        if (active) from = blended(from, *active, m.distance);
        active = &m;
    }
    return active ? blended(from, *active, distance) : 0.0f;
}

Spline::Frame Route::FrameAt(float distance) const {
    distance = Wrap(distance);
    Spline::Frame f = path_.FrameAt(distance);
    f.position += f.right * LaneAt(distance);
    return f;
}

void Route::LimitToBends(float lateral, float step) {
    float total = length();
    if (total <= 0.0f || speeds_.empty() || lateral <= 0.0f || step <= 0.0f) return;
    auto heading = [&](float d) {
        glm::vec3 f = path_.FrameAt(d).forward;
        return std::atan2(f.x, f.z);
    };
    // Checked every step and at every mark, so a slow stretch shorter than a step is kept.
    std::vector<float> at;
    for (int i = 0; i * step < total; ++i) at.push_back(i * step);
    for (const SpeedMark& m : speeds_) at.push_back(m.distance);
    std::sort(at.begin(), at.end());
    std::vector<SpeedMark> limited;
    for (float d : at) {
        float a = std::max(0.0f, d - 1.0f), b = std::min(total, d + step + 1.0f);
        // remainder takes the short way round, so headings of 3.1 and -3.1 rad differ by about
        // 0.08, not 6.2.
        float turn = std::abs(std::remainder(heading(b) - heading(a), 6.2831853f));
        float speed = SpeedAt(d);
        // Arc length over turn is the radius: 4 m turning 0.1 rad is a 40 m bend, and 10 m/s^2
        // then allows 20 m/s.
        if (turn > 1e-4f) speed = std::min(speed, std::sqrt(lateral * (b - a) / turn));
        if (limited.empty() || std::abs(limited.back().speed - speed) > 0.05f) limited.push_back({d, speed});
    }
    // Swapped in only now, because SpeedAt reads the old marks throughout the loop.
    speeds_ = std::move(limited);
}

std::vector<glm::vec4> Route::Sample(float step) const {
    std::vector<glm::vec4> out;
    float total = length();
    step = std::max(step, 0.05f);
    for (int i = 0;; ++i) {
        // The clamp puts the last point on the end and also stops the loop. On a looped route the
        // end wraps to 0, so the last point repeats the first.
        float d = std::min(static_cast<float>(i) * step, total);
        out.push_back(glm::vec4(PointAt(d), SpeedAt(d)));
        if (d >= total) break;
    }
    return out;
}

float Route::PlannedSpeedAt(float distance, float deceleration, float horizon) const {
    float here = SpeedAt(distance);
    float planned = here;
    float d = Wrap(distance);
    for (const SpeedMark& m : speeds_) {
        float ahead = m.distance - d;
        // On a loop a mark already passed comes round again: from 90 m on a 100 m loop, one at 5 m
        // is 15 m ahead.
        if (looped_ && ahead < 0.0f) ahead += length();
        if (ahead <= 0.0f || ahead > horizon) continue;
        // v^2 = v_m^2 + 2 a s: the speed from which braking reaches the mark's speed in time.
        planned = std::min(planned, std::sqrt(m.speed * m.speed + 2.0f * deceleration * ahead));
    }
    return planned;
}

}  // namespace sky
