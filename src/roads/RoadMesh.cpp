/*
 * Turns road strips into triangle meshes: deck surface, paint and slab, barriers, supports,
 * tunnels and a collision mesh. `Rows` first chooses the distances along each unbroken deck run,
 * and `MakeRow` turns each into a cross-section. The deck, barriers, tunnels and collision all
 * start from those rows, so their edges meet. Distances stay in the whole road's metres even when
 * it is cut into chunks, which keeps dashes, posts and pillars in place. A run's rows must share
 * one column count, because cells join column c of one row to column c of the next.
 */
#include "roads/RoadMesh.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "roads/MeshAppender.h"
#include "roads/ProfileSweep.h"

namespace sky {

namespace {

// Widest a deck cell may be, in metres. `Columns` cuts by it, and `Rows` uses it as the cell width
// when it estimates twist, so changing it alters the density both across and along the road.
constexpr float kMaxCellWidth = 1.5f;
// Along the road, extra cross-sections go in where the bank turns fast enough that a cell would
// twist by more than this many metres over its width.
constexpr float kMaxTwist = 0.006f;

// One cross-section of the deck.
struct Row {
    // Distance along the road's path, in metres.
    float s = 0.0f;
    Spline::Frame frame;
    std::vector<glm::vec3> points;  // at RoadMesh::Columns
    // Offsets from the centre line, negative to the left; points[i] lies at columns[i].
    std::vector<float> columns;
};

// `widest`: the widest the road gets in this run, so every row of a run has the same columns.
Row MakeRow(const RoadStrip& road, float s, float widest, const RoadLook& look) {
    Row r;
    r.s = s;
    r.frame = road.path.FrameAt(s);
    // The row's own width places the columns, while `widest` only decides how many there are.
    r.columns = RoadMesh::Columns(road.WidthAt(s), look, true, widest);
    for (float x : r.columns) r.points.push_back(r.frame.position + r.frame.right * x);
    return r;
}

// Looks only at the distances in `run`, which are the ones rows are built at, so no row can be
// wider than the result and ask for more strips. An empty run gives 0.
float Widest(const RoadStrip& road, const std::vector<float>& run) {
    float w = 0.0f;
    for (float s : run) w = std::max(w, road.WidthAt(s));
    return w;
}

// The paint of the cell whose middle lies `x` metres right of the centre line.
glm::u8vec4 CellColour(const RoadSection* sec, float x, float width, float s, const RoadLook& look) {
    // The unsplit boundaries, symmetric about 0: [4] is half the centre line, [5] the inner side
    // of the edge line, [6] the inner side of the kerb and [7] the road's edge. Testing |x|
    // against the right half covers both sides. The caller passes the middle of a cell, so x does
    // not fall on a boundary where two colours meet.
    std::vector<float> paint = RoadMesh::Columns(width, look, false);
    float ax = std::abs(x), h = width * 0.5f;
    bool edge = ax > paint[6];
    // Beams are tested before markings, so they keep their two colours whether or not the section
    // is marked.
    if (sec && sec->deck == Deck::Beam) return edge ? look.beamEdge : look.beam;
    if (!sec || !sec->markings) return look.asphalt;
    // Blocks alternate by whole stripes from the road's start: with a 2 m stripe, s = 5 gives
    // block 2, red, and s = 7 gives block 3, white.
    if (edge) return static_cast<int>(std::floor(s / look.kerbStripe)) % 2 == 0 ? look.kerbRed : look.kerbWhite;
    if (ax > paint[5] && ax <= h) return look.line;
    // With a 3 m dash and a 6 m gap, s = 10 leaves 1 and is painted, s = 14 leaves 5 and is not.
    if (ax < paint[4]) return std::fmod(s, look.dashLength + look.dashGap) < look.dashLength ? look.line : look.asphalt;
    return look.asphalt;
}

}  // namespace

// Indices count from the start of their own mesh, so they are shifted by the vertices already in
// `to`; that count has to be read before the insert. `from` must be a different object, as a
// vector cannot insert a range of itself.
void AppendMesh(MeshData& to, const MeshData& from) {
    auto base = static_cast<uint32_t>(to.vertices.size());
    to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
    for (uint32_t i : from.indices) to.indices.push_back(base + i);
}

std::vector<float> RoadMesh::Columns(float width, const RoadLook& look, bool split, float splitWidth) {
    auto paintFor = [&](float w) {
        float h = w * 0.5f;
        float k = std::min(look.kerbWidth, 0.1f * w);
        float e = std::min(look.lineWidth, 0.04f * w);
        float c = std::min(look.lineWidth * 0.5f, 0.02f * w);
        return std::vector<float>{-h, -h + k, -h + k + e, -c, c, h - k - e, h - k, h};
    };
    std::vector<float> paint = paintFor(width);
    if (!split) return paint;
    // The wide plain lanes are cut into strips so a cell never spans more than kMaxCellWidth: on a
    // road whose bank is changing, the two triangles of a wide cell would sag off the true surface.
    // The number of strips comes from the widest the road gets, so all its rows match.
    std::vector<float> widest = paintFor(std::max(width, splitWidth));
    std::vector<float> out;
    for (size_t i = 0; i + 1 < paint.size(); ++i) {
        // Example with a 0.5 m kerb and 0.2 m lines: at a widest of 10 m the left lane runs from
        // -4.3 to -0.1, and 4.2 / 1.5 rounds up to 3 strips. Where the same run narrows to 6 m the
        // lane is only 2.2 m, yet it is still cut in 3, so the rows match.
        int n = std::max(1, static_cast<int>(std::ceil((widest[i + 1] - widest[i]) / kMaxCellWidth)));
        // Each interval adds its left boundary and inner cuts but not its right end, which the
        // next interval adds; the last one is added after the loop.
        for (int j = 0; j < n; ++j) out.push_back(paint[i] + (paint[i + 1] - paint[i]) * j / n);
    }
    out.push_back(paint.back());
    return out;
}

// Gives one list of increasing distances per unbroken stretch of deck. It expects `sections` in
// order along the road. First come the section ends and the multiples of the row spacing, then a
// second pass adds rows where the bank turns quickly.
std::vector<std::vector<float>> RoadMesh::Rows(const RoadStrip& road, const RoadLook& look) {
    std::vector<std::vector<float>> runs;
    const RoadSection* last = nullptr;
    // The lower limit keeps the divisions below finite and the loop moving when the spacing is
    // zero or negative.
    const float step = std::max(look.rowSpacing, 0.05f);
    for (const RoadSection& sec : road.sections) {
        // An open or practically empty section ends the run; clearing `last` makes the next deck
        // start a new one, so nothing bridges the hole.
        if (sec.deck == Deck::Open || sec.to - sec.from < 1e-4f) {
            last = nullptr;
            continue;
        }
        if (!last || std::abs(last->to - sec.from) > 1e-3f) runs.emplace_back();
        std::vector<float>& run = runs.back();
        // Sections that touch share one row. A second row at the same distance would make cells of
        // no length.
        if (run.empty() || std::abs(run.back() - sec.from) > 1e-4f) run.push_back(sec.from);
        // Whole multiples of the spacing, so dashes and kerb blocks start and end on a row.
        for (long i = static_cast<long>(std::ceil(sec.from / step));; ++i) {
            // Multiplying instead of adding up the step avoids drift, so rows far along the road
            // still fall on the multiples that posts, arch posts and cables look for.
            float s = static_cast<float>(i) * step;
            if (s >= sec.to - 0.05f) break;
            // The 5 cm margins here and above prevent sliver cells beside a section's ends: with a
            // 1 m spacing and a section from 9.98, the multiple 10 is skipped and the next row is
            // 11.
            if (s > run.back() + 0.05f) run.push_back(s);
        }
        run.push_back(sec.to);
        last = &sec;
    }
    for (std::vector<float>& run : runs) {
        std::vector<float> fine;
        for (size_t i = 0; i + 1 < run.size(); ++i) {
            float a = run[i], b = run[i + 1];
            float turn = std::abs(road.path.FrameAt(b).bank - road.path.FrameAt(a).bank) * (3.14159265f / 180.0f);
            // Twist is cell width times the bank's change in radians. One degree between two rows
            // gives 1.5 * 0.01745 = 0.026 m, and divided by 0.006 that rounds up to 5 pieces. The
            // clamp keeps at least the row itself and at most 8 pieces, a limit reached at about
            // 1.8 degrees.
            int n = std::clamp(static_cast<int>(std::ceil(kMaxCellWidth * turn / kMaxTwist)), 1, 8);
            for (int j = 0; j < n; ++j) fine.push_back(a + (b - a) * j / n);
        }
        fine.push_back(run.back());
        run = std::move(fine);
    }
    return runs;
}

// Builds both deck meshes and drops the paint; a caller that needs both saves half the work with
// `DeckMeshes`, as `Build` does.
MeshData RoadMesh::Surface(const RoadStrip& road, const RoadLook& look) {
    MeshData surface, markings;
    DeckMeshes(road, look, surface, markings);
    return surface;
}

MeshData RoadMesh::Markings(const RoadStrip& road, const RoadLook& look) {
    MeshData surface, markings;
    DeckMeshes(road, look, surface, markings);
    return markings;
}

// Fills both meshes in one pass: cells of plain asphalt go to `surface`, while paint, beams and
// the slab's sides, underside and ends go to `markings`. The two are cut from the same cells, so
// they fit together edge to edge without overlapping.
void RoadMesh::DeckMeshes(const RoadStrip& road, const RoadLook& look, MeshData& surface, MeshData& markings) {
    MeshAppender asphalt(surface), out(markings);
    const float t = look.thickness;
    const float uv = 1.0f / look.uvMetres;
    for (const std::vector<float>& run : Rows(road, look)) {
        std::vector<Row> rows;
        float widest = Widest(road, run);
        for (float s : run) rows.push_back(MakeRow(road, s, widest, look));
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            const Row& a = rows[i];
            const Row& b = rows[i + 1];
            // The section is looked up halfway between the rows, because a row on a boundary
            // belongs to the sections on both sides.
            float mid = 0.5f * (a.s + b.s);
            const RoadSection* sec = road.SectionAt(mid);
            size_t cells = a.columns.size() - 1;
            for (size_t c = 0; c < cells; ++c) {
                // Middle of the cell over all four corners, which also holds where the road widens
                // between the rows.
                float x = 0.25f * (a.columns[c] + a.columns[c + 1] + b.columns[c] + b.columns[c + 1]);
                glm::u8vec4 colour = CellColour(sec, x, road.WidthAt(mid), mid, look);
                // Plain asphalt takes its colour from the texture; paint and steel are their own.
                MeshAppender& to = colour == look.asphalt ? asphalt : out;
                // The untinted colour served only to choose the mesh. The swap must come after
                // that choice, or the cell would no longer compare equal to asphalt.
                if (&to == &asphalt) colour = look.asphaltTint;
                // Each cell has its own four vertices, so colours end sharply at its edges instead
                // of blending into the neighbour.
                uint32_t v0 = to.Vertex(a.points[c], a.frame.up, {a.columns[c] * uv, a.s * uv}, colour);
                uint32_t v1 = to.Vertex(b.points[c], b.frame.up, {b.columns[c] * uv, b.s * uv}, colour);
                uint32_t v2 = to.Vertex(b.points[c + 1], b.frame.up, {b.columns[c + 1] * uv, b.s * uv}, colour);
                uint32_t v3 = to.Vertex(a.points[c + 1], a.frame.up, {a.columns[c + 1] * uv, a.s * uv}, colour);
                to.Quad(v0, v1, v2, v3, a.frame.up + b.frame.up);
            }
            // The slab's two sides and underside.
            for (int side = 0; side < 2; ++side) {
                // Column 0 is the left edge and column `cells` the right one.
                size_t c = side ? cells : 0;
                glm::vec3 n = side ? a.frame.right : -a.frame.right;
                out.FlatQuad(a.points[c], b.points[c], b.points[c] - b.frame.up * t, a.points[c] - a.frame.up * t, n,
                             look.slab, {(b.s - a.s) * uv, t * uv});
            }
            out.FlatQuad(a.points[0] - a.frame.up * t, b.points[0] - b.frame.up * t,
                         b.points[cells] - b.frame.up * t, a.points[cells] - a.frame.up * t, -a.frame.up, look.slab,
                         {(b.s - a.s) * uv, (a.columns[cells] - a.columns[0]) * uv});
        }
        // Where the deck begins and ends (a track's ends, either side of a jump) it shows its edge.
        for (int end = 0; end < 2 && rows.size() > 1; ++end) {
            // These faces come at both ends of each run, including the cuts between chunks, since
            // a chunk's rows know nothing of the deck beyond it.
            const Row& r = end ? rows.back() : rows.front();
            glm::vec3 n = end ? r.frame.forward : -r.frame.forward;
            glm::vec3 l = r.points.front(), rr = r.points.back();
            out.FlatQuad(l, rr, rr - r.frame.up * t, l - r.frame.up * t, n, look.slab,
                         {(r.columns.back() - r.columns.front()) * uv, t * uv});
        }
    }
}

