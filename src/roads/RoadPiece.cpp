#include "roads/RoadPiece.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace sky {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegrees = kPi / 180.0f;
// Longest Bézier segment of a straight piece and widest arc of a curved one: both keep the samples
// along the road about a metre apart and a Bézier arc within a hair of the circle.
constexpr float kMaxSegmentLength = 50.0f;
constexpr float kMaxArcDegrees = 30.0f;

// One Hermite segment in the piece's own frame (entry at the origin facing +Z): ends and their
// derivatives by the segment's parameter, which is exactly a cubic Bézier.
struct LocalSegment {
    glm::vec3 p0, d0, p1, d1;
    float bank;  // at the segment's end
};

// The rise along a piece: S-shaped in the piece's parameter u, level at both ends.
float RiseAt(float rise, float u) { return rise * u * u * (3.0f - 2.0f * u); }
float RiseSlope(float rise, float u) { return rise * 6.0f * u * (1.0f - u); }

// Adds the climb to a segment that runs from u0 to u1 of the whole piece.
LocalSegment Climbing(glm::vec3 p0, glm::vec3 d0, glm::vec3 p1, glm::vec3 d1, float u0, float u1, float rise,
                      float bank) {
    float du = u1 - u0;
    p0.y += RiseAt(rise, u0);
    p1.y += RiseAt(rise, u1);
    d0.y += RiseSlope(rise, u0) * du;
    d1.y += RiseSlope(rise, u1) * du;
    return {p0, d0, p1, d1, bank};
}

// Straight ahead for `length`, in as many segments as keep them short.
void AddStraight(std::vector<LocalSegment>& out, float z0, float length, float rise, float y0, float bank0,
                 float bank1) {
    int n = std::max(1, static_cast<int>(std::ceil(length / kMaxSegmentLength)));
    for (int i = 0; i < n; ++i) {
        float u0 = static_cast<float>(i) / n, u1 = static_cast<float>(i + 1) / n;
        glm::vec3 d(0.0f, 0.0f, length / n);
        LocalSegment s = Climbing({0, y0, z0 + length * u0}, d, {0, y0, z0 + length * u1}, d, u0, u1, rise,
                                  bank0 + (bank1 - bank0) * u1);
        out.push_back(s);
    }
}

glm::vec3 ArcPoint(float sign, float radius, float a) {
    return {sign * radius * (1.0f - std::cos(a)), 0.0f, radius * std::sin(a)};
}
glm::vec3 ArcTangent(float a) { return {std::sin(a), 0.0f, std::cos(a)}; }

}  // namespace

glm::vec3 Connector::forward() const {
    float h = heading * kDegrees;
    return {std::sin(h), 0.0f, std::cos(h)};
}

glm::vec3 Connector::right() const {
    float h = heading * kDegrees;
    return {std::cos(h), 0.0f, -std::sin(h)};
}

Connector Connector::Reversed() const {
    Connector c = *this;
    c.heading = heading + 180.0f;
    c.bank = -bank;
    return c;
}

bool Connector::Matches(const Connector& other, float tolerance) const {
    float turn = std::fmod(std::abs(heading - other.heading), 360.0f);
    turn = std::min(turn, 360.0f - turn);
    return glm::length(position - other.position) <= tolerance && turn < 0.01f &&
           std::abs(width - other.width) < 1e-3f && std::abs(bank - other.bank) < 0.01f;
}

RoadPiece RoadPiece::Straight(float length) {
    RoadPiece p;
    p.length = length;
    return p;
}

RoadPiece RoadPiece::Curve(float angle, float radius) {
    RoadPiece p;
    p.kind = PieceKind::Curve;
    p.angle = angle;
    p.radius = radius;
    return p;
}

RoadPiece RoadPiece::SBend(float length, float offset) {
    RoadPiece p;
    p.kind = PieceKind::SBend;
    p.length = length;
    p.offset = offset;
    return p;
}

RoadPiece RoadPiece::BankedTurn(float angle, float radius, float bank) {
    RoadPiece p = Curve(angle, radius);
    p.kind = PieceKind::BankedTurn;
    p.bank = bank;
    return p;
}

RoadPiece RoadPiece::Ramp(float length, float rise) {
    RoadPiece p;
    p.kind = PieceKind::Ramp;
    p.length = length;
    p.rise = rise;
    return p;
}

RoadPiece RoadPiece::Jump(float length, float gap, float rise, float kicker) {
    RoadPiece p;
    p.kind = PieceKind::Jump;
    p.length = length;
    p.gap = gap;
    p.rise = rise;
    p.kicker = kicker;
    return p;
}

RoadPiece RoadPiece::Beam(float length, float width) {
    RoadPiece p;
    p.kind = PieceKind::Beam;
    p.length = length;
    p.width = width;
    p.markings = false;
    return p;
}