// Builds what wheels and bodies can touch: deck top, sides and run ends as shared grids, then the
// drawn barriers and tunnels. The deck's underside and the supports are not part of it. UVs are
// left empty and the colour is plain white.
MeshData RoadMesh::Collision(const RoadStrip& road, const RoadLook& look) {
    MeshData mesh;
    MeshAppender out(mesh);
    const float t = look.thickness;
    for (const std::vector<float>& run : Rows(road, look)) {
        // One shared grid per unbroken run: every cross-section's vertices serve the cells on both
        // sides of it, so there is no edge inside the deck that a wheel could find.
        const size_t first = mesh.vertices.size();
        size_t stride = 0;
        std::vector<Row> rows;
        float widest = Widest(road, run);
        for (float s : run) {
            Row r = MakeRow(road, s, widest, look);
            for (const glm::vec3& p : r.points) out.Vertex(p, r.frame.up, {}, {255, 255, 255, 255});
            out.Vertex(r.points.front() - r.frame.up * t, -r.frame.right, {}, {255, 255, 255, 255});
            out.Vertex(r.points.back() - r.frame.up * t, r.frame.right, {}, {255, 255, 255, 255});
            // Row layout: the surface points from left to right, then the lower left and lower
            // right corners of the slab. With `cells` cells these last two are columns cells + 1
            // and cells + 2. Every row of the run has the same stride, which `at` needs to address
            // any of them.
            stride = r.points.size() + 2;
            rows.push_back(std::move(r));
        }
        // `first` skips the vertices of earlier runs, as all runs share one mesh.
        auto at = [&](size_t row, size_t col) { return static_cast<uint32_t>(first + row * stride + col); };
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            size_t cells = rows[i].points.size() - 1;
            glm::vec3 up = rows[i].frame.up, right = rows[i].frame.right;
            for (size_t c = 0; c < cells; ++c) out.Quad(at(i, c), at(i + 1, c), at(i + 1, c + 1), at(i, c + 1), up);
            // The sides join the top's outer vertices, columns 0 and `cells`, to the lower
            // corners, so top and side share their edge.
            out.Quad(at(i, 0), at(i + 1, 0), at(i + 1, cells + 1), at(i, cells + 1), -right);
            out.Quad(at(i, cells), at(i + 1, cells), at(i + 1, cells + 2), at(i, cells + 2), right);
        }
        for (int end = 0; end < 2 && rows.size() > 1; ++end) {
            size_t i = end ? rows.size() - 1 : 0;
            size_t cells = rows[i].points.size() - 1;
            glm::vec3 n = end ? rows[i].frame.forward : -rows[i].frame.forward;
            out.Quad(at(i, 0), at(i, cells), at(i, cells + 2), at(i, cells + 1), n);
        }
    }
    // The same barrier and tunnel geometry as is drawn, so a change to either shape also changes
    // what a car hits.
    AppendMesh(mesh, Barriers(road, look));
    AppendMesh(mesh, Tunnel(road, look));
    return mesh;
}

namespace {

// The rows of every deck run, cross-sections computed once.
std::vector<std::vector<Row>> DeckRows(const RoadStrip& road, const RoadLook& look) {
    // One entry per run, in road order. Runs stay separate so that no barrier or tunnel is swept
    // across a gap in the deck.
    std::vector<std::vector<Row>> out;
    for (const std::vector<float>& run : RoadMesh::Rows(road, look)) {
        float widest = Widest(road, run);
        std::vector<Row> rows;
        for (float s : run) rows.push_back(MakeRow(road, s, widest, look));
        out.push_back(std::move(rows));
    }
    return out;
}

// Calls fn(first, last) for every stretch of rows [first, last] over which `key` of the section
// stays the same and is not `none`.
template <typename Key, typename Fn>
void ForStretches(const RoadStrip& road, const std::vector<Row>& rows, Key key, decltype(key(RoadSection{})) none,
                  Fn fn) {
    // First row of the current stretch. Neighbouring stretches share the row where they meet: with
    // a wall between rows 0 and 3 and nothing after, the call is fn(0, 3), and the next stretch
    // begins at 3.
    size_t begin = 0;
    auto kindAt = [&](size_t i) {
        // Index i stands for the space between rows i and i + 1, so it must stay below rows.size()
        // - 1.
        const RoadSection* sec = road.SectionAt(0.5f * (rows[i].s + rows[i + 1].s));
        return sec ? key(*sec) : none;
    };
    for (size_t i = 0; i + 1 < rows.size(); ++i) {
        auto kind = kindAt(i);
        // The size test comes first because kindAt(i + 1) reads row i + 2, which does not exist at
        // the end.
        bool last = i + 2 >= rows.size() || kindAt(i + 1) != kind;
        if (last) {
            if (kind != none) fn(begin, i + 1, kind);
            begin = i + 1;
        }
    }
}

// Stations along one edge of the deck, with `across` pointing away from the road on either side.
// One outline with x measured outward thus serves left and right, and its faces still look out
// because the sweep derives normals from `across` and `up`.
std::vector<SweepStation> EdgeStations(const std::vector<Row>& rows, size_t first, size_t last, int side,
                                       float lift = 0.0f) {
    std::vector<SweepStation> st;
    for (size_t i = first; i <= last; ++i) {
        const Row& r = rows[i];
        SweepStation s;
        s.base = (side > 0 ? r.points.back() : r.points.front()) + r.frame.up * lift;
        s.across = side > 0 ? r.frame.right : -r.frame.right;
        s.up = r.frame.up;
        s.distance = r.s;
        st.push_back(s);
    }
    return st;
}

}  // namespace