RoadPiece RoadPiece::Bridge(float length, Supports supports) {
    RoadPiece p;
    p.kind = PieceKind::Bridge;
    p.length = length;
    p.supports = supports;
    p.left = p.right = Barrier::GuardRail;
    return p;
}

RoadPiece RoadPiece::Tunnel(float length) {
    RoadPiece p;
    p.kind = PieceKind::Tunnel;
    p.length = length;
    p.supports = Supports::None;
    return p;
}

RoadPiece RoadPiece::Intersection(float length, float crossLength) {
    RoadPiece p;
    p.kind = PieceKind::Intersection;
    p.length = length;
    p.crossLength = crossLength;
    return p;
}

RoadPiece RoadPiece::Path(std::vector<glm::vec3> points) {
    RoadPiece p;
    p.kind = PieceKind::Path;
    p.points = std::move(points);
    return p;
}

RoadPiece::Laid RoadPiece::Lay(const Connector& entry) const {
    Laid laid;
    laid.entry = entry;
    float width0 = entry.width;
    float width1 = width > 0.0f ? width : entry.width;
    float bank0 = entry.bank;
    float climb = kind == PieceKind::Intersection ? 0.0f : rise;
    std::vector<LocalSegment> local;
    glm::vec3 exitLocal(0.0f, climb, 0.0f);
    float exitTurn = 0.0f;

    switch (kind) {
    case PieceKind::Straight:
    case PieceKind::Ramp:
    case PieceKind::Beam:
    case PieceKind::Bridge:
    case PieceKind::Tunnel:
        AddStraight(local, 0.0f, length, climb, 0.0f, bank0, exitBank);
        exitLocal.z = length;
        break;
    case PieceKind::Curve:
    case PieceKind::BankedTurn: {
        float sign = angle < 0.0f ? -1.0f : 1.0f;
        float total = std::abs(angle) * kDegrees;
        int n = std::max(kind == PieceKind::BankedTurn ? 3 : 1,
                         static_cast<int>(std::ceil(std::abs(angle) / kMaxArcDegrees)));
        float step = total / n;
        // The control arm that makes a cubic follow a circular arc of `step` radians.
        float arm = 4.0f / 3.0f * std::tan(step / 4.0f) * radius;
        for (int i = 0; i < n; ++i) {
            float a0 = step * i, a1 = step * (i + 1);
            float u1 = static_cast<float>(i + 1) / n;
            float b = kind == PieceKind::BankedTurn ? (i + 1 < n ? bank : exitBank) : bank0 + (exitBank - bank0) * u1;
            glm::vec3 t0 = ArcTangent(a0), t1 = ArcTangent(a1);
            t0.x *= sign, t1.x *= sign;
            local.push_back(Climbing(ArcPoint(sign, radius, a0), t0 * (3.0f * arm), ArcPoint(sign, radius, a1),
                                     t1 * (3.0f * arm), static_cast<float>(i) / n, u1, climb, b));
        }
        exitLocal = ArcPoint(sign, radius, total);
        exitLocal.y = climb;
        exitTurn = angle;
        break;
    }
    case PieceKind::SBend: {
        glm::vec3 d(0.0f, 0.0f, 1.5f * length);
        local.push_back(Climbing({0, 0, 0}, d, {offset, 0, length}, d, 0.0f, 1.0f, climb, exitBank));
        exitLocal = {offset, climb, length};
        break;
    }
    case PieceKind::Jump: {
        // The kicker is a parabola from level to the lip; the path flies on from the lip and comes
        // down level at the landing.
        glm::vec3 lip(0.0f, kicker, length);
        glm::vec3 lipSlope(0.0f, 2.0f * kicker, length);
        local.push_back({{0, 0, 0}, {0, 0, length}, lip, lipSlope, bank0});
        float flight = std::max(gap, 0.1f);
        glm::vec3 land(0.0f, climb, length + flight);
        local.push_back({lip, lipSlope * (flight / length), land, {0, 0, flight}, exitBank});
        exitLocal = land;
        break;
    }
    case PieceKind::Path: {
        // Catmull-Rom through the points, held straight ahead at the entry and level at the end.
        std::vector<glm::vec3> p = {glm::vec3(0.0f)};
        for (const glm::vec3& q : points)
            if (glm::length(q - p.back()) > 1e-3f) p.push_back(q);
        if (p.size() < 2) p.push_back({0.0f, 0.0f, std::max(length, 1.0f)});
        size_t n = p.size() - 1;
        std::vector<glm::vec3> tangent(p.size());
        tangent[0] = {0.0f, 0.0f, glm::length(p[1] - p[0])};
        for (size_t i = 1; i < n; ++i) tangent[i] = 0.5f * (p[i + 1] - p[i - 1]);
        glm::vec3 last = p[n] - p[n - 1];
        glm::vec3 flat(last.x, 0.0f, last.z);
        if (glm::length(flat) < 1e-3f) flat = {0.0f, 0.0f, 1.0f};
        tangent[n] = glm::normalize(flat) * glm::length(last);
        for (size_t i = 0; i < n; ++i) {
            float b = bank0 + (exitBank - bank0) * static_cast<float>(i + 1) / n;
            local.push_back({p[i], tangent[i], p[i + 1], tangent[i + 1], b});
        }
        exitLocal = p[n];
        exitTurn = std::atan2(flat.x, flat.z) / kDegrees;
        break;
    }
    case PieceKind::Intersection: {
        float cross = crossWidth > 0.0f ? crossWidth : width0;
        float a = std::max(0.0f, (length - cross) * 0.5f);
        // Level across the crossing itself, so the side roads meet it edge to edge.
        if (a > 0.0f) AddStraight(local, 0.0f, a, 0.0f, 0.0f, bank0, 0.0f);
        AddStraight(local, a, length - 2.0f * a, 0.0f, 0.0f, 0.0f, 0.0f);
        if (a > 0.0f) AddStraight(local, length - a, a, 0.0f, 0.0f, 0.0f, exitBank);
        exitLocal.z = length;
        break;
    }
    }

    // Into the world: turn by the entry's heading, then move to its position.
    float h = entry.heading * kDegrees;
    float c = std::cos(h), s = std::sin(h);
    auto toWorldDir = [&](glm::vec3 v) { return glm::vec3(v.x * c + v.z * s, v.y, -v.x * s + v.z * c); };
    auto toWorld = [&](glm::vec3 p) { return entry.position + toWorldDir(p); };

    laid.path = Spline(entry.position, bank0);
    for (const LocalSegment& seg : local)
        laid.path.CubicTo(toWorld(seg.p0 + seg.d0 / 3.0f), toWorld(seg.p1 - seg.d1 / 3.0f), toWorld(seg.p1), seg.bank);

    laid.exit.position = toWorld(exitLocal);
    laid.exit.heading = entry.heading + exitTurn;
    laid.exit.width = width1;
    laid.exit.bank = exitBank;

    RoadSection base;
    base.from = 0.0f;
    base.to = laid.path.length();
    base.widthFrom = width0;
    base.widthTo = width1;
    base.left = left;
    base.right = right;
    base.supports = supports;
    base.markings = markings;
    base.deck = kind == PieceKind::Beam ? Deck::Beam : Deck::Asphalt;
    base.tunnel = kind == PieceKind::Tunnel;

    if (kind == PieceKind::Jump) {
        RoadSection kick = base, air = base;
        kick.to = air.from = laid.path.KnotDistance(1);
        kick.widthTo = air.widthFrom = width0;  // the width changes at the landing, not in the air
        kick.widthFrom = width0;
        air.widthTo = width1;
        air.deck = Deck::Open;
        air.left = air.right = Barrier::None;
        air.supports = Supports::None;
        laid.sections = {kick, air};
    } else if (kind == PieceKind::Intersection) {
        float cross = crossWidth > 0.0f ? crossWidth : width0;
        float a = std::max(0.0f, (length - cross) * 0.5f);
        float lengthScale = laid.path.length() / length;  // 1 up to the Bézier's rounding
        RoadSection in = base, junction = base, out = base;
        in.to = junction.from = a * lengthScale;
        junction.to = out.from = (length - a) * lengthScale;
        auto widthAt = [&](float d) { return width0 + (width1 - width0) * d / base.to; };
        in.widthTo = junction.widthFrom = widthAt(in.to);
        junction.widthTo = out.widthFrom = widthAt(junction.to);
        junction.markings = false;
        junction.left = junction.right = Barrier::None;
        for (const RoadSection& sec : {in, junction, out})
            if (sec.to - sec.from > 1e-4f) laid.sections.push_back(sec);

        // One side road each way from the middle of the crossing's edges, heading away from it.
        for (float side : {-1.0f, 1.0f}) {
            float edge = widthAt(junction.from) * 0.5f;
            glm::vec3 start = toWorld({side * edge, 0.0f, length * 0.5f});
            glm::vec3 end = toWorld({side * (edge + crossLength), 0.0f, length * 0.5f});
            RoadStrip road;
            road.path = Spline(start);
            road.path.LineTo(end);
            RoadSection sec = base;
            sec.to = road.path.length();
            sec.widthFrom = sec.widthTo = cross;
            road.sections = {sec};
            laid.sideRoads.push_back(road);
            Connector far;
            far.position = end;
            far.heading = entry.heading + side * 90.0f;
            far.width = cross;
            laid.branches.push_back(far);
        }
    } else {
        laid.sections = {base};
    }
    return laid;
}

}  // namespace sky