// Finds the stretches of equal barrier on each side and sweeps the matching outline along that
// edge. A change of kind, or a gap in the deck, ends one piece and starts another, each with
// closed ends.
MeshData RoadMesh::Barriers(const RoadStrip& road, const RoadLook& look) {
    MeshData mesh;
    MeshAppender out(mesh);
    const float t = look.thickness;
    // Outlines across the barrier, outward from the road's edge and up from its surface, traced so
    // their faces look out (see SweepProfile). Each reaches down over the deck's side.
    const std::vector<glm::vec2> wall = {{0, -t}, {0, 0.08f}, {0.14f, 0.3f}, {0.2f, 0.9f},
                                         {0.42f, 0.9f}, {0.48f, 0.3f}, {0.6f, 0.08f}, {0.6f, -t}};
    const std::vector<glm::vec2> kerb = {{0, -t}, {0, 0.15f}, {0.06f, 0.2f}, {0.35f, 0.2f}, {0.35f, -t}};
    const std::vector<glm::vec2> rail = {{0.02f, 0.45f}, {0.02f, 0.8f}, {0.1f, 0.8f}, {0.1f, 0.45f}};
    for (const std::vector<Row>& rows : DeckRows(road, look)) {
        for (int side : {-1, 1}) {
            auto key = [side](const RoadSection& s) { return side > 0 ? s.right : s.left; };
            ForStretches(road, rows, key, Barrier::None, [&](size_t first, size_t last, Barrier kind) {
                // The full station list is kept beside the thinned one: the sweep needs few
                // stations, but posts are placed by distance and would go missing with the
                // stations left out.
                std::vector<SweepStation> st = EdgeStations(rows, first, last, side);
                switch (kind) {
                case Barrier::ConcreteWall:
                    // A reach of 1 m covers the outlines above the deck, the highest of which is
                    // 0.9 m.
                    SweepProfile(out, ThinStations(st, 1.0f), wall, true, true, look.concrete, look.uvMetres);
                    break;
                case Barrier::LowKerb:
                    SweepProfile(out, ThinStations(st, 1.0f), kerb, true, true, look.concrete, look.uvMetres);
                    break;
                case Barrier::GuardRail: {
                    SweepProfile(out, ThinStations(st, 1.0f), rail, true, true, look.steel, look.uvMetres);
                    // A post every two metres, bolted to the deck's side behind the rail.
                    for (const SweepStation& s : st) {
                        float along = std::fmod(s.distance, 2.0f);
                        // Accepts a station within 1 mm of a multiple of 2 m from either side, as
                        // 5.9995 leaves 1.9995. Posts stand only where a row exists, so the row
                        // spacing has to hit those multiples: rows every 3 m would give a post
                        // every 6 m.
                        if (along > 1e-3f && along < 2.0f - 1e-3f) continue;
                        glm::vec3 forward = glm::normalize(glm::cross(s.up, s.across)) * 0.06f;
                        // Centred 0.16 m out, beyond the rail's outer face at 0.1 m.
                        out.Box(s.base + s.across * 0.16f + s.up * 0.2f, s.across * 0.06f, s.up * 0.6f, forward,
                                look.steel);
                    }
                    break;
                }
                // Not reached, since `ForStretches` skips this kind; it completes the switch.
                case Barrier::None: break;
                }
            });
        }
    }
    return mesh;
}

namespace {

// Where pillars stand under a road: every `pillarSpacing` metres of the road's own length, so a road
// drawn in chunks gets the same pillars as one drawn whole.
std::vector<float> PillarStations(const RoadStrip& road, const RoadLook& look) {
    std::vector<float> out;
    const float step = std::max(look.pillarSpacing, 1.0f);
    for (const RoadSection& sec : road.sections) {
        if (sec.supports != sky::Supports::Pillars || sec.deck == Deck::Open) continue;
        // The first k whose pillar is not before the section. With a spacing of 20 m pillars stand
        // at 10, 30, 50 and so on; a section from 25 to 60 starts at k = ceil(1.25 - 0.5) = 1 and
        // gets 30 and 50.
        for (long k = static_cast<long>(std::ceil(sec.from / step - 0.5f));; ++k) {
            float s = (static_cast<float>(k) + 0.5f) * step;
            // The start counts and the end does not, so a pillar on the boundary of two sections
            // is made once.
            if (s >= sec.to) break;
            if (s >= sec.from) out.push_back(s);
        }
    }
    return out;
}

// The columns of one pier across the road at `s`: lateral offsets and their radius.
std::vector<glm::vec2> PierColumns(float width) {
    // In each entry x is the offset from the centre line and y the radius. A 5 m road gets one
    // middle column of radius 0.6, a 10 m road two of 0.7 at 2.5 m either side.
    if (width <= 7.0f) return {{0.0f, std::min(0.8f, 0.12f * width)}};
    return {{-0.25f * width, 0.7f}, {0.25f * width, 0.7f}};
}

}  // namespace

// Lists where supports meet the land, as spots in x and z with a radius. It repeats the placement
// rules of `Supports` without building anything, so the two must be changed together. It does not
// ask for the ground height, and therefore also lists columns that `Supports` leaves out for want
// of room. Spans that touch each list the pier they share.
std::vector<FlatSpot> RoadMesh::SupportFeet(const RoadStrip& road, const RoadLook& look) {
    std::vector<FlatSpot> feet;
    auto pier = [&](float s) {
        Spline::Frame f = road.path.FrameAt(s);
        for (glm::vec2 c : PierColumns(road.WidthAt(s))) {
            glm::vec3 p = f.position + f.right * c.x;
            // The column's radius plus a 1.5 m margin around it.
            feet.push_back({{p.x, p.z}, c.y + 1.5f});
        }
    };
    for (float s : PillarStations(road, look)) pier(s);
    for (const RoadSection& sec : road.sections) {
        if (sec.deck == Deck::Open || (sec.supports != sky::Supports::Arches && sec.supports != sky::Supports::Cables))
            continue;
        pier(sec.from);
        pier(sec.to);
        if (sec.supports == sky::Supports::Cables) {
            float mid = 0.5f * (sec.from + sec.to);
            Spline::Frame f = road.path.FrameAt(mid);
            // Pylons stand half a metre outside the deck's edge, the same offset as in `Supports`.
            float half = 0.5f * road.WidthAt(mid) + 0.5f;
            for (int side : {-1, 1}) {
                glm::vec3 p = f.position + f.right * (side * half);
                feet.push_back({{p.x, p.z}, 2.0f});
            }
        }
    }
    return feet;
}

// Places pillars by distance first, then handles arch and cable sections as whole spans with a
// pier at each end. Heights come from `ground`; without that callback everything stands on
// `lowestGround`, which is also the deepest a support will look for ground.
MeshData RoadMesh::Supports(const RoadStrip& road, const GroundHeight& ground, const RoadLook& look) {
    MeshData mesh;
    MeshAppender out(mesh);
    const float t = look.thickness;
    auto groundAt = [&](glm::vec3 p) {
        float g = ground ? ground(p.x, p.z) : look.lowestGround;
        return std::max(g, look.lowestGround);
    };
    // A pier at `s`: its columns from the deck's underside down into the ground, and a cap beam
    // under a road wide enough for two.
    auto pier = [&](float s) {
        Spline::Frame f = road.path.FrameAt(s);
        float w = road.WidthAt(s);
        std::vector<glm::vec2> columns = PierColumns(w);
        bool standing = false;
        for (glm::vec2 c : columns) {
            glm::vec3 top = f.position + f.right * c.x - f.up * t;
            float g = groundAt(top);
            // No column where the deck's underside is less than 0.3 m above the ground, or below
            // it.
            if (top.y - g < 0.3f) continue;
            // The column is vertical even under a banked deck, and it reaches 0.5 m into the
            // ground and 5 cm into the slab so that no gap shows at either end.
            out.Prism({top.x, g - 0.5f, top.z}, top + f.up * 0.05f, c.y, 8, look.concrete);
            standing = true;
        }
        // No cap beam when every column was left out.
        if (standing && columns.size() > 1)
            out.Box(f.position - f.up * (t + 0.35f), f.right * (0.5f * w - 0.3f), f.up * 0.35f, f.forward * 0.5f,
                    look.concrete);
    };
    for (float s : PillarStations(road, look)) pier(s);
    for (const std::vector<Row>& rows : DeckRows(road, look)) {
        for (const RoadSection& sec : road.sections) {
            sky::Supports kind = sec.supports;
            if (kind != sky::Supports::Arches && kind != sky::Supports::Cables) continue;
            // Finds the section's rows within this run, with 1 mm of tolerance for rounding. A
            // section that lies in another run ends up with no rows or a single one and is
            // skipped, which also guarantees a span above zero for the divisions below.
            size_t first = 0;
            while (first < rows.size() && rows[first].s < sec.from - 1e-3f) ++first;
            size_t last = first;
            while (last + 1 < rows.size() && rows[last + 1].s <= sec.to + 1e-3f) ++last;
            if (first >= rows.size() || last <= first) continue;
            float from = rows[first].s, to = rows[last].s;
            // Bridges: a pier at each end of the span.
            pier(from);
            pier(to);
            float span = to - from;
            if (kind == sky::Supports::Arches) {
                // Two ribs under the deck edges, springing from the piers and rising to meet the
                // deck at mid-span, with slender posts carrying the deck between.
                for (int side : {-1, 1}) {
                    std::vector<SweepStation> st;
                    for (size_t i = first; i <= last; ++i) {
                        const Row& r = rows[i];
                        float u = (r.s - from) / span;
                        // A parabola: 0 at both ends and 0.3 of the span in the middle. For a 40 m
                        // span that is a rise of 12 m; a quarter of the way along, `drop` is 9, so
                        // the rib lies 3 m plus t + 0.4 below the road.
                        float drop = (span * 0.3f) * (1.0f - (2.0f * u - 1.0f) * (2.0f * u - 1.0f));
                        float depth = span * 0.3f - drop + t + 0.4f;
                        float groundGap = r.frame.position.y - t - groundAt(r.frame.position);
                        // Over shallow ground the rib is flattened to stay above it, but it never
                        // comes closer to the road surface than t + 0.4, which keeps it under the
                        // slab.
                        depth = std::min(depth, std::max(groundGap, t + 0.4f));
                        float x = side * (0.5f * (r.columns.back() - r.columns.front()) - 0.6f);
                        SweepStation s;
                        // Depth is measured straight down and the rib stays upright, so a banked
                        // road does not tilt its arch.
                        s.base = r.frame.position + r.frame.right * x - glm::vec3(0, depth, 0);
                        s.across = r.frame.right;
                        s.up = glm::vec3(0, 1, 0);
                        s.distance = r.s;
                        st.push_back(s);
                        // Posts need a row at a multiple of 4 m. The ends are left to the piers,
                        // and near mid-span the rib is too close to the deck for a post.
                        if (i > first && i < last && std::fmod(r.s, 4.0f) < 1e-3f && depth > t + 0.5f)
                            out.Prism(s.base, r.frame.position + r.frame.right * x - r.frame.up * t, 0.2f, 6,
                                      look.concrete);
                    }
                    // The rib is swept through every row, unthinned, and follows the curve as
                    // closely as the deck does.
                    SweepProfile(out, st, {{-0.4f, -0.5f}, {-0.4f, 0.5f}, {0.4f, 0.5f}, {0.4f, -0.5f}}, true, true,
                                 look.concrete, look.uvMetres);
                }
                continue;
            }
            // Cables: a pylon either side at mid-span, cables fanning down to the deck edges.
            float midS = 0.5f * (from + to);
            Spline::Frame mid = road.path.FrameAt(midS);
            // A quarter of the span: 15 m for 60 m, with the limits taking over below 32 m and
            // above 160 m.
            float height = std::clamp(span * 0.25f, 8.0f, 40.0f);
            float half = 0.5f * road.WidthAt(midS) + 0.5f;
            for (int side : {-1, 1}) {
                glm::vec3 foot = mid.position + mid.right * (side * half);
                float g = groundAt(foot);
                glm::vec3 top = foot + glm::vec3(0, height, 0);
                // Starts below whichever is lower, ground or slab, so the pylon still passes the
                // deck where the land rises above it.
                out.Prism({foot.x, std::min(g, foot.y - t) - 0.5f, foot.z}, top, 0.45f, 8, look.steel);
                for (size_t i = first; i <= last; ++i) {
                    const Row& r = rows[i];
                    // Cables need a row at a multiple of 6 m; those within 3 m of the pylon would
                    // run almost straight up beside it and are left out.
                    if (std::fmod(r.s, 6.0f) > 1e-3f || std::abs(r.s - midS) < 3.0f) continue;
                    glm::vec3 anchor = r.frame.position + r.frame.right * (side * half);
                    // All cables of one side meet half a metre below the pylon's top.
                    out.Prism(anchor, top - glm::vec3(0, 0.5f, 0), 0.05f, 4, look.steel);
                }
            }
        }
    }
    return mesh;
}

// For each tunnel stretch, sweeps an inner and an outer shell along the road and joins them at
// both mouths. The shells are open at the bottom, where the deck is the floor.
MeshData RoadMesh::Tunnel(const RoadStrip& road, const RoadLook& look) {
    MeshData mesh;
    MeshAppender out(mesh);
    const float wallHeight = 4.2f, shell = 0.5f;
    for (const std::vector<Row>& rows : DeckRows(road, look)) {
        ForStretches(road, rows, [](const RoadSection& s) { return s.tunnel; }, false,
                     [&](size_t first, size_t last, bool) {
            // One profile serves the whole stretch, so it is sized for the widest row, with 0.3 m
            // to spare on each side.
            float h = 0.0f;
            for (size_t i = first; i <= last; ++i) h = std::max(h, 0.5f * (rows[i].columns.back() - rows[i].columns.front()));
            h += 0.3f;
            // The roof is half an ellipse: its rise equals the half width on a narrow road and
            // stops at 3.5 m on a wide one.
            float crown = std::min(h, 3.5f);
            // Inside, traced right to left over the roof so its faces look in; outside, left to right.
            std::vector<glm::vec2> inner, outer;
            inner.push_back({h, -look.thickness});
            for (int k = 0; k <= 12; ++k) {
                float a = 3.14159265f * k / 12.0f;
                inner.push_back({h * std::cos(a), wallHeight + crown * std::sin(a)});
            }
            inner.push_back({-h, -look.thickness});
            // Walking the inner outline backwards reverses its direction, which turns the faces
            // outward. The walls move out by `shell`, and the roof is stretched so its top gains
            // the same amount: with a crown of 3.5 m it goes from 7.7 m to 8.2 m.
            for (auto it = inner.rbegin(); it != inner.rend(); ++it) {
                glm::vec2 p = *it;
                float x = p.x + (p.x < 0 ? -shell : shell);
                float y = p.y > wallHeight ? wallHeight + (p.y - wallHeight) * (crown + shell) / crown : p.y;
                outer.push_back({x, y});
            }
            std::vector<SweepStation> st;
            for (size_t i = first; i <= last; ++i) {
                SweepStation s;
                s.base = rows[i].frame.position;
                s.across = rows[i].frame.right;
                s.up = rows[i].frame.up;
                s.distance = rows[i].s;
                st.push_back(s);
            }
            // The reach is the sum of half width, wall and crown, more than the distance to any
            // point of the inner roof, so thinning stays within tolerance high above the road.
            std::vector<SweepStation> thin = ThinStations(st, h + wallHeight + crown);
            SweepProfile(out, thin, inner, false, false, look.concrete, look.uvMetres);
            SweepProfile(out, thin, outer, false, false, look.concrete, look.uvMetres);
            // The portals: the ring between inside and outside at both mouths.
            for (int end = 0; end < 2; ++end) {
                const SweepStation& s = end ? st.back() : st.front();
                glm::vec3 n = end ? rows[last].frame.forward : -rows[first].frame.forward;
                for (size_t k = 0; k + 1 < inner.size(); ++k) {
                    glm::vec2 a = inner[k], b = inner[k + 1];
                    // `outer` runs opposite to `inner`, so inner[k] faces outer[size - 1 - k]; d
                    // lies beside a, and c beside b. Both outlines must keep equal point counts
                    // for this pairing.
                    glm::vec2 c = outer[outer.size() - 2 - k], d = outer[outer.size() - 1 - k];
                    auto w = [&](glm::vec2 p) { return s.base + s.across * p.x + s.up * p.y; };
                    out.FlatQuad(w(a), w(b), w(c), w(d), n, look.concrete);
                }
            }
        });
    }
    return mesh;
}

// Joins all roads into one set of meshes, one per kind. Barriers and tunnels are built twice, once
// to be drawn and once inside `Collision`.
RoadMeshes RoadMesh::Build(const std::vector<RoadStrip>& roads, const GroundHeight& ground, const RoadLook& look) {
    RoadMeshes out;
    for (const RoadStrip& road : roads) {
        MeshData surface, markings;
        DeckMeshes(road, look, surface, markings);
        AppendMesh(out.surface, surface);
        AppendMesh(out.markings, markings);
        AppendMesh(out.barriers, Barriers(road, look));
        AppendMesh(out.supports, Supports(road, ground, look));
        AppendMesh(out.tunnel, Tunnel(road, look));
        AppendMesh(out.collision, Collision(road, look));
    }
    return out;
}

namespace {

// [first, last) section indices of each chunk.
std::vector<std::pair<size_t, size_t>> ChunkRanges(const RoadStrip& road, float chunkMetres) {
    std::vector<std::pair<size_t, size_t>> out;
    for (size_t i = 0; i < road.sections.size(); ++i) {
        // Sections are never cut: one joins the chunk while the length from the chunk's start to
        // the section's end fits. At 100 m, sections ending at 40, 80 and 120 give [0, 2) and [2,
        // 3). A single section longer than the limit becomes a chunk of its own.
        if (out.empty() || road.sections[i].to - road.sections[out.back().first].from > chunkMetres)
            out.push_back({i, i});
        out.back().second = i + 1;
    }
    return out;
}

}  // namespace

// Each part carries a full copy of the path and a slice of the sections, so distances keep their
// meaning and a part can be used like any other road.
std::vector<RoadStrip> RoadMesh::Split(const RoadStrip& road, float chunkMetres) {
    std::vector<RoadStrip> out;
    for (auto [first, last] : ChunkRanges(road, chunkMetres)) {
        RoadStrip part;
        part.path = road.path;
        part.sections.assign(road.sections.begin() + first, road.sections.begin() + last);
        out.push_back(std::move(part));
    }
    return out;
}

// Returns the chunks in road order and, within a road, in order along it. `collision` stays empty
// in each: a grid built per chunk would have an end face at every cut.
std::vector<RoadMeshes> RoadMesh::BuildChunks(const std::vector<RoadStrip>& roads, const GroundHeight& ground,
                                              const RoadLook& look, float chunkMetres) {
    std::vector<RoadMeshes> out;
    for (const RoadStrip& road : roads) {
        // One copy of the path serves every chunk of this road.
        RoadStrip part;
        part.path = road.path;
        for (auto [first, last] : ChunkRanges(road, chunkMetres)) {
            // Replaces the previous chunk's sections; `part` is reused, so each mesh must be built
            // before the next turn.
            part.sections.assign(road.sections.begin() + first, road.sections.begin() + last);
            RoadMeshes m;
            DeckMeshes(part, look, m.surface, m.markings);
            m.barriers = Barriers(part, look);
            m.supports = Supports(part, ground, look);
            m.tunnel = Tunnel(part, look);
            out.push_back(std::move(m));
        }
    }
    return out;
}

}  // namespace sky
